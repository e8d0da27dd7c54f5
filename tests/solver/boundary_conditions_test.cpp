// The per-step boundary values on hand-marked patch cells.
#include "solver/flow_conditions/boundary_conditions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flow_support.h"
#include "model/vec_ops.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

using namespace test_support;

// A fluid box with the ramp T_r = 1000 x 1e-4 s = 0.1 s and region 2 for
// the patches.
std::unique_ptr<Model> PatchBox() {
    auto m = MakeFluidBox({10, 10, 10}, {0.1, 0.1, 0.1});
    m->stepsToInput = 1000;
    m->baseTimeIncrement = 1e-4;
    m->secondFluid = kAir + 1;
    m->boundarySettings.initialTemperature = 300;
    m->boundarySettings.inflowTemperature = 350;
    AddDefaultRegions(*m, 4);
    Region(*m, 1)->materialRow = kAir;
    Region(*m, 2)->materialRow = kAir;
    Region(*m, 3)->materialRow = kAir + 1;  // of the second fluid
    return m;
}

// One cell and the phases in which its velocity is expected to go to the patch velocity; where it
// is not driven it keeps what it had.
struct PatchCase {
    const char* name;
    int kind;
    double fraction;
    int region;
    bool duringRamp, afterRamp;  // driven
};

// An outflow is let go after the ramp unless its region holds the second fluid, which is why
// regions 2 and 3 both appear. A velocity patch drives the cell on the body side, with fraction 0,
// and not the one in the fluid.
constexpr PatchCase kPatchCases[] = {
    {"inflow", kCellInflow, 1.0, 2, true, true},
    {"outflow", kCellOutflow, 1.0, 2, true, false},
    {"outflow of the second fluid", kCellOutflow, 1.0, 3, true, true},
    {"velocity patch", kCellRegionVelocity, 1.0, 2, false, false},
    {"velocity patch, body side", kCellRegionVelocity, 0.0, 2, true, true},
    {"free outflow", kCellFreeOutflow, 1.0, 2, false, false},
    {"interior", kCellInterior, 1.0, 2, false, false},
};

// The ramp relaxes each step by t_m / T_r, so
// u_n = u_p - (u_p - u_0) prod_{m <= n} (1 - t_m / T_r); after it the
// driven cells hold the patch velocity.
TEST(ApplyFlowBoundaryConditions, PatchVelocitiesFollowTheRampByKind) {
    for (const PatchCase& p : kPatchCases) {
        SCOPED_TRACE(p.name);
        auto m = PatchBox();
        FluidCell& c = m->fluidGrid(4, 5, 6);
        c.cellKind = p.kind;
        c.fluidFraction = p.fraction;
        c.regionId = p.region;
        c.patchVelocity = {5, -1, 2};
        const Vec3 start{1, 0.5, 0};
        c.velocity = start;
        c.temperature = 280;
        // The share of the first difference that is left. At 0.02 a step the factors are 0.8, 0.6,
        // 0.4, 0.2 and 0, giving 0.8, 0.48, 0.192, 0.0384 and 0, so a driven cell arrives at step
        // 5.
        double remaining = 1;
        for (int step = 1; step <= 6; ++step) {
            m->stepCount = step;
            m->time = 0.02 * step;
            ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
            // The margin keeps step 5 inside the ramp should 0.02 * 5 round above 0.1.
            const bool during = m->time <= 0.1 + 1e-15;
            const bool driven = during ? p.duringRamp : p.afterRamp;
            // In an undriven phase the share is left as it is: an outflow after the ramp keeps its
            // last velocity.
            if (driven) remaining = during ? remaining * (1 - m->time / 0.1) : 0;
            for (size_t a = 0; a < 3; ++a) {
                const double expected = c.patchVelocity[a] - (c.patchVelocity[a] - start[a]) * remaining;
                EXPECT_NEAR(c.velocity[a], expected, 1e-12) << step;
            }
            // The temperature of a driven cell relaxes from 280 towards 300 by the same share: 284
            // after step 1. The inflow also goes to the initial temperature here, not to 350.
            EXPECT_NEAR(c.temperature, 300 - 20 * remaining, 1e-12) << step;
        }
    }
}

TEST(ApplyFlowBoundaryConditions, RampTimeZeroMeansTheRampIsOver) {
    auto m = PatchBox();
    // T_r is now 0, so t / T_r cannot be used; the first call must set the end state at once.
    m->stepsToInput = 0;
    FluidCell& c = m->fluidGrid(4, 4, 4);
    c.cellKind = kCellInflow;
    c.patchVelocity = {0, 3, 0};
    ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
    EXPECT_EQ(c.velocity, (Vec3{0, 3, 0}));
    EXPECT_EQ(c.temperature, 300);
}

