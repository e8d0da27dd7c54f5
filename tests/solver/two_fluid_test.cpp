#include "solver/two_fluid/two_fluid.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/boundary_kinds.h"
#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;

constexpr int kAir = 2, kWater = 3, kHelium = 5, kOil = 8, kSteel = 15;

// Regions 0 and 1, then one per listed material row; the Environment takes
// `environment`.
std::unique_ptr<Model> MakeModel(int environment, const std::vector<int>& objects) {
    auto m = MakeLatticeModel({8, 8, 8}, {1, 1, 1}, {0, 0, 0});
    m->primaryFluid = environment;
    AddDefaultRegions(*m, 2 + int(objects.size()));
    for (size_t n = 0; n < objects.size(); ++n) {
        RegionRecord& r = *m->regions[2 + n];
        r.materialRow = objects[n];
        r.density = m->materials[size_t(objects[n])].density;
        r.isSolid = m->materials[size_t(objects[n])].isSolid;
    }
    return m;
}

TEST(SetupTwoFluids, WaterEnvironmentWithAirBubbles) {
    auto m = MakeModel(kWater, {kAir});
    m->twoFluid = true;
    SetupTwoFluids(*m, m->regionCount);
    EXPECT_EQ(m->primaryFluid, kWater);
    EXPECT_EQ(m->secondFluid, kAir);
    EXPECT_DOUBLE_EQ(m->referenceDensity, (1000 + 1.2) / 2);
    EXPECT_EQ(m->denserMaterial, kWater);
    EXPECT_EQ(m->lighterMaterial, kAir);
    EXPECT_EQ(m->denserLayer, 1);
    EXPECT_EQ(m->lighterLayer, 2);
    EXPECT_EQ(m->materials[0].layer, 0);
    EXPECT_EQ(m->materials[kWater].layer, 1);
    EXPECT_EQ(m->materials[kAir].layer, 2);
}

TEST(SetupTwoFluids, SecondFluidChoiceAndTheHeavierAndLighterFluid) {
    struct Case {
        const char* what;
        bool twoFluid;
        int environment;
        std::vector<int> objects;
        int second, denser, lighter, denserLayer;
        double reference;
    };
    const Case cases[] = {
        // The solid region 2 is passed over for the fluid region 3.
        {"solid, then oil", true, kAir, {kSteel, kOil}, kOil, kOil, kAir, 2, (850 + 1.2) / 2},
        // No region qualifies: the second fluid stays row 1.
        {"same fluid only", true, kAir, {kAir}, 1, kAir, 1, 1, 1.2 / 2},
        {"one fluid", false, kWater, {kAir}, 1, kWater, 1, 1, 0},
    };
    for (const Case& c : cases) {
        auto m = MakeModel(c.environment, c.objects);
        m->twoFluid = c.twoFluid;
        SetupTwoFluids(*m, m->regionCount);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m->secondFluid, c.second);
        EXPECT_EQ(m->denserMaterial, c.denser);
        EXPECT_EQ(m->lighterMaterial, c.lighter);
        EXPECT_EQ(m->denserLayer, c.denserLayer);
        EXPECT_EQ(m->lighterLayer, 3 - c.denserLayer);
        EXPECT_DOUBLE_EQ(m->referenceDensity, c.reference);
        EXPECT_EQ(m->materials[size_t(c.environment)].layer, 1);  // the primary fluid, in one-fluid runs too
    }
    // Equal densities: the denser material is the primary fluid, the denser
    // layer 2.
    auto m = MakeModel(kAir, {kHelium});
    m->materials[kHelium].density = 1.2;
    m->twoFluid = true;
    SetupTwoFluids(*m, m->regionCount);
    EXPECT_EQ(m->denserMaterial, kAir);
    EXPECT_EQ(m->denserLayer, 2);
    EXPECT_EQ(m->lighterLayer, 1);
}

// Regions of the cells along x of row (j, k) = (3, 3).
void PaintRow(Model& m, const std::vector<int>& regions) {
    for (size_t i = 0; i < regions.size(); ++i) m.fluidGrid(int(i), 3, 3).regionId = regions[i];
}

