// The laminar predictor: its forcing, near-wall flags, the Adams-Bashforth
// update with buoyancy, and the temperature limiter.
#include <gtest/gtest.h>

#include <cmath>

#include "flow_support.h"
#include "solver/incompressible/laminar_step.h"

namespace norvanta {
namespace {

using namespace test_support;

constexpr CellCounts kCounts{10, 9, 11};
constexpr Vec3 kSpacing{0.1, 0.1, 0.1};

// A still box without viscosity or conduction, so that only the body terms
// and the history move anything.
std::unique_ptr<Model> StillBox() {
    auto m = MakeFluidBox(kCounts, kSpacing);
    m->timeIncrement = 0.01;
    m->inverseTimeIncrement = 100;
    m->baseTimeIncrement = 0.01;
    m->stepsToInput = 0;
    m->solveTemperature = true;
    m->diffusionSolver = 1;
    m->materials[kAir].viscosity = 0;
    m->materials[kAir].thermalDiffusivity = 0;
    SetField(*m, [](FluidCell& c, const Vec3&) {
        c.temperature = 300;
        c.effectiveViscosity = 0;
    });
    return m;
}

TEST(ForcingAt, RampsOverTheInputStepsOrFollowsTheSine) {
    auto m = StillBox();
    m->forcingAmplitude = {2, -4, 8};
    m->stepsToInput = 10;
    m->baseTimeIncrement = 0.1;  // ramp over 1 s
    struct Case {
        double time;
        double fraction;
    };
    for (const Case& c : {Case{0, 0}, Case{0.25, 0.25}, Case{1.0, 1.0}, Case{3.0, 1.0}}) {
        m->time = c.time;
        const Vec3 f = ForcingAt(*m);
        EXPECT_DOUBLE_EQ(f[0], 2 * c.fraction) << c.time;
        EXPECT_DOUBLE_EQ(f[2], 8 * c.fraction) << c.time;
    }
    m->stepsToInput = 0;  // the ramp is over at once
    m->time = 0;
    EXPECT_EQ(ForcingAt(*m)[1], -4);
    m->boundarySettings.forcingFrequency = {1, 0, 0};  // one period every 2 s
    for (double t : {0.5, 1.5, 2.5}) {
        m->time = t;
        EXPECT_NEAR(ForcingAt(*m)[0], 2 * std::sin(M_PI * t), 1e-7) << t;
    }
}

TEST(StepLaminarFlow, StoresTheForcingAndFlagsNearWallCells) {
    auto m = StillBox();
    m->forcingAmplitude = {0, 0, -9.81};
    GridView<FluidCell> cells = m->fluidGrid.view();
    cells(4, 4, 4).materialRow = 0;
    cells(4, 4, 4).fluidFraction = 0;
    cells(3, 4, 4).outflowFace[1] = 1;
    cells(4, 3, 4).cellKind = kCellPeriodic;
    StepLaminarFlow(*m, kAir);
    EXPECT_EQ(m->forcingAcceleration[2], -9.81);
    EXPECT_EQ(cells(5, 4, 4).nearWall, 1);
    EXPECT_EQ(cells(4, 4, 5).nearWall, 1);
    EXPECT_EQ(cells(3, 4, 4).nearWall, 0);
    EXPECT_EQ(cells(4, 3, 4).nearWall, 0);
    EXPECT_EQ(cells(4, 4, 4).nearWall, 0);
    EXPECT_EQ(cells(6, 6, 6).nearWall, 0);
    EXPECT_EQ(cells(6, 6, 6).bodyAcceleration[2], -9.81);
}

// A warm column in still fluid: the first step is dt 23 R / 12 of the
// buoyancy -beta g (T - mean), the second adds the history's -16 H1 / 12.
// Link and velocity patch cells hold their right-hand side between steps,
// and the buoyancy is not added to it a second time.
TEST(StepLaminarFlow, BuoyancyAdvancesByAdamsBashforth) {
    for (int kind : {kCellInterior, kCellPeriodic, kCellRegionVelocity}) {
        auto m = StillBox();
        const double beta = 3e-3, g = -9.81, dt = m->timeIncrement;
        m->materials[kAir].thermalExpansion = beta;
        m->forcingAmplitude = {0, 0, g};
        GridView<FluidCell> cells = m->fluidGrid.view();
        SetByIndex(*m, [](FluidCell& c, int i, int, int) { c.temperature = i == 5 ? 310 : 300; });
        FluidCell& warm = cells(5, 4, 5);
        warm.cellKind = kind;
        // The body acceleration of a link or patch cell is the one it holds.
        warm.bodyAcceleration = {0, 0, g};
        double mean = 0;
        int count = 0;
        for (int k = 2; k <= kCounts[2] - 3; ++k)
            for (int j = 2; j <= kCounts[1] - 3; ++j)
                for (int i = 2; i <= kCounts[0] - 3; ++i)
                    if (cells(i, j, k).cellKind == kCellInterior) {
                        mean += cells(i, j, k).temperature;
                        ++count;
                    }
        mean /= count;
        StepLaminarFlow(*m, kAir);
        EXPECT_DOUBLE_EQ(m->meanFluidTemperature, mean);
        const double rhs = -beta * g * (310 - mean);
        EXPECT_NEAR(warm.velocity[2], dt * 23 * rhs / 12, 1e-15) << kind;
        EXPECT_EQ(warm.velocity[0], 0);
        // The column is uniform along z and still across it, so nothing
        // convects and the second step sees the same buoyancy: 23 R - 16 R.
        m->stepCount = 1;
        const double first = warm.velocity[2];
        StepLaminarFlow(*m, kAir);
        EXPECT_DOUBLE_EQ(m->meanFluidTemperature, mean);
        EXPECT_NEAR(warm.velocity[2] - first, dt * 7 * rhs / 12, 1e-15) << kind;
    }
}

TEST(StepLaminarFlow, WithoutFluidCellsTheMeanTemperatureStays) {
    auto m = StillBox();
    m->meanFluidTemperature = 290;
    m->materials[kAir].thermalExpansion = 1e-2;
    m->forcingAmplitude = {0, 0, -9.81};
    SetField(*m, [](FluidCell& c, const Vec3&) { c.fluidFraction = 0.5; });
    StepLaminarFlow(*m, kAir);
    EXPECT_EQ(m->meanFluidTemperature, 290);
    EXPECT_EQ(m->fluidGrid.view()(5, 4, 5).velocity[2], 0);
}

// A right-hand side that would lift a cell above every temperature around
// it is dropped; one that stays inside the range is kept; a stable region
// keeps its temperatures.
TEST(StepLaminarFlow, TemperatureLimiterAndStableRegions) {
    for (bool stable : {false, true}) {
        auto m = StillBox();
        m->solveVelocity = false;
        GridView<FluidCell> cells = m->fluidGrid.view();
        cells(6, 4, 5).temperature = 320;
        m->regions[1]->stable = stable;
        // Give the hot cell's neighbour a velocity towards it: upwind
        // convection then heats the neighbour, inside the range.
        cells(5, 4, 5).velocity = {1, 0, 0};
        StepLaminarFlow(*m, kAir);
        if (stable) {
            EXPECT_EQ(cells(5, 4, 5).temperature, 300);
        } else {
            EXPECT_GT(cells(5, 4, 5).temperature, 300);
            EXPECT_LE(cells(5, 4, 5).temperature, 320);
        }
    }
    auto m = StillBox();
    m->solveVelocity = false;
    m->timeIncrement = 10;  // a jump far past the neighbours' range
    GridView<FluidCell> cells = m->fluidGrid.view();
    cells(6, 4, 5).temperature = 320;
    cells(5, 4, 5).velocity = {1, 0, 0};
    StepLaminarFlow(*m, kAir);
    EXPECT_EQ(cells(5, 4, 5).temperature, 300);
}

TEST(StepLaminarFlow, HeatSourcesSkipRegionsWithoutHeatCapacity) {
    for (double density : {1.2, 0.0}) {
        auto m = StillBox();
        RegionRecord& r = *m->regions[1];
        r.heatIntensity = 50;
        r.density = density;
        r.cp = 1000;
        r.cellVolume = 1e-3;
        StepLaminarFlow(*m, kAir);
        const double expected = density > 0 ? 300 + 50 / (density * 1000 * 1e-3) * m->timeIncrement : 300;
        EXPECT_DOUBLE_EQ(m->fluidGrid.view()(4, 4, 4).temperature, expected) << density;
    }
}

}  // namespace
}  // namespace norvanta