// Compressible, after the ramp: the imposed state (patch velocity, initial
// temperature) and the state beside it (the neighbours' mean previous
// temperature) share J = |u| + 2 a / (gamma - 1).
TEST(ApplyFlowBoundaryConditions, RiemannCorrectionKeepsTheInvariant) {
    for (int kind : {kCellInflow, kCellOutflow}) {
        auto m = PatchBox();
        m->compressible = true;
        m->time = 1;
        const double gamma = m->heatCapacityRatio, gas = m->gasConstant;
        const GridView<FluidCell> cells = m->fluidGrid.view();
        FluidCell& c = cells(5, 5, 5);
        c.cellKind = kind;
        c.regionId = 3;  // the second fluid's, so an outflow is driven
        c.patchVelocity = {30, 40, 0};
        // Weighted by fluid fraction, the mean is 1136.25 / 3.75 = 303. The neighbour with
        // fraction 0 drops out.
        const double old[6] = {280, 310, 295, 330, 0, 305}, fraction[6] = {1, 0.5, 1, 1, 0, 0.25};
        double weighted = 0, fractions = 0;
        for (int n = 0; n < 6; ++n) {
            // n / 2 is the axis and the parity the side: n = 3 is the upper neighbour in y.
            FluidCell& neighbour = Along(cells, 5, 5, 5, n / 2, n % 2 ? 1 : -1);
            neighbour.temperatureOld = old[n];
            neighbour.fluidFraction = fraction[n];
            weighted += old[n] * fraction[n];
            fractions += fraction[n];
        }
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        auto invariant = [&](double speed, double t) {
            return speed + 2 * std::sqrt(gamma * gas * t) / (gamma - 1);
        };
        const double speed = VecLength(c.velocity);
        // The imposed state is |(30, 40, 0)| = 50 at 300. Sound is faster at 303, so the corrected
        // speed comes out a little under 50.
        EXPECT_NEAR(invariant(speed, weighted / fractions), invariant(50, 300), 1e-12 * invariant(50, 300));
        EXPECT_NEAR(c.velocity[0] / c.velocity[1], 0.75, 1e-14);
        // An inflow ends with its own 350, though the invariant was taken at 300; an outflow takes
        // the neighbours' mean.
        EXPECT_EQ(c.temperature, kind == kCellInflow ? 350 : weighted / fractions);
    }
}

TEST(ApplyFlowBoundaryConditions, RiemannCorrectionIsSkippedWhereUndefined) {
    for (bool still : {true, false}) {
        auto m = PatchBox();
        m->compressible = true;
        m->time = 1;
        const GridView<FluidCell> cells = m->fluidGrid.view();
        FluidCell& c = cells(5, 5, 5);
        c.cellKind = kCellOutflow;
        c.regionId = 3;
        // A zero velocity has no direction to scale, and six neighbours without fluid give no mean
        // temperature to use. Either way the imposed values must stay as they are.
        c.patchVelocity = still ? Vec3{} : Vec3{0, 0, 7};
        if (!still)
            for (int n = 0; n < 6; ++n) Along(cells, 5, 5, 5, n / 2, n % 2 ? 1 : -1).fluidFraction = 0;
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        EXPECT_EQ(c.velocity, c.patchVelocity);
        EXPECT_EQ(c.temperature, 300);
    }
}

TEST(ApplyFlowBoundaryConditions, TemperatureControlsHoldStableRegionsAndSetTheOthersOnce) {
    for (bool stable : {false, true}) {
        auto m = PatchBox();
        RegionRecord& r = *Region(*m, 2);
        r.temperatureControl = true;
        r.stable = stable;
        r.temperature = 400;
        FluidCell& c = m->fluidGrid(3, 3, 3);
        c.regionId = 2;
        c.temperature = 300;
        m->time = 0.05;  // half the ramp
        // The region that is not stable is set on step 0 to the full 400, whatever the ramp, and
        // not again. The stable one follows the ramp on each call: 300 + 100 * 0.05 / 0.1 = 350.
        m->stepCount = 0;
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        EXPECT_EQ(c.temperature, stable ? 350 : 400);
        // Putting 300 back shows whether the next call writes the cell again.
        c.temperature = 300;
        m->stepCount = 1;
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        EXPECT_EQ(c.temperature, stable ? 350 : 300);
        m->time = 0.2;
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        EXPECT_EQ(c.temperature, stable ? 400 : 300);
    }
}