TEST(AssignCellMaterials, FluidCellsTakeThePrimaryFluidInOneFluidRuns) {
    auto m = MakeModel(kAir, {kWater, kWater, kSteel, kHelium});
    m->regions[3]->geometryApplied = 1;
    SetupTwoFluids(*m, m->regionCount);
    // Regions: 0 outside, Environment, water, applied water, steel, helium,
    // a region that does not exist; the last cell is not visited.
    PaintRow(*m, {0, 1, 2, 3, 4, 5, 9, 1});
    m->fluidGrid(7, 3, 3).materialRow = 77;
    AssignCellMaterials(*m);
    const int rows[] = {0, kAir, kAir, 0, 0, kAir, 0, 77};
    const double fractions[] = {0, 1, 1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(m->fluidGrid(i, 3, 3).materialRow, rows[i]) << i;
        EXPECT_EQ(m->fluidGrid(i, 3, 3).fluidFraction, fractions[i]) << i;
    }
    EXPECT_EQ(m->secondFluidCellCount, 0);
}

TEST(AssignCellMaterials, TwoFluidRunsSplitTheFluidsAtTheReferenceDensity) {
    auto m = MakeModel(kWater, {kAir, kOil, kHelium});
    m->twoFluid = true;
    SetupTwoFluids(*m, m->regionCount);
    ASSERT_EQ(m->secondFluid, kAir);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) cells.data[o].regionId = 1;
    // Air and helium lie below the reference density with the air, oil
    // above it with the water. One air cell is an inflow cell.
    PaintRow(*m, {1, 2, 2, 3, 4, 2});
    m->fluidGrid(5, 3, 3).cellKind = kCellInflow;
    m->time = 0;
    AssignCellMaterials(*m);
    const int rows[] = {kWater, kAir, kAir, kWater, kAir, kAir};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m->fluidGrid(i, 3, 3).materialRow, rows[i]) << i;
    EXPECT_EQ(m->secondFluidCellCount, 3);
    EXPECT_EQ(m->targetSecondFluidCellCount, 3);

    // Later the target stays, unless the geometry is new.
    m->time = 0.5;
    m->freshGeometry = false;
    m->fluidGrid(6, 3, 3).regionId = 2;
    AssignCellMaterials(*m);
    EXPECT_EQ(m->secondFluidCellCount, 4);
    EXPECT_EQ(m->targetSecondFluidCellCount, 3);
    m->freshGeometry = true;
    AssignCellMaterials(*m);
    EXPECT_EQ(m->targetSecondFluidCellCount, 4);
}

TEST(AssignCellDensities, RegionDensityAndSolidFlag) {
    auto m = MakeModel(kAir, {kSteel});
    PaintRow(*m, {0, 1, 2});
    AssignCellDensities(*m);
    EXPECT_EQ(m->fluidGrid(0, 3, 3).density, m->regions[0]->density);
    EXPECT_EQ(m->fluidGrid(0, 3, 3).solid, 1);
    EXPECT_EQ(m->fluidGrid(1, 3, 3).density, 1.2);
    EXPECT_EQ(m->fluidGrid(1, 3, 3).solid, 0);
    EXPECT_EQ(m->fluidGrid(2, 3, 3).density, 7800);
    EXPECT_EQ(m->fluidGrid(2, 3, 3).solid, 1);
}

