/*
 * Checks the minimum, maximum and range that the display finds for a field, and the colours and
 * legend texts that go with them. Flow tests fill a grid with a field of known extremes, plant
 * values that must be ignored, run one range function and compare the results stored in the model.
 * The finite element tests do the same with a few nodes and elements. Planting has to follow the
 * filling, which writes to every cell.
 */
#include "view/display/ranges.h"

#include <gtest/gtest.h>

#include "display_support.h"
#include "solver/geometry/cut_slots.h"
#include "view/display/quantities.h"

namespace norvanta {
namespace {

using namespace test_support;

// The first centre lies at the origin, so cell i has its centre at i * 0.1.
constexpr double kSpacing = 0.1;
// Counted cells run from 2 to N - 4: x of their centres from 0.2 to 0.8.
constexpr CellCounts kCounts = {12, 10, 9};
constexpr double kFirstX = 0.2, kLastX = 0.8;

// Cells that must not count: the layers outside 2 .. N - 4 and a cell
// outside every region, all far beyond the field's values.
void PlantUncountedExtremes(Model& m, double FluidCell::*field) {
    // Index 1 and index N - 3 = 9 lie directly beside the counted cells 2 .. 8, so a loop one step
    // too long picks up 1e30 or -1e30.
    m.fluidGrid(1, 4, 4).*field = 1e30;
    m.fluidGrid(kCounts[0] - 3, 4, 4).*field = -1e30;
    FluidCell& outside = m.fluidGrid(5, 5, 5);
    // This cell's indices are within the counted block; region 0 alone must keep it out.
    outside.regionId = 0;
    outside.*field = 1e30;
}

// One linear pressure field; its extremes lie at the first and last counted centre.
struct PressureCase {
    const char* name;
    double offset, slope;  // p = offset + slope x
    bool compressible;
};

class LinearPressure : public testing::TestWithParam<PressureCase> {};

// The plain pair takes in cut cells. For incompressible flow the physical pair takes the wholly
// fluid cells and multiplies by the density; for compressible flow it equals the plain pair.
TEST_P(LinearPressure, GivesItsExtremesAndThePhysicalPair) {
    const PressureCase& c = GetParam();
    auto m = MakeFluidGrid(kCounts, kSpacing);
    m->compressible = c.compressible;
    const double density = m->materials[kFluidRow].density;
    // With a density of 1 the two pairs would differ by no factor, and a missing multiplication
    // would go unseen.
    ASSERT_GT(density, 1);
    ForEveryCell(*m, [&](FluidCell& cell) { cell.pressure = c.offset + c.slope * cell.centre[0]; });
    PlantUncountedExtremes(*m, &FluidCell::pressure);
    // A cut cell beyond the field counts for the plain pair only.
    FluidCell& cut = m->fluidGrid(6, 4, 4);
    cut.fluidFraction = 0.5;
    // As if the cell lay at x = 2.0, beyond the last centre at 0.8. In "rising" this gives 1 + 3 *
    // 2 = 7 against 3.4, a new maximum; in "allNegative" -5 - 3 * 2 = -11 against -7.4, a new
    // minimum.
    cut.pressure = c.offset + c.slope * 2.0;

    ComputePressureRange(*m);

    const double atFirst = c.offset + c.slope * kFirstX, atLast = c.offset + c.slope * kLastX;
    // With a negative slope the first cell holds the maximum, so the two ends are sorted.
    const double lo = std::min(atFirst, atLast), hi = std::max(atFirst, atLast);
    const double cutLo = std::min(lo, cut.pressure), cutHi = std::max(hi, cut.pressure);
    EXPECT_NEAR(m->pressureMin, cutLo, 1e-12);
    EXPECT_NEAR(m->pressureMax, cutHi, 1e-12);
    EXPECT_NEAR(m->pressureRange, cutHi - cutLo, 1e-12);
    if (c.compressible) {
        // No density factor here, and the cut cell counts for this pair too.
        EXPECT_EQ(m->physicalPressureMin, m->pressureMin);
        EXPECT_EQ(m->physicalPressureMax, m->pressureMax);
    } else {
        EXPECT_NEAR(m->physicalPressureMin, density * lo, 1e-9);
        EXPECT_NEAR(m->physicalPressureMax, density * hi, 1e-9);
        EXPECT_NEAR(m->physicalPressureRange, density * (hi - lo), 1e-9);
    }
}

// "allNegative" has a maximum below zero, which a search starting from 0 would miss.
INSTANTIATE_TEST_SUITE_P(Fields, LinearPressure,
                         testing::Values(PressureCase{"rising", 1.0, 3.0, false},
                                         PressureCase{"allNegative", -5.0, -3.0, false},
                                         PressureCase{"compressible", 1e5, 200.0, true}),
                         [](const auto& info) { return info.param.name; });

// The physical pair starts from the first cell visited, even a cut one. The second cut cell then
// widens the plain pair to 4 .. 9, while the physical pair stays at density * 4 for both ends.
TEST(PressureRange, FirstVisitedCutCellSeedsThePhysicalPair) {
    auto m = MakeFluidGrid(kCounts, kSpacing);
    // Cells without fluid count for neither pair, which leaves the two set below.
    ForEveryCell(*m, [](FluidCell& cell) { cell.fluidFraction = 0; });
    // The only cells with fluid: the first visited one is cut.
    m->fluidGrid(2, 2, 2).fluidFraction = 0.25;
    m->fluidGrid(2, 2, 2).pressure = 4.0;
    m->fluidGrid(3, 2, 2).fluidFraction = 0.25;
    m->fluidGrid(3, 2, 2).pressure = 9.0;
    ComputePressureRange(*m);
    const double density = m->materials[kFluidRow].density;
    EXPECT_EQ(m->pressureMin, 4.0);
    EXPECT_EQ(m->pressureMax, 9.0);
    EXPECT_EQ(m->physicalPressureMin, density * 4.0);
    EXPECT_EQ(m->physicalPressureMax, density * 4.0);
}

TEST(TemperatureRange, FieldAboveTheOldSeedGivesItsTrueMinimum) {
    auto m = MakeFluidGrid(kCounts, kSpacing);
    // Runs from 200200 to 200800 over the counted cells. A minimum search that started from a
    // fixed number below 200200 would return that number.
    ForEveryCell(*m, [](FluidCell& cell) { cell.temperature = 200000 + 1000 * cell.centre[0]; });
    PlantUncountedExtremes(*m, &FluidCell::temperature);
    ComputeTemperatureRange(*m);
    EXPECT_NEAR(m->temperatureMin, 200000 + 1000 * kFirstX, 1e-9);
    EXPECT_NEAR(m->temperatureMax, 200000 + 1000 * kLastX, 1e-9);
    EXPECT_NEAR(m->temperatureRange, 1000 * (kLastX - kFirstX), 1e-9);
}

TEST(DensityRange, CountsTheCellsInRegions) {
    auto m = MakeFluidGrid(kCounts, kSpacing);
    // Falls along x, so the minimum 0.4 comes from the last counted cell and the maximum 1.0 from
    // the first.
    ForEveryCell(*m, [](FluidCell& cell) { cell.density = 1.2 - cell.centre[0]; });
    PlantUncountedExtremes(*m, &FluidCell::density);
    ComputeDensityRange(*m);
    EXPECT_NEAR(m->densityMin, 1.2 - kLastX, 1e-12);
    EXPECT_NEAR(m->densityMax, 1.2 - kFirstX, 1e-12);
}

TEST(VorticityField, RigidRotationGivesTwiceItsRateOnUncutCells) {
    auto m = MakeFluidGrid(kCounts, kSpacing);
    // Far above the old seed of 10000 1/s, so the true minimum shows.
    const double omega = 3e4;
    ForEveryCell(*m, [&](FluidCell& cell) {
        cell.velocity = {-omega * cell.centre[1], omega * cell.centre[0], 0};
        // A marker that no computed vorticity equals, to tell the cells left unwritten.
        cell.vorticity = -1;
    });
    // A body cell that is not cut keeps the vorticity it had.
    FluidCell& body = m->fluidGrid(4, 4, 4);
    body.fluidFraction = 0;
    ComputeVorticityField(*m);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    // Covers 2 .. N - 4, the counted cells.
    for (int i = 2; i < cells.nx - 3; ++i)
        for (int j = 2; j < cells.ny - 3; ++j)
            for (int k = 2; k < cells.nz - 3; ++k) {
                if (&cells(i, j, k) == &body) continue;
                ASSERT_NEAR(cells(i, j, k).vorticity, 2 * omega, 2 * omega * 1e-12) << i << " " << j << " " << k;
            }
    EXPECT_EQ(body.vorticity, -1);
    EXPECT_EQ(m->fluidGrid(1, 4, 4).vorticity, -1);
    // The skipped body cell still holds -1, so a minimum of 2 omega shows that it was left out of
    // the range as well.
    EXPECT_NEAR(m->vorticityMin, 2 * omega, 2 * omega * 1e-12);
    EXPECT_NEAR(m->vorticityMax, 2 * omega, 2 * omega * 1e-12);
}

TEST(VorticityField, CutCellDividesByItsCutSpans) {
    auto m = MakeFluidGrid(kCounts, kSpacing);
    // w = x: omega_y = -dw/dx, over the x span the cut shortens.
    ForEveryCell(*m, [](FluidCell& cell) { cell.velocity = {0, 0, cell.centre[0]}; });
    FluidCell& cut = m->fluidGrid(5, 4, 4);
    cut.fluidFraction = 0;
    // With this flag the cell is computed although its fluid fraction is 0, unlike the uncut body
    // cell of the test before.
    cut.cutCell[0] = 1;
    // Cut distances are kept per material layer, so the cut has to be written to the primary
    // fluid's layer to be found.
    const int layer = m->materials[size_t(m->primaryFluid)].layer;
    cut.cutDistance[layer][CrossingSlot(0, Crossing::Entering)] = 0.25 * kSpacing;
    cut.faceCrossed[layer][CrossingSlot(0, Crossing::Entering)] = 1;
    ComputeVorticityField(*m);
    // w differs by 2 h between the neighbours in x. The span is one full spacing h plus the cut
    // 0.25 h, so the result is 2 / 1.25 = 1.6 where an uncut cell gives 1.
    EXPECT_NEAR(cut.vorticity, 2 * kSpacing / (1.25 * kSpacing), 1e-12);
}

// When no cell counts, the minimum and maximum keep their earlier values but the range is still
// worked out from them, even if negative: -1e7 - 1e7 = -2e7.
TEST(FlowRanges, EmptySetLeavesTheExtremes) {
    auto m = MakeFluidGrid(kCounts, kSpacing);
    ForEveryCell(*m, [](FluidCell& cell) {
        cell.regionId = 0;
        cell.fluidFraction = 0;
    });
    m->pressureMin = 1e7;
    m->pressureMax = -1e7;
    m->temperatureMin = 5;
    m->temperatureMax = 7;
    m->vorticityMin = 2;
    m->vorticityMax = 3;
    ComputePressureRange(*m);
    ComputeTemperatureRange(*m);
    ComputeVorticityField(*m);
    EXPECT_EQ(m->pressureMin, 1e7);
    EXPECT_EQ(m->pressureMax, -1e7);
    EXPECT_EQ(m->pressureRange, -2e7);
    EXPECT_EQ(m->temperatureMin, 5);
    EXPECT_EQ(m->temperatureRange, 2);
    EXPECT_EQ(m->vorticityRange, 1);
}

// Without a grid not even the range is worked out again: the temperature range stays at 9,
// whatever the extremes are.
TEST(FlowRanges, WithoutAFlowGridNothingChanges) {
    Model m;
    m.temperatureMin = 5;
    m.temperatureRange = 9;
    ComputePressureRange(m);
    ComputeTemperatureRange(m);
    ComputeVorticityField(m);
    ComputeDensityRange(m);
    EXPECT_EQ(m.pressureMin, 1e7);
    EXPECT_EQ(m.pressureRange, 0);
    EXPECT_EQ(m.temperatureRange, 9);
}

// Nodes 0..3 and two elements of an engineering model with known values.
std::unique_ptr<Model> FemModel() {
    auto m = std::make_unique<Model>();
    m->analysisKind = AnalysisKind::FiniteElement;
    m->mesh = std::make_unique<FemMesh>();
    const double potentials[] = {-2, 5, 1, 3};
    for (int n = 0; n < 4; ++n) {
        FemNode node;
        node.potential = potentials[n];
        node.temperature = 400 + 10 * n;
        // Length 5 n by the 3-4-5 triangle, so the displacements run from 0 to 15.
        node.displacement = {3.0 * n, 4.0 * n, 0};
        node.vonMises = 1e6 * (4 - n);
        m->mesh->nodes.push_back(node);
    }
    for (double f : {2.0, 7.0}) {
        MeshElement e;
        e.flux = {0, f, 0};
        // Points along -z, so the expected range of 5 holds for magnitudes, 7 - 2.
        e.electricField = {0, 0, -f};
        m->mesh->tetrahedra.push_back(e);
    }
    MeshElement facet;
    // Far above the elements' 2 and 7, so it shows at once if a facet is taken where it should not
    // be, or left out for a fluid model.
    facet.flux = {100, 0, 0};
    m->mesh->facets.push_back(facet);  // not an element of an engineering model
    return m;
}

// Vectors count by their length and scalars by their signed value, so the voltage starts at -2.
TEST(FemRanges, NodesAndElementsGiveTheirExtremes) {
    auto m = FemModel();
    ComputeVoltageRange(*m);
    ComputeTemperatureRange(*m);
    ComputeDisplacementRange(*m);
    ComputeVonMisesRange(*m);
    ComputeHeatFluxRange(*m);
    ComputeElectricFieldRange(*m);
    EXPECT_EQ(m->voltageMin, -2);
    EXPECT_EQ(m->voltageMax, 5);
    EXPECT_EQ(m->voltageRange, 7);
    EXPECT_EQ(m->temperatureMin, 400);
    EXPECT_EQ(m->temperatureMax, 430);
    EXPECT_EQ(m->displacementMin, 0);
    EXPECT_EQ(m->displacementMax, 15);
    EXPECT_EQ(m->vonMisesMin, 1e6);
    EXPECT_EQ(m->vonMisesMax, 4e6);
    EXPECT_EQ(m->heatFluxMin, 2);
    EXPECT_EQ(m->heatFluxMax, 7);
    EXPECT_EQ(m->electricFieldRange, 5);
}

// The same mesh as a fluid model: the heat flux now comes from the one facet, which is both
// minimum and maximum.
TEST(FemRanges, FluidModelTakesItsSurfaceTriangles) {
    auto m = FemModel();
    m->analysisKind = AnalysisKind::Fluid;
    ComputeHeatFluxRange(*m);
    EXPECT_EQ(m->heatFluxMin, 100);
    EXPECT_EQ(m->heatFluxMax, 100);
    EXPECT_EQ(m->heatFluxRange, 0);
}

TEST(FemRanges, MeshWithoutNodesLeavesTheExtremes) {
    Model m;
    m.analysisKind = AnalysisKind::FiniteElement;
    m.mesh = std::make_unique<FemMesh>();
    m.temperatureMin = 100000;
    m.temperatureMax = -100000;
    m.voltageMin = 1;
    m.voltageMax = 4;
    ComputeTemperatureRange(m);
    ComputeVoltageRange(m);
    EXPECT_EQ(m.temperatureMin, 100000);
    // The extremes are kept and their difference is still stored: -100000 - 100000.
    EXPECT_EQ(m.temperatureRange, -200000);
    EXPECT_EQ(m.voltageRange, 3);
}

TEST(ColourMap, RunsFromBlueThroughGreenToRed) {
    struct Case {
        double value, red, green, blue;
    };
    // With minimum 10 and range 10, the value 15 lies at 0.5: red 0.5, blue 1 - 0.5, and green at
    // its peak of 1.
    for (const Case& c : {Case{10, 0, 0, 1}, Case{15, 0.5, 1, 0.5}, Case{20, 1, 0, 0}}) {
        const Rgb colour = ColourMap(c.value, 10, 10);
        EXPECT_EQ(colour.red, c.red) << c.value;
        EXPECT_EQ(colour.green, c.green) << c.value;
        EXPECT_EQ(colour.blue, c.blue) << c.value;
    }
    // Beyond the extremes the map goes on, unclamped.
    EXPECT_EQ(ColourMap(30, 10, 10).blue, -1);
}

// A field with one constant value has range 0; the map must give plain blue and not divide by it.
TEST(ColourMap, ZeroRangeGivesTheMinimumsColour) {
    const Rgb colour = ColourMap(3, 3, 0);
    EXPECT_EQ(colour.red, 0);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(colour.blue, 1);
}

TEST(Legend, HeatFlowShowsTheTemperaturesAndNoneShowsNoTexts) {
    Model m;
    m.temperatureMin = 290;
    m.temperatureMax = 310;
    m.heatFluxMin = 1;
    m.heatFluxMax = 2;
    const auto texts = LegendTextsOf(DisplayQuantity::HeatFlow);
    ASSERT_TRUE(texts);
    EXPECT_STREQ(texts->title, "Temperature");
    // 290 is the temperature's minimum; 1 would mean that the heat flux was taken.
    EXPECT_EQ(LegendExtremesOf(m, DisplayQuantity::HeatFlow)->min, 290);
    EXPECT_FALSE(LegendTextsOf(DisplayQuantity::None));
    // A number cast to the enum must give no texts either, as None does.
    EXPECT_FALSE(LegendTextsOf(DisplayQuantity(10)));
}

}  // namespace
}  // namespace norvanta
