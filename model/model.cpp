/*
 * Sets the starting state of a model and supplies its material rows and region records.
 * Construction writes the constants, runs the common reset and then fills the material table,
 * which reads the heat capacity ratio set earlier. Region records are looked up by number and may
 * be absent, so callers must handle null. A default record copies its properties out of the
 * material table, which therefore has to be filled first.
 */
#include "model/model.h"

#include <cmath>
#include <string>

#include "model/reset.h"

namespace norvanta {
namespace {

// The table below is initialised by position, so the member order is the column order. Swapping
// two of these doubles would still compile and silently exchange their values.
struct FluidRow {
    const char* name;
    double cp, thermalDiffusivity, density, viscosity, thermalExpansion, molarMass;
    double paschenA, paschenB;
};

// Values are data as given, including ammonia's missing and liquid
// nitrogen's odd molar masses and the atomic masses of diatomic gases.
constexpr FluidRow kFluids[] = {
    {"Air (gas,default)", 1010, 2.2e-5, 1.2, 1.5e-5, 0.003671, 29, 11.3, 274},
    {"Water (H2O,liquid)", 4218, 1.4e-7, 1000, 1e-6, 0.000207, 18, 9.77, 218},
    {"Hydrogen (H2,gas)", 14191, 0.00016, 0.09, 9e-6, 0.003671, 1, 3.76, 97.7},
    {"Helium (He,gas)", 5232, 0.00019, 0.1785, 0.000111, 0.003671, 4, 2.26, 25.6},
    {"Argon (Ar,gas)", 523, 2.2e-5, 1.784, 1.28e-5, 0.003671, 39.95, 9.02, 135},
    {"Nitrogen (N2,gas)", 1034, 2.2e-5, 1.251, 1.43e-5, 0.003671, 14, 6.62, 207},
    {"Oil (ATF,liquid)", 2000, 7.38e-8, 850, 0.001, 0.0007, 100, 0, 0},
    {"Oxygen (O2,gas)", 920, 1.8e-5, 1.43, 1.4e-5, 0.003671, 16, 0, 0},
    {"Carbon Dioxide (CO2,gas)", 850, 9.5e-5, 1.98, 3.5e-5, 0.003671, 44.01, 15, 350},
    {"Acetone (CH3COCH3,liquid)", 2200, 2.2e-7, 791, 1.4e-5, 0.00143, 58.08, 0, 0},
    {"Ethanol (C2H5OH,liquid)", 2400, 2.22e-7, 789, 0.000152, 0.00112, 46.07, 0, 0},
    {"Ammonia (NH3,liquid)", 4820, 3.6e-8, 694, 1.66e-7, 0.00245, 0, 0, 0},
    {"Nitrogen (N2,liquid)", 2042, 7.16e-8, 807, 1.82e-7, 0.001, 17.03, 0, 0},
};

struct SolidRow {
    const char* name;
    double cp, thermalDiffusivity, density, youngModulus, poissonRatio, conductivity;
};

// Rows from Asphalt down hold zero for Young's modulus, Poisson's ratio and conductivity.
constexpr SolidRow kSolids[] = {
    {"Structural Steel (default)", 450, 1.172e-6, 7800, 2.06e11, 0.3, 1.45e6},
    {"Stainless Steel", 450, 4.2e-6, 7800, 2.06e11, 0.3, 1.45e6},
    {"Copper", 385, 0.0001108, 8940, 1.17e11, 0.28, 5.96e7},
    {"Aluminium", 897, 8.418e-5, 2700, 7.2e10, 0.345, 3.77e7},
    {"Juralmin", 840, 6.75e-5, 2790, 7.4e10, 0.345, 3.77e7},
    {"Gold", 130, 0.000117, 19320, 7.8e10, 0.44, 4.11e7},
    {"Silver", 234, 0.000166, 10420, 8.27e10, 0.3, 6.3e7},
    {"Asphalt", 920, 3.8e-7, 2120, 0, 0, 0},
    {"Polyethylen", 2300, 1.9e-7, 920, 0, 0, 0},
    {"PTFE", 1050, 1.1e-7, 2140, 0, 0, 0},
    {"Epoxylen", 1100, 1.47e-7, 1850, 0, 0, 0},
    {"Concrete", 880, 5.7e-7, 2000, 0, 0, 0},
    {"Charcoal", 840, 4.4e-7, 200, 0, 0, 0},
};

// Both tables describe the same four colours and must change together. A ColorRef keeps red in its
// lowest byte, so 0x0000FF pairs with {1, 0, 0}.
constexpr ColorRef kDefaultColourRefs[4] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
constexpr Rgb kDefaultColours[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

}  // namespace

Model::Model() {
    boundarySettings = BoundarySettings{};

    cMu = 0.09;
    sqrtCMu = std::sqrt(cMu);
    smagorinskyConstant = 0.15;
    c1 = 1.44;
    c2 = 1.92;
    cv = 718.0;
    cp = 1005.0;
    gasConstant = 287.0;
    // 1005 / 718 is about 1.4. FillDefaultMaterials copies it into each fluid row, so it must be
    // set before that call.
    heatCapacityRatio = cp / cv;
    wallLawB = 5.5;
    karmanConstant = 0.41;
    // Minimum above maximum is an empty range, the usual start of a running minimum and maximum
    // search.
    pressureMin = 1e7;
    pressureMax = -1e7;

    hasPressure = true;
    sigmaK = 1.0;
    sigmaEpsilon = 1.3;
    timeIncrement = 0.0001;
    stepsToInput = 1000;
    automaticMeshNumber = 64;
    solveTemperature = true;
    regionCount = 1;
    meshThickness = 0.001;

    for (int c = 0; c < 4; ++c) {
        colourRefs[c] = kDefaultColourRefs[c];
        colours[c] = kDefaultColours[c];
    }
    exportNodes = 1;

    // Runs after the values above, so whatever the reset writes replaces them; the radius and the
    // flag below are assigned afterwards and hold regardless of it.
    ResetModel(*this, kResetRelease);

    cylinderRadius = 0;
    autoAdjust = true;

    FillDefaultMaterials(*this);
}

RegionRecord* Region(Model& model, int r) {
    // regionCount can name more regions than the array has slots, so both limits are tested before
    // indexing. A slot within them may still be empty, and get() then yields null.
    if (r < 0 || r >= model.regionCount || r >= kMaxRegions) return nullptr;
    return model.regions[size_t(r)].get();
}

const RegionRecord* Region(const Model& model, int r) {
    // Dropping const is harmless here because the other overload only reads the model, and the
    // pointer goes back out as const.
    return Region(const_cast<Model&>(model), r);
}

// Builds the record by value and stores nothing in the model; the caller puts it in its slot.
RegionRecord DefaultRegionRecord(const Model& model, int r) {
    RegionRecord region{};
    region.temperature = 300;
    if (r == 0) {
        SetRecordName(region.name, "Enclosure");
        region.isSolid = 1;
        region.cp = 4.2e-6;
        region.thermalDiffusivity = 1.4e-7;
        return region;
    }
    // Items count from the third region: r = 2 becomes "Item1".
    SetRecordName(region.name, r == 1 ? std::string("Environment") : "Item" + std::to_string(r - 1));
    const bool fem = model.analysisKind == AnalysisKind::FiniteElement;
    // An engineering region is of the first solid row, whatever fluids were added.
    region.materialRow = fem ? FirstSolidRow(model) : model.primaryFluid;
    region.isSolid = fem;
    // Without a valid row these properties stay at their defaults. They are copies, so a later
    // edit of the material does not reach the record by itself.
    if (const MaterialRecord* m = MaterialRow(model, region.materialRow)) {
        region.cp = m->cp;
        region.thermalDiffusivity = m->thermalDiffusivity;
        region.density = m->density;
        region.viscosity = m->viscosity;
        region.conductivity = m->conductivity;
    }
    return region;
}

void ReleaseInterfaceNodes(Model& model) {
    model.interfaceNodes.clear();
    // Clearing invalidates a cursor that stood on a marker, so it is parked at the end of the
    // emptied list.
    model.interfaceCursor = model.interfaceNodes.end();
    model.interfaceNodeCount = 0;
}

// The 2 stands for the OBSTACLE and SURFACE rows; with 13 fluids the first solid is row 15.
int FirstSolidRow(const Model& model) { return model.fluidMaterialCount + 2; }

const MaterialRecord* MaterialRow(const Model& model, int row) {
    return row >= 0 && row < kMaxMaterials ? &model.materials[size_t(row)] : nullptr;
}

void FillDefaultMaterials(Model& model) {
    // The used mark is cleared on all rows, but apart from that, rows the defaults do not reach
    // keep their contents.
    for (MaterialRecord& m : model.materials) m.used = 0;

    MaterialRecord& obstacle = model.materials[0];
    obstacle = MaterialRecord{};
    SetRecordName(obstacle.name, "OBSTACLE");
    obstacle.isSolid = 1;
    MaterialRecord& surface = model.materials[1];
    surface = MaterialRecord{};
    SetRecordName(surface.name, "SURFACE");
    surface.isSolid = 1;
    surface.tag = 1;

    int row = 2;
    for (const FluidRow& f : kFluids) {
        MaterialRecord& m = model.materials[size_t(row)];
        m = MaterialRecord{};
        SetRecordName(m.name, f.name);
        m.tag = row;
        m.cp = f.cp;
        m.thermalDiffusivity = f.thermalDiffusivity;
        m.density = f.density;
        m.viscosity = f.viscosity;
        // The table's viscosity is kinematic, so density turns it into the dynamic one: for air
        // 1.2 x 1.5e-5 = 1.8e-5.
        m.dynamicViscosity = f.density * f.viscosity;
        m.thermalExpansion = f.thermalExpansion;
        m.heatCapacityRatio = model.heatCapacityRatio;
        m.molarMass = f.molarMass;
        m.paschenA = f.paschenA;
        m.paschenB = f.paschenB;
        ++row;
    }
    int k = 0;
    for (const SolidRow& s : kSolids) {
        // The same start as FirstSolidRow. With fluidMaterialCount at 13 the solids take rows 15
        // to 27, directly behind the fluids in 2 to 14. The count is read here and not set, so it
        // has to agree with the fluids just written.
        MaterialRecord& m = model.materials[size_t(2 + model.fluidMaterialCount + k)];
        m = MaterialRecord{};
        SetRecordName(m.name, s.name);
        m.isSolid = 1;
        m.cp = s.cp;
        m.thermalDiffusivity = s.thermalDiffusivity;
        m.density = s.density;
        m.youngModulus = s.youngModulus;
        m.poissonRatio = s.poissonRatio;
        m.conductivity = s.conductivity;
        ++k;
    }
}

}  // namespace norvanta