// With the plasma option the density is 1000 x the sum of molar mass x
// concentration: 1000 (2 x 1e-3 + 16 x 5e-4) = 10.
TEST(AssignCellDensities, PlasmaDensityFromTheSpeciesOfANewlySeededFieldGrid) {
    auto m = MakeModel(kAir, {});
    RegionRecord& environment = *m->regions[1];
    environment.speciesMolarMass[0] = 2;
    environment.speciesMolarMass[1] = 16;
    environment.speciesConcentration[0] = 1e-3;
    environment.speciesConcentration[1] = 5e-4;
    // Slot 99 stands for no species and holds 1.0: never a species.
    environment.speciesMolarMass[99] = 1e6;
    m->speciesCount = 150;
    m->plasma = true;
    ASSERT_FALSE(m->fieldGridAllocated);
    AssignCellDensities(*m);
    EXPECT_TRUE(m->fieldGridAllocated);
    EXPECT_TRUE(m->panel.fieldGridReady);
    EXPECT_NEAR(m->fluidGrid(4, 4, 4).density, 10, 1e-12);

    // An existing grid keeps its concentrations; it is only reset.
    auto existing = MakeModel(kAir, {});
    existing->regions[1]->speciesMolarMass[0] = 2;
    existing->speciesCount = 1;
    existing->plasma = true;
    ASSERT_TRUE(AllocFieldGrid(*existing));
    existing->fieldGrid(4, 4, 4).concentration[0] = 0.25;
    AssignCellDensities(*existing);
    EXPECT_NEAR(existing->fluidGrid(4, 4, 4).density, 500, 1e-9);
}

TEST(MarkFluid2Cells, FlagsSecondFluidCellsAndRegionsAtTheFirstStepOnly) {
    auto m = MakeModel(kWater, {kAir, kOil});
    m->twoFluid = true;
    SetupTwoFluids(*m, m->regionCount);
    m->regions[3]->secondFluidRegion = 1;
    PaintRow(*m, {1, 2, 2, 3});
    m->fluidGrid(4, 3, 3).materialRow = kAir;  // by its own material
    MarkFluid2Cells(*m);
    EXPECT_EQ(m->interfaceNodeCount, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m->fluidGrid(i, 3, 3).secondFluidCell, i >= 1 && i != 3 && i <= 4) << i;
    EXPECT_EQ(m->regions[2]->secondFluidRegion, 1);
    EXPECT_EQ(m->regions[3]->secondFluidRegion, 0);

    m->stepCount = 1;
    m->fluidGrid(0, 3, 3).regionId = 2;
    MarkFluid2Cells(*m);
    EXPECT_EQ(m->fluidGrid(0, 3, 3).secondFluidCell, 0);
    EXPECT_EQ(m->interfaceNodeCount, 3);
}

TEST(BuildInterfaceList, OneMarkerPerInteriorSecondFluidCellInVisitingOrder) {
    auto m = MakeModel(kWater, {kAir});
    m->twoFluid = true;
    SetupTwoFluids(*m, m->regionCount);
    // Interior cells are 2 .. N - 3 = 5; (1, 3, 3) is outside it, region 9
    // does not exist.
    const std::array<int, 3> painted[] = {{4, 3, 3}, {2, 5, 2}, {3, 2, 4}, {1, 3, 3}, {5, 2, 2}};
    for (auto [i, j, k] : painted) m->fluidGrid(i, j, k).regionId = 2;
    m->fluidGrid(3, 3, 3).regionId = 9;
    m->interfaceNodes.assign(4, InterfaceNode{});  // from an earlier try of the first step
    BuildInterfaceList(*m);
    const std::array<int, 3> expected[] = {{5, 2, 2}, {3, 2, 4}, {4, 3, 3}, {2, 5, 2}};  // j, then k, then i
    ASSERT_EQ(m->interfaceNodes.size(), 4u);
    EXPECT_EQ(m->interfaceNodeCount, 4);
    size_t n = 0;
    for (const InterfaceNode& node : m->interfaceNodes) {
        auto [i, j, k] = expected[n++];
        EXPECT_EQ(node.position, m->fluidGrid(i, j, k).centre);
        EXPECT_EQ(node.regionId, 2);
        EXPECT_EQ(node.weight, 1.0);
        EXPECT_EQ(node.fluidMaterial, kAir);
    }
    m->twoFluid = false;
    BuildInterfaceList(*m);
    EXPECT_TRUE(m->interfaceNodes.empty());
    EXPECT_EQ(m->interfaceNodeCount, 0);
}

}  // namespace
}  // namespace norvanta
