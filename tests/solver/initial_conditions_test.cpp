// The initial state from the regions: the ideal-gas completion, plasma
// densities, solid and wide-stencil flags and the uniform initial flow.
#include "solver/flow_conditions/initial_conditions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flow_support.h"

namespace norvanta {
namespace {

using namespace test_support;

std::unique_ptr<Model> CompressibleBox() {
    auto m = MakeFluidBox({8, 8, 8}, {0.1, 0.1, 0.1});
    m->compressible = true;
    m->gasConstant = 287;
    AddDefaultRegions(*m, 3);
    for (int r : {1, 2}) Region(*m, r)->materialRow = kAir;
    SetByIndex(*m, [](FluidCell& c, int i, int, int) { c.regionId = i >= 4 ? 2 : 0; });
    return m;
}

struct GasCase {
    const char* name;
    bool pressure, temperature, density;
    double p, t, rho;              // the region's values
    double cellP, cellT, cellRho;  // what its cells get
};

// R = 287. The region's cells start at the reset's state; each rule set
// leaves them with its completion.
constexpr GasCase kGasCases[] = {
    {"temperature and density", false, true, true, 5e4, 300, 1.2, 103320, 300, 1.2},
    // rule 1 makes rho from p and T, rule 3 then takes the region's rho
    {"pressure only", true, false, false, 2e5, 350, 1.5, 2e5, 2e5 / 287 / 1.5, 1.5},
    {"pressure and temperature", true, true, false, 1e5, 250, 9.0, 1e5, 250, 1e5 / 287 / 250},
    {"pressure and density", true, false, true, 1e5, 400, 2.0, 1e5, 1e5 / 2.0 / 287, 2.0},
    // no divisor: the cell keeps the values the rules could set
    {"zero temperature", true, true, false, 1e5, 0, 9.0, 1e5, 0, 9.0},
};

TEST(InitializeCellsFromMaterials, CompressibleCellsCompleteTheIdealGasLaw) {
    for (const GasCase& g : kGasCases) {
        SCOPED_TRACE(g.name);
        auto m = CompressibleBox();
        RegionRecord& r = *Region(*m, 2);
        r.pressureControl = g.pressure;
        r.temperatureControl = g.temperature;
        r.densityControl = g.density;
        r.pressure = g.p;
        r.temperature = g.t;
        r.density = g.rho;
        SetField(*m, [](FluidCell& c, const Vec3&) { c.density = 9.0; });
        InitializeCellsFromMaterials(*m);
        const FluidCell& c = m->fluidGrid(5, 3, 3);
        EXPECT_NEAR(c.pressure, g.cellP, 1e-9 * g.cellP);
        EXPECT_NEAR(c.temperature, g.cellT, 1e-12 * g.cellT);
        EXPECT_NEAR(c.density, g.cellRho, 1e-12);
        EXPECT_EQ(c.densityOld, c.density);
        EXPECT_NEAR(c.totalEnergy, c.density * m->cv * c.temperature, 1e-9);
        EXPECT_NEAR(c.enthalpy, c.density * m->cp * c.temperature, 1e-9);
    }
}

TEST(InitializeCellsFromMaterials, RegionIdZeroTakesTheEnvironmentAndTheLastCellsAreLeft) {
    auto m = CompressibleBox();
    RegionRecord& environment = *Region(*m, 1);
    environment.temperatureControl = true;
    environment.densityControl = true;
    environment.temperature = 280;
    environment.density = 1.1;
    SetField(*m, [](FluidCell& c, const Vec3&) { c.pressure = -1; });
    InitializeCellsFromMaterials(*m);
    const double p = 1.1 * 287 * 280;
    EXPECT_DOUBLE_EQ(environment.pressure, p);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    EXPECT_DOUBLE_EQ(cells(2, 3, 3).pressure, p);
    EXPECT_EQ(cells(2, 3, 3).regionId, 0);
    for (const FluidCell* last : {&cells(7, 2, 2), &cells(5, 7, 2), &cells(2, 2, 7)})
        EXPECT_EQ(last->pressure, -1);
    // 7^3 cells are initialised, 4 x 7 x 7 of them in the Environment
    EXPECT_NEAR(environment.cellVolume, 4 * 7 * 7 * 1e-3, 1e-12);
    EXPECT_NEAR(Region(*m, 2)->cellVolume, 3 * 7 * 7 * 1e-3, 1e-12);
}

TEST(InitializeCellsFromMaterials, IncompressibleRunsZeroTheEnvironmentPressure) {
    auto m = CompressibleBox();
    m->compressible = false;
    Region(*m, 1)->pressure = 5e4;
    Region(*m, 2)->pressureControl = true;
    Region(*m, 2)->pressure = 12;
    InitializeCellsFromMaterials(*m);
    EXPECT_EQ(Region(*m, 1)->pressure, 0);
    EXPECT_EQ(m->fluidGrid(5, 2, 2).pressure, 12);
}

// A plasma region: rho = sum c M 1000, and the field cell's ion and
// electron densities sum c 1000 |q| by the sign of q.
TEST(InitializeCellsFromMaterials, PlasmaRegionsTakeTheirDensitiesFromTheSpecies) {
    auto m = CompressibleBox();
    m->plasma = true;
    m->speciesCount = 3;
    ASSERT_TRUE(AllocFieldGrid(*m));
    RegionRecord& r = *Region(*m, 2);
    const double c[3] = {2e-5, 3e-6, 7e-6}, mass[3] = {28, 0.00055, 32}, q[3] = {2, -1, 1};
    for (int s = 0; s < 3; ++s) {
        r.speciesConcentration[s] = c[s];
        r.speciesMolarMass[s] = mass[s];
        r.speciesCharge[s] = q[s];
    }
    r.temperatureControl = true;
    r.temperature = 900;
    FieldCell& f = m->fieldGrid(5, 4, 3);
    for (int s = 0; s < 3; ++s) f.concentration[s] = c[s];
    InitializeCellsFromMaterials(*m);
    const FluidCell& cell = m->fluidGrid(5, 4, 3);
    const double rho = (c[0] * mass[0] + c[1] * mass[1] + c[2] * mass[2]) * 1000;
    EXPECT_NEAR(cell.density, rho, 1e-15);
    EXPECT_NEAR(cell.pressure, rho * 287 * 900, 1e-9);
    EXPECT_NEAR(f.ionDensity, (c[0] * 2 + c[2]) * 1000, 1e-15);
    EXPECT_NEAR(f.electronDensity, c[1] * 1000, 1e-15);
    EXPECT_EQ(f.electronTemperature, 900);
}

// Species counts past 99 stop at slot 98, the last species slot; a cell of
// a region that has no record is left as it is.
TEST(InitializeCellsFromMaterials, SpeciesCountAndRegionIdsAreChecked) {
    auto m = CompressibleBox();
    m->plasma = true;
    m->speciesCount = 500;
    RegionRecord& r = *Region(*m, 2);
    r.speciesConcentration[98] = 1e-5;
    r.speciesMolarMass[98] = 40;
    r.speciesConcentration[99] = 1.0;
    r.speciesMolarMass[99] = 1.0;
    m->fluidGrid(5, 5, 5).regionId = 57;
    m->fluidGrid(5, 5, 5).density = -3;
    InitializeCellsFromMaterials(*m);
    EXPECT_NEAR(m->fluidGrid(5, 4, 4).density, 1e-5 * 40 * 1000, 1e-15);
    EXPECT_EQ(m->fluidGrid(5, 5, 5).density, -3);
}

TEST(InitializeCellsFromMaterials, SolidTwoCellsAwayEndsTheWideStencilOfThatAxis) {
    auto m = MakeFluidBox({9, 9, 9}, {0.1, 0.1, 0.1});
    m->stepCount = 3;  // the flags are made at every call
    const GridView<FluidCell> cells = m->fluidGrid.view();
    cells(6, 4, 4).solid = 1;
    cells(4, 4, 2).materialRow = kAir + 1;
    InitializeCellsFromMaterials(*m);
    const FluidCell& c = cells(4, 4, 4);
    EXPECT_EQ(c.wideStencil[0], 0);
    EXPECT_EQ(c.wideStencil[1], 1);
    EXPECT_EQ(c.wideStencil[2], 0);
    EXPECT_EQ(cells(3, 3, 3).wideStencil[0], 1);
    EXPECT_EQ(cells(6, 4, 4).solid, 1);  // Part A did not run
}

TEST(InitializeCellsFromMaterials, SolidFlagComesFromTheRegionsMaterial) {
    auto m = CompressibleBox();
    m->compressible = false;
    Region(*m, 2)->materialRow = 15;  // a solid row of the default table
    ASSERT_TRUE(MaterialRow(*m, 15)->isSolid);
    InitializeCellsFromMaterials(*m);
    EXPECT_EQ(m->fluidGrid(5, 2, 2).solid, 1);
    EXPECT_EQ(m->fluidGrid(2, 2, 2).solid, 0);
}

TEST(InitializeUniformFlow, FluidAndPatchCellsTakeTheDialogState) {
    auto m = CompressibleBox();
    m->compressible = false;
    m->boundarySettings.initialVelocity = {1, -2, 3};
    m->boundarySettings.initialTemperature = 310;
    Region(*m, 2)->temperatureControl = true;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    SetField(*m, [](FluidCell& c, const Vec3&) { c.temperature = 290; });
    cells(3, 3, 3).fluidFraction = 0;
    cells(3, 4, 3).fluidFraction = 0;
    cells(3, 4, 3).cellKind = kCellRegionVelocity;
    InitializeUniformFlow(*m);
    EXPECT_EQ(cells(2, 2, 2).velocity, (Vec3{1, -2, 3}));
    EXPECT_EQ(cells(2, 2, 2).temperature, 310);
    EXPECT_EQ(cells(2, 2, 2).effectiveViscosity, MaterialRow(*m, kAir)->viscosity);
    EXPECT_EQ(cells(5, 2, 2).temperature, 290);  // its region controls it
    EXPECT_EQ(cells(3, 3, 3).velocity, Vec3{});
    EXPECT_EQ(cells(3, 4, 3).velocity, (Vec3{1, -2, 3}));
    EXPECT_EQ(cells(0, 2, 2).velocity, Vec3{});
    m->turbulenceModel = 1;
    InitializeUniformFlow(*m);
    EXPECT_EQ(cells(2, 2, 2).effectiveViscosity, 0);
}

}  // namespace
}  // namespace norvanta
