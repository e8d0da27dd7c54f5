/*
 * Pins the state a newly constructed Model holds, so that a changed default is reported by field.
 * Scalars go through one table; material rows are compared with listed values and with the rules
 * that derive the rest. Later tests change a few fields by hand and call FillDefaultMaterials,
 * Region or ResetModel, to show how the outcome follows from fluidMaterialCount, regionCount and
 * freshGeometry. Each test builds its own Model, so no state passes between them.
 */
#include "model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/reset.h"

namespace norvanta {
namespace {

// One field's value after construction, held as a double whatever its type.
struct Case {
    // Deducing A lets bool, integer and floating fields share a row format. With a plain double
    // parameter, a braced row holding a bool or integer field would be rejected as narrowing.
    template <class A>
    Case(const char* f, A a, double e) : field(f), actual(double(a)), expected(e) {}
    const char* field;
    double actual, expected;
};

TEST(ModelDefaults, FieldsAfterConstruction) {
    auto model = std::make_unique<Model>();
    const Model& m = *model;
    const Case cases[] = {
        {"running", m.running, 0}, {"resultsLoaded", m.resultsLoaded, 0},
        {"replayPaused", m.replayPaused, 1}, {"projectFileExists", m.projectFileExists, 0},
        {"framesFromFile", m.framesFromFile, 0}, {"geometryPresent", m.geometryPresent, 0},
        {"freshGeometry", m.freshGeometry, 1}, {"geometryReady", m.geometryReady, 0},
        {"boundarySet", m.boundarySet, 0}, {"meshSet", m.meshSet, 0},
        {"newResultFile", m.newResultFile, 0}, {"stepCount", double(m.stepCount), 0},
        {"time", m.time, 0}, {"timeIncrement", m.timeIncrement, 0.0001},
        {"baseTimeIncrement", m.baseTimeIncrement, 0.0001},
        {"saveInterval", m.saveInterval, 0.01}, {"restartCount", double(m.restartCount), 0},
        {"analysisKind", double(m.analysisKind), 0},
        {"solveVelocity", m.solveVelocity, 0}, {"solveTemperature", m.solveTemperature, 1},
        {"largeEddySimulation", m.largeEddySimulation, 0},
        {"largeDeformation", m.largeDeformation, 0}, {"compressible", m.compressible, 0},
        {"turbulenceModel", double(m.turbulenceModel), 0},
        {"diffusionSolver", double(m.diffusionSolver), 0},
        {"productionTerm", double(m.productionTerm), 0},
        {"iterationNumber", double(m.iterationNumber), 30},
        {"stepsToInput", double(m.stepsToInput), 1000},
        {"artificialFriction", m.artificialFriction, 1.0}, {"autoAdjust", m.autoAdjust, 1},
        {"twoFluid", m.twoFluid, 0}, {"primaryFluid", double(m.primaryFluid), 2},
        {"secondFluid", double(m.secondFluid), 1},
        {"surfaceTensionOn", double(m.surfaceTensionOn), 0},
        {"surfaceTension", m.surfaceTension, 0.07275}, {"cylindrical", m.cylindrical, 0},
        {"cylinderRadius", m.cylinderRadius, 0}, {"plasma", m.plasma, 0},
        {"thermalRadiation", m.thermalRadiation, 0}, {"movingGeometry", m.movingGeometry, 0},
        {"showInterfaces", m.showInterfaces, 1}, {"hasRotation", m.hasRotation, 0},
        {"hasVelocity", m.hasVelocity, 0}, {"hasTemperature", m.hasTemperature, 0},
        {"hasPressure", m.hasPressure, 1}, {"hasMhd", m.hasMhd, 0},
        {"hasForce", m.hasForce, 0}, {"hasElectronics", m.hasElectronics, 0},
        {"gasConstant", m.gasConstant, 287.0}, {"cv", m.cv, 718.0}, {"cp", m.cp, 1005.0},
        {"cMu", m.cMu, 0.09}, {"sqrtCMu", m.sqrtCMu, 0.3}, {"c1", m.c1, 1.44},
        {"c2", m.c2, 1.92}, {"sigmaK", m.sigmaK, 1.0}, {"sigmaEpsilon", m.sigmaEpsilon, 1.3},
        {"smagorinskyConstant", m.smagorinskyConstant, 0.15},
        {"karmanConstant", m.karmanConstant, 0.41}, {"wallLawB", m.wallLawB, 5.5},
        {"automaticMesh", m.automaticMesh, 0},
        {"automaticMeshNumber", double(m.automaticMeshNumber), 64},
        {"meshThickness", m.meshThickness, 0.001}, {"gridAllocated", m.gridAllocated, 0},
        {"fieldGridAllocated", m.fieldGridAllocated, 0},
        {"displayQuantity", double(m.displayQuantity), 0},
        {"resultTab", double(m.resultTab), 0},
        {"pressureMin", m.pressureMin, 1e7}, {"pressureMax", m.pressureMax, -1e7},
        {"temperatureMin", m.temperatureMin, 0}, {"vonMisesMax", m.vonMisesMax, 0},
        {"fluidMaterialCount", double(m.fluidMaterialCount), 13},
        {"solidMaterialCount", double(m.solidMaterialCount), 13},
        {"regionCount", double(m.regionCount), 1},
        {"exportNodes", double(m.exportNodes), 1},
        {"speciesCount", double(m.speciesCount), 0},
        {"reactionCount", double(m.reactionCount), 0},
        {"interfaceNodeCount", double(m.interfaceNodeCount), 0},
        {"lastPressureMax", m.lastPressureMax, 0}, {"timeSinceSave", m.timeSinceSave, 0},
    };
    // EXPECT_DOUBLE_EQ tolerates four units in the last place, which leaves room for sqrtCMu: the
    // model holds a computed square root of 0.09, which may differ from the literal 0.3 in its
    // last bits.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.actual, c.expected) << c.field;

    for (double s : m.arrowScale) EXPECT_EQ(s, 0.01);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(m.cellCount[a], 0);
        EXPECT_EQ(m.meshNumber[a], 0);
        EXPECT_FALSE(m.sectionArrows[a]);
    }
    for (bool c : m.exportContents) EXPECT_FALSE(c);
    EXPECT_TRUE(m.importPath.empty() && m.projectPath.empty() && m.csvPath.empty());
    // No record exists yet although regionCount starts at 1, so code that asks a new model for
    // region 0 must be ready for null.
    for (int r = 0; r < kMaxRegions; ++r) EXPECT_EQ(m.regions[size_t(r)], nullptr);
    // -100 stands for no selection. Being negative, it makes Region return null instead of a
    // record.
    EXPECT_EQ(m.panel.currentRegion, -100);
    EXPECT_FALSE(m.panel.regionsCreated);
    EXPECT_FALSE(m.panel.fieldGridReady);