// Region 2 fills the block 4..6 on the obstacle side; its cells on the
// block's surface blow, the centre cell does not.
std::unique_ptr<Model> JetBox(bool compressible, double pressure, double density, Vec3 direction) {
    auto m = PatchBox();
    m->compressible = compressible;
    RegionRecord& r = *Region(*m, 2);
    r.pressureControl = true;
    r.velocityControl = true;
    r.pressure = pressure;
    r.density = density;
    r.velocity = direction;
    // Row 0 puts the 27 cells on the obstacle side. Of these only (5, 5, 5) has no neighbour
    // outside the block, so it is the one that does not blow.
    SetByIndex(*m, [](FluidCell& c, int i, int j, int k) {
        if (i >= 4 && i <= 6 && j >= 4 && j <= 6 && k >= 4 && k <= 6) {
            c.regionId = 2;
            c.materialRow = 0;
        }
    });
    return m;
}

TEST(ApplyFlowBoundaryConditions, JetsBlowAgainstTheRegionVelocity) {
    const struct {
        bool compressible;
        double pressure, density, speed;
    } cases[] = {
        {false, 200, 1.0, 1.4142 * std::sqrt(200.0)},
        {false, 200, 1000.0, 1.4142 * std::sqrt(200.0)},  // the kinematic pressure needs no density
        {true, 1e5, 1.2, 1.4142 * std::sqrt(1e5 / 1.2)},
    };
    for (const auto& c : cases) {
        auto m = JetBox(c.compressible, c.pressure, c.density, {0, 0, 2});
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        // The jet runs against the region velocity, and that velocity's length of 2 does not enter
        // the speed.
        EXPECT_EQ(m->fluidGrid(4, 5, 5).velocity, (Vec3{0, 0, -c.speed}));
        EXPECT_EQ(m->fluidGrid(5, 5, 5).velocity, Vec3{});
    }
    EXPECT_NEAR(1.4142 * std::sqrt(200.0), 20.0, 1e-3);
}

TEST(ApplyFlowBoundaryConditions, JetsWithoutDirectionPressureOrDensityAreNotDriven) {
    // In turn: no direction to blow in, a negative pressure under the root, and a zero density to
    // divide by. The cell must stay at rest rather than take a NaN.
    const struct {
        bool compressible;
        double pressure, density;
        Vec3 direction;
    } cases[] = {{false, 200, 1, {}}, {false, -5, 1, {1, 0, 0}}, {true, 1e5, 0, {1, 0, 0}}};
    for (const auto& c : cases) {
        auto m = JetBox(c.compressible, c.pressure, c.density, c.direction);
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        EXPECT_EQ(m->fluidGrid(4, 5, 5).velocity, Vec3{});
    }
}

// An obstacle-side cell of kind 3 or 8 on the x axis between fluid cells
// (4, 5, 5) and (6, 5, 5).
std::unique_ptr<Model> CopyBox(int kind, bool compressible, int turbulenceModel) {
    auto m = PatchBox();
    m->compressible = compressible;
    m->turbulenceModel = turbulenceModel;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    FluidCell& c = cells(5, 5, 5);
    c.materialRow = 0;
    c.cellKind = kind;
    c.outflowFace[0] = 1;
    // The values follow from the side, so a result shows its source: 306 is from the upper cell,
    // 304 from the lower. Division by powers of two is exact, which allows EXPECT_EQ.
    for (int side : {4, 6}) {
        FluidCell& n = cells(side, 5, 5);
        n.velocity = {side * 1.0, 2.0, 3.0};
        n.temperature = 300.0 + side;
        n.density = side / 8.0;
        n.eddyViscosity = side / 1024.0;
        n.turbulentEnergy = side * 0.25;
        n.dissipationRate = side * 0.5;
    }
    return m;
}

TEST(ApplyFlowBoundaryConditions, FreeOutflowCopiesTheUpperFluidNeighbour) {
    for (bool compressible : {false, true}) {
        auto m = CopyBox(kCellFreeOutflow, compressible, 0);
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        const FluidCell& c = m->fluidGrid(5, 5, 5);
        EXPECT_EQ(c.velocity, (Vec3{6, 2, 3}));
        EXPECT_EQ(c.temperature, 306);
        // Comparing the truth values checks both ways: density is copied in the compressible case
        // alone, turbulent energy and eddy viscosity in the incompressible one alone.
        EXPECT_EQ(c.density == 0.75, compressible);
        EXPECT_EQ(c.turbulentEnergy == 1.5, !compressible);
        EXPECT_EQ(c.eddyViscosity == 6 / 1024.0, !compressible);
    }
    // With only the lower neighbour in the fluid, it is the lower one.
    auto m = CopyBox(kCellFreeOutflow, false, 0);
    m->fluidGrid(6, 5, 5).materialRow = 0;
    ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
    EXPECT_EQ(m->fluidGrid(5, 5, 5).velocity, (Vec3{4, 2, 3}));
    // A region that moves keeps its cells.
    auto moving = CopyBox(kCellFreeOutflow, false, 0);
    Region(*moving, 1)->velocityControl = true;
    ASSERT_TRUE(ApplyFlowBoundaryConditions(*moving));
    EXPECT_EQ(moving->fluidGrid(5, 5, 5).velocity, Vec3{});
}

TEST(ApplyFlowBoundaryConditions, SlipWallTakesTheUpperNeighbourWithoutTheNormalComponent) {
    for (int turbulence : {0, 1}) {
        auto m = CopyBox(kCellSlipWall, false, turbulence);
        ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
        const FluidCell& c = m->fluidGrid(5, 5, 5);
        // x is the normal, from outflowFace[0], so the neighbour's 6 becomes 0.
        EXPECT_EQ(c.velocity, (Vec3{0, 2, 3}));
        EXPECT_EQ(c.temperature, 306);
        EXPECT_EQ(c.eddyViscosity, 6 / 1024.0);
        // Energy and dissipation follow with turbulence model 1 and not with 0; the eddy viscosity
        // is copied with both.
        EXPECT_EQ(c.turbulentEnergy == 1.5, turbulence == 1);
        EXPECT_EQ(c.dissipationRate == 3.0, turbulence == 1);
    }
    // A slip neighbour is passed over.
    auto m = CopyBox(kCellSlipWall, false, 0);
    m->fluidGrid(6, 5, 5).cellKind = kCellSlipWall;
    ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
    EXPECT_EQ(m->fluidGrid(5, 5, 5).velocity, (Vec3{0, 2, 3}));
    // Both neighbours would give the velocity (0, 2, 3), so only the temperature shows that the
    // lower one was used.
    EXPECT_EQ(m->fluidGrid(5, 5, 5).temperature, 304);
}

TEST(ApplyFlowBoundaryConditions, PlasmaFollowsTheMhdControlsWithASeededFieldGrid) {
    auto m = PatchBox();
    // No region has the MHD control yet, so the call must clear this flag and allocate no field
    // grid.
    m->plasma = true;
    ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
    EXPECT_FALSE(m->plasma);
    EXPECT_FALSE(m->fieldGridAllocated);

    m->speciesCount = 3;
    m->electronSpecies = 1;
    RegionRecord& environment = *Region(*m, 1);
    environment.mhdControl = true;
    // Without species 1, the electrons, the density comes to (4e-5 * 28 + 2e-6 * 32) * 1000 =
    // 1.184.
    const double c[3] = {4e-5, 1e-6, 2e-6}, mass[3] = {28, 0.00055, 32};
    for (int s = 0; s < 3; ++s) {
        environment.speciesConcentration[s] = c[s];
        environment.speciesMolarMass[s] = mass[s];
    }
    ASSERT_TRUE(ApplyFlowBoundaryConditions(*m));
    EXPECT_TRUE(m->plasma);
    ASSERT_TRUE(m->fieldGridAllocated);
    EXPECT_EQ(m->fieldGrid(3, 3, 3).concentrationOld[0], c[0]);  // seeded from the regions
    // the electrons' mass is left out of the density
    EXPECT_NEAR(m->fluidGrid(3, 3, 3).density, (c[0] * mass[0] + c[2] * mass[2]) * 1000, 1e-15);
}

TEST(ApplyFlowBoundaryConditions, FieldGridThatDoesNotFitFailsTheCall) {
    auto m = PatchBox();
    Region(*m, 2)->mhdControl = true;
    // This asks for 2^60 cells. Only the count is raised, and the fluid grid keeps its small size;
    // the call must report the failure and leave the field grid marked as not allocated.
    m->cellCount = {1 << 20, 1 << 20, 1 << 20};
    const Status s = ApplyFlowBoundaryConditions(*m);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.reason(), "the field grid does not fit in memory");
    EXPECT_FALSE(m->fieldGridAllocated);
}

}  // namespace
}  // namespace norvanta