    // A ColorRef keeps red in its lowest byte, so 0x0000FF pairs with {1, 0, 0} and 0xFF0000 with
    // {0, 0, 1}. The two tables are matched by index.
    const ColorRef refs[4] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    const Rgb rgb[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(m.colourRefs[c], refs[c]);
        EXPECT_EQ(m.colours[c].red, rgb[c].red);
        EXPECT_EQ(m.colours[c].green, rgb[c].green);
        EXPECT_EQ(m.colours[c].blue, rgb[c].blue);
    }
}

TEST(ModelDefaults, ConstructorOrderEffects) {
    auto m = std::make_unique<Model>();
    // The heat-capacity ratio is computed, and the fluids copy it exactly.
    EXPECT_EQ(m->heatCapacityRatio, 1005.0 / 718.0);
    EXPECT_DOUBLE_EQ(m->heatCapacityRatio, 1.3997214484679665);
    EXPECT_EQ(m->sqrtCMu, std::sqrt(0.09));
    // The reset copies the time increment set before it.
    EXPECT_EQ(m->baseTimeIncrement, m->timeIncrement);
    // The reset found freshGeometry off, so it armed it.
    EXPECT_TRUE(m->freshGeometry);
    const BoundarySettings& b = m->boundarySettings;
    EXPECT_EQ(b.fluidFractionReset, 1);
    EXPECT_EQ(b.initialTemperature, 300.0);
    EXPECT_EQ(b.inflowTemperature, 300.0);
    EXPECT_EQ(b.electronMobility, (std::array<double, 4>{3.34e-10, 0, 0.592, 0}));
    EXPECT_EQ(b.ionMobility, (std::array<double, 4>{0.00296, 0.0311, 0.0211, 6.66}));
}

// One expected row of the material table. row is the index in Model::materials; tag is a stored
// field that equals the row up to 14 and is 0 for the solids from 15 on. The table fills these
// members by position, so moving one of the doubles shifts the meaning of the numbers without a
// compile error.
struct MaterialCase {
    int row;
    const char* name;
    bool solid;
    int tag;
    double cp, diffusivity, density, viscosity, expansion, molarMass, paschenA, paschenB;
    double young, poisson, conductivity;
};

// Rows 0..27 as tabled; dynamic viscosity and heat-capacity ratio are checked
// by rule below.
const MaterialCase kMaterialCases[] = {
    {0, "OBSTACLE", true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, "SURFACE", true, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, "Air (gas,default)", false, 2, 1010, 2.2e-5, 1.2, 1.5e-5, 0.003671, 29, 11.3, 274, 0, 0, 0},
    {3, "Water (H2O,liquid)", false, 3, 4218, 1.4e-7, 1000, 1e-6, 0.000207, 18, 9.77, 218, 0, 0, 0},
    {4, "Hydrogen (H2,gas)", false, 4, 14191, 0.00016, 0.09, 9e-6, 0.003671, 1, 3.76, 97.7, 0, 0, 0},
    {5, "Helium (He,gas)", false, 5, 5232, 0.00019, 0.1785, 0.000111, 0.003671, 4, 2.26, 25.6, 0, 0, 0},
    {6, "Argon (Ar,gas)", false, 6, 523, 2.2e-5, 1.784, 1.28e-5, 0.003671, 39.95, 9.02, 135, 0, 0, 0},
    {7, "Nitrogen (N2,gas)", false, 7, 1034, 2.2e-5, 1.251, 1.43e-5, 0.003671, 14, 6.62, 207, 0, 0, 0},
    {8, "Oil (ATF,liquid)", false, 8, 2000, 7.38e-8, 850, 0.001, 0.0007, 100, 0, 0, 0, 0, 0},
    {9, "Oxygen (O2,gas)", false, 9, 920, 1.8e-5, 1.43, 1.4e-5, 0.003671, 16, 0, 0, 0, 0, 0},
    {10, "Carbon Dioxide (CO2,gas)", false, 10, 850, 9.5e-5, 1.98, 3.5e-5, 0.003671, 44.01, 15, 350, 0, 0, 0},
    {11, "Acetone (CH3COCH3,liquid)", false, 11, 2200, 2.2e-7, 791, 1.4e-5, 0.00143, 58.08, 0, 0, 0, 0, 0},
    {12, "Ethanol (C2H5OH,liquid)", false, 12, 2400, 2.22e-7, 789, 0.000152, 0.00112, 46.07, 0, 0, 0, 0, 0},
    {13, "Ammonia (NH3,liquid)", false, 13, 4820, 3.6e-8, 694, 1.66e-7, 0.00245, 0, 0, 0, 0, 0, 0},
    {14, "Nitrogen (N2,liquid)", false, 14, 2042, 7.16e-8, 807, 1.82e-7, 0.001, 17.03, 0, 0, 0, 0, 0},
    {15, "Structural Steel (default)", true, 0, 450, 1.172e-6, 7800, 0, 0, 0, 0, 0, 2.06e11, 0.3, 1.45e6},
    {16, "Stainless Steel", true, 0, 450, 4.2e-6, 7800, 0, 0, 0, 0, 0, 2.06e11, 0.3, 1.45e6},
    {17, "Copper", true, 0, 385, 0.0001108, 8940, 0, 0, 0, 0, 0, 1.17e11, 0.28, 5.96e7},
    {18, "Aluminium", true, 0, 897, 8.418e-5, 2700, 0, 0, 0, 0, 0, 7.2e10, 0.345, 3.77e7},
    {19, "Juralmin", true, 0, 840, 6.75e-5, 2790, 0, 0, 0, 0, 0, 7.4e10, 0.345, 3.77e7},
    {20, "Gold", true, 0, 130, 0.000117, 19320, 0, 0, 0, 0, 0, 7.8e10, 0.44, 4.11e7},
    {21, "Silver", true, 0, 234, 0.000166, 10420, 0, 0, 0, 0, 0, 8.27e10, 0.3, 6.3e7},
    {22, "Asphalt", true, 0, 920, 3.8e-7, 2120, 0, 0, 0, 0, 0, 0, 0, 0},
    {23, "Polyethylen", true, 0, 2300, 1.9e-7, 920, 0, 0, 0, 0, 0, 0, 0, 0},
    {24, "PTFE", true, 0, 1050, 1.1e-7, 2140, 0, 0, 0, 0, 0, 0, 0, 0},
    {25, "Epoxylen", true, 0, 1100, 1.47e-7, 1850, 0, 0, 0, 0, 0, 0, 0, 0},
    {26, "Concrete", true, 0, 880, 5.7e-7, 2000, 0, 0, 0, 0, 0, 0, 0, 0},
    {27, "Charcoal", true, 0, 840, 4.4e-7, 200, 0, 0, 0, 0, 0, 0, 0, 0},
};

TEST(ModelDefaults, MaterialTableRows) {
    auto model = std::make_unique<Model>();
    for (const MaterialCase& c : kMaterialCases) {
        SCOPED_TRACE(c.name);
        const MaterialRecord& m = model->materials[size_t(c.row)];
        EXPECT_EQ(RecordName(m.name), c.name);
        EXPECT_EQ(m.used, 0);
        EXPECT_EQ(bool(m.isSolid), c.solid);
        EXPECT_EQ(m.tag, c.tag);
        EXPECT_EQ(m.layer, 0);
        EXPECT_EQ(m.cp, c.cp);
        EXPECT_EQ(m.thermalDiffusivity, c.diffusivity);
        EXPECT_EQ(m.density, c.density);
        EXPECT_EQ(m.viscosity, c.viscosity);
        EXPECT_EQ(m.thermalExpansion, c.expansion);
        EXPECT_EQ(m.molarMass, c.molarMass);
        EXPECT_EQ(m.paschenA, c.paschenA);
        EXPECT_EQ(m.paschenB, c.paschenB);
        EXPECT_EQ(m.youngModulus, c.young);
        EXPECT_EQ(m.poissonRatio, c.poisson);
        EXPECT_EQ(m.conductivity, c.conductivity);
        // Rows 2 to 14 are the fluids. For them dynamic viscosity is density times viscosity, so
        // air in row 2 gives 1.2 * 1.5e-5 = 1.8e-5; solids keep 0 in both derived fields.
        bool fluid = c.row >= 2 && !c.solid;
        EXPECT_EQ(m.dynamicViscosity, fluid ? c.density * c.viscosity : 0.0);
        EXPECT_EQ(m.heatCapacityRatio, fluid ? 1005.0 / 718.0 : 0.0);
    }
    EXPECT_DOUBLE_EQ(model->materials[2].dynamicViscosity, 1.8e-5);
    // The compare below needs two arrays of one type, so this compiles only while
    // sizeof(MaterialRecord) is 248, the length of the encoded image.
    const std::array<uint8_t, sizeof(MaterialRecord)> zero{};
    for (int row = 28; row < kMaxMaterials; ++row) {
        std::array<uint8_t, 248> image;
        // Encoding an unused row covers its reserved bytes too, which a check by field would pass
        // over. image starts without values, so the compare relies on the encoder writing all 248
        // bytes.
        EncodeMaterialRecord(model->materials[size_t(row)], image);
        EXPECT_EQ(image, zero) << "row " << row;
    }
}

// The solids start at fluidMaterialCount + 2 and have no fixed rows. With 13 fluids Structural
// Steel is in row 15, with 14 in row 16, and Charcoal, twelve rows further on, in row 28. The
// table must be refilled after the count changes, or the solids stay at their old rows.
TEST(ModelDefaults, SolidsFollowTheLastFluidRow) {
    auto model = std::make_unique<Model>();
    model->fluidMaterialCount = 14;
    FillDefaultMaterials(*model);
    EXPECT_EQ(RecordName(model->materials[16].name), "Structural Steel (default)");
    EXPECT_EQ(RecordName(model->materials[28].name), "Charcoal");
}

// Region gives a record when the index is at least 0, below regionCount and inside the table, and
// a record was created there. Failing one of these gives null, so callers can pass an unchecked
// index and test the result.
TEST(RegionAccess, ChecksCountAndExistence) {
    auto model = std::make_unique<Model>();
    EXPECT_EQ(Region(*model, 0), nullptr);  // counted but not created
    model->regions[0] = std::make_unique<RegionRecord>();
    model->regions[5] = std::make_unique<RegionRecord>();
    EXPECT_EQ(Region(*model, 0), model->regions[0].get());
    EXPECT_EQ(Region(*model, 5), nullptr);  // beyond regionCount
    // Raising the count is enough to expose slot 5, whose record was there already. Slot 3 is now
    // counted as well but empty, so it still gives null.
    model->regionCount = 6;
    EXPECT_EQ(Region(*model, 5), model->regions[5].get());
    EXPECT_EQ(Region(*model, 3), nullptr);
    // A count larger than the table must not widen the range: index 100 is one past the last slot
    // and would be read outside the array if regionCount were the sole limit.
    model->regionCount = 1000;
    EXPECT_EQ(Region(*model, 100), nullptr);
    EXPECT_EQ(Region(*model, -1), nullptr);
    EXPECT_EQ(Region(*model, -100), nullptr);
}

// freshGeometry acts as a one-shot switch. A reset that finds it on releases regions and boundary
// values and turns it off; a reset that finds it off turns it on and releases nothing. The
// constructor leaves it on, so the first reset here is the releasing one, and two calls in a row
// behave differently.
TEST(ResetRelease, FreshGeometryReleasesUserRegionsAndBoundaryValuesOnce) {
    auto model = std::make_unique<Model>();
    for (int r = 0; r < 4; ++r) model->regions[size_t(r)] = std::make_unique<RegionRecord>();
    model->regionCount = 4;
    model->regions[0]->force = {1, 2, 3};
    model->boundarySettings.inflowRate = 5;
    model->boundarySettings.initialTemperature = 350;
    model->boundarySettings.electronMobility[0] = 9;
    model->fluidMaterialCount = 14;
    model->twoFluid = true;
    model->timeIncrement = 0.002;
    model->stepCount = 9;
    model->running = true;
    model->panel.regionsCreated = true;

    ResetModel(*model, kResetRelease);  // freshGeometry was on
    EXPECT_FALSE(model->freshGeometry);
    EXPECT_EQ(model->regionCount, 1);
    EXPECT_NE(model->regions[0], nullptr);
    // Record 1 survives although regionCount is back at 1. Region would return null for it, so the
    // slot is read directly.
    EXPECT_NE(model->regions[1], nullptr);
    EXPECT_EQ(model->regions[2], nullptr);
    EXPECT_EQ(model->regions[3], nullptr);
    EXPECT_EQ(model->panel.currentRegion, 0);
    EXPECT_EQ(model->regions[0]->force, Vec3{});  // the selected region, now region 0
    EXPECT_EQ(model->boundarySettings.inflowRate, 0);
    EXPECT_EQ(model->boundarySettings.initialTemperature, 300);
    EXPECT_EQ(model->boundarySettings.electronMobility[0], 9);  // not a boundary value it resets
    EXPECT_EQ(model->fluidMaterialCount, 14);
    EXPECT_FALSE(model->twoFluid);
    // The reset keeps the 0.002 set above and copies it to the base increment; it does not go back
    // to the constructed 0.0001.
    EXPECT_EQ(model->baseTimeIncrement, 0.002);
    EXPECT_EQ(model->stepCount, 0);
    EXPECT_FALSE(model->running);
    EXPECT_FALSE(model->panel.regionsCreated);

    // New values for the second reset to leave alone. If it released again, regionCount would fall
    // from 2 to 1 and inflowRate from 5 to 0.
    model->regionCount = 2;
    model->boundarySettings.inflowRate = 5;
    ResetModel(*model, kResetRelease);  // freshGeometry now off: only arms it
    EXPECT_TRUE(model->freshGeometry);
    EXPECT_EQ(model->regionCount, 2);
    EXPECT_EQ(model->boundarySettings.inflowRate, 5);
}

}  // namespace
}  // namespace norvanta
