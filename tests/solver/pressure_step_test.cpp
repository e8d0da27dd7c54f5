// The pressure projection: a manufactured Poisson solution, the ghost fit
// at a flat wall, the failure results and the block-parallel sweep.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "flow_support.h"
#include "solver/incompressible/pressure_step.h"

namespace norvanta {
namespace {

using namespace test_support;

// p = A sin(pi x) sin(pi y) sin(pi z) on the unit cube spanned by the
// cells 2 and N - 4 of each axis, with the source lap p = -3 pi^2 p; the
// cells outside the unknowns hold the exact values.
struct Manufactured {
    int n;  // cells per unit length
    double amplitude;
    double h() const { return 1.0 / n; }
    double operator()(int i, int j, int k) const {
        return amplitude * std::sin(M_PI * (i - 2) * h()) * std::sin(M_PI * (j - 2) * h()) *
               std::sin(M_PI * (k - 2) * h());
    }
};

// nz, when given, stretches the box along z past the cube.
std::unique_ptr<Model> PoissonBox(const Manufactured& p, int nz = 0) {
    const double h = p.h();
    if (nz == 0) nz = p.n + 6;
    auto m = MakeFluidBox({p.n + 6, p.n + 6, nz}, {h, h, h});
    m->iterationNumber = 1000000;
    SetByIndex(*m, [&](FluidCell& c, int i, int j, int k) {
        const bool unknown = i >= 3 && i <= p.n + 1 && j >= 3 && j <= p.n + 1 && k >= 3 && k <= nz - 5;
        c.pressure = unknown ? 0.0 : p(i, j, k);
        c.poissonRhs = -3 * M_PI * M_PI * p(i, j, k);
    });
    return m;
}

double LargestError(const Model& m, const Manufactured& p) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    double largest = 0;
    for (int i = 3; i <= cells.nx - 5; ++i)
        for (int j = 3; j <= cells.ny - 5; ++j)
            for (int k = 3; k <= cells.nz - 5; ++k)
                largest = std::max(largest, std::fabs(cells(i, j, k).pressure - p(i, j, k)));
    return largest;
}

TEST(SolvePressurePoisson, ManufacturedSolutionConvergesAtSecondOrder) {
    double previous = 0;
    int previousN = 0;
    for (int n : {8, 12, 16}) {
        const Manufactured p{n, 1e6};
        auto m = PoissonBox(p);
        ASSERT_TRUE(SolvePressurePoisson(*m, kAir));
        const double error = LargestError(*m, p) / p.amplitude;
        if (previous > 0) {
            const double order = std::log(previous / error) / std::log(double(n) / previousN);
            EXPECT_NEAR(order, 2.0, 0.1) << n;
        }
        previous = error;
        previousN = n;
    }
}

// The benchmarks' sweep counts: a capped solve counts its cap, a solve of
// an already solved field stops after the one sweep that shows it.
TEST(SolvePressurePoisson, CountsTheSweepsItRuns) {
    const Manufactured p{8, 1e6};
    auto m = PoissonBox(p);
    m->iterationNumber = 7;
    ASSERT_TRUE(SolvePressurePoisson(*m, kAir));
    EXPECT_EQ(m->stepWork.pressureSweeps, 7);
    m->iterationNumber = 1000000;
    ASSERT_TRUE(SolvePressurePoisson(*m, kAir));
    const int64_t solved = m->stepWork.pressureSweeps;
    EXPECT_GT(solved, 8);
    ASSERT_TRUE(SolvePressurePoisson(*m, kAir));
    EXPECT_EQ(m->stepWork.pressureSweeps, solved + 1);
}

TEST(SolvePressurePoisson, NonFinitePressureFailsTheSolve) {
    const Manufactured p{8, 1};
    for (bool cut : {false, true}) {
        auto m = PoissonBox(p);
        FluidCell& c = m->fluidGrid.view()(5, 5, 3);
        c.poissonRhs = std::numeric_limits<double>::quiet_NaN();
        c.cutCell[m->materials[kAir].layer] = cut;
        EXPECT_FALSE(SolvePressurePoisson(*m, kAir)) << cut;
    }
}

TEST(SolvePressurePoisson, CutCellsAreSweptButDoNotHoldUpConvergence) {
    const Manufactured p{8, 1e6};
    auto m = PoissonBox(p);
    m->iterationNumber = 3;
    GridView<FluidCell> cells = m->fluidGrid.view();
    SetField(*m, [](FluidCell& c, const Vec3&) { c.cutCell[1] = 1; });
    ASSERT_TRUE(SolvePressurePoisson(*m, kAir));
    EXPECT_NE(cells(5, 5, 3).pressure, 0);  // swept once: the rest converged at once
    EXPECT_EQ(PressureSweepParallel(*m, kAir, 1), 0);
}

// Still fluid above a flat wall at the cell layer j = 3, with the linear
// pressure p0 + a . x whose wall-normal gradient is the forcing's: the fit
// returns the wall cells' own linear values.
std::unique_ptr<Model> WallBox(const Vec3& forcing) {
    auto m = MakeFluidBox({10, 10, 10}, {0.1, 0.12, 0.09});
    m->iterationNumber = 1000;
    m->forcingAcceleration = forcing;
    SetByIndex(*m, [&](FluidCell& c, int, int j, int) {
        if (j <= 3) {
            c.materialRow = 0;
            c.fluidFraction = 0;
        }
        c.cutCell[0] = j == 3;
        c.surfaceNormal[0] = {0, 1, 0};
        c.pressure = 5 + Dot(forcing, c.centre);
        c.vorticity = 2.0;
    });
    return m;
}

TEST(ExtrapolateGhostPressure, FlatWallKeepsTheLinearHydrostaticPressure) {
    const Vec3 forcing{0.5, -9.81, 1.2};
    auto m = WallBox(forcing);
    ASSERT_TRUE(ExtrapolateGhostPressure(*m));
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (int i = 2; i <= 6; ++i)
        for (int k = 2; k <= 6; ++k) {
            const FluidCell& c = cells(i, 3, k);
            EXPECT_NEAR(c.pressure, 5 + Dot(forcing, c.centre), 1e-12) << i << " " << k;
            EXPECT_NEAR(c.vorticity, 2.0, 1e-12);
        }
}

// Ghosts that start wrong are drawn to the wall condition, one pass a
// call; with the forcing of the other sign (its edge neighbours still
// hold the first field) they end more than a cell's a dy below it.
TEST(ExtrapolateGhostPressure, WrongGhostsApproachTheWallCondition) {
    const Vec3 forcing{0, -9.81, 0};
    auto m = WallBox(forcing);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    SetByIndex(*m, [](FluidCell& c, int i, int, int k) {
        if (c.cutCell[0] && i >= 2 && i <= 6 && k >= 2 && k <= 6) c.pressure = 0;  // the fitted ghosts
    });
    m->iterationNumber = 1;
    auto passes = [&] {
        for (int pass = 0; pass < 1000; ++pass) ASSERT_TRUE(ExtrapolateGhostPressure(*m));
    };
    passes();
    const FluidCell& c = cells(4, 3, 4);
    EXPECT_NEAR(c.pressure, 5 + Dot(forcing, c.centre), 1e-9);
    m->forcingAcceleration = {0, 9.81, 0};
    passes();
    EXPECT_LT(c.pressure, 5 + Dot(forcing, c.centre) - 9.81 * 0.12);
}

TEST(ExtrapolateGhostPressure, CellWithoutUsableNormalsKeepsItsValues) {
    auto m = WallBox({0, -9.81, 0});
    SetField(*m, [](FluidCell& c, const Vec3&) {
        c.surfaceNormal[0] = {0, 1e-19, 0};
        if (c.cutCell[0]) c.pressure = 7;
    });
    ASSERT_TRUE(ExtrapolateGhostPressure(*m));
    EXPECT_EQ(m->fluidGrid.view()(4, 3, 4).pressure, 7);
    EXPECT_EQ(m->fluidGrid.view()(4, 3, 4).vorticity, 2.0);
}

TEST(ExtrapolateGhostPressure, NonFiniteChangeFails) {
    auto m = WallBox({0, -9.81, 0});
    m->fluidGrid.view()(4, 4, 4).pressure = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(ExtrapolateGhostPressure(*m));
}

// A small still box: one sweep, then the velocity check.
TEST(StepPressure, VelocityCheckFailsBeyond1e21AndOnNaN) {
    struct Case {
        double velocity;
        bool passes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{1e21, true}, Case{-1e21, true}, Case{1.0000001e21, false}, Case{-1e22, false},
                          Case{nan, false}}) {
        auto m = MakeFluidBox({9, 9, 9}, {0.1, 0.1, 0.1});
        m->iterationNumber = 1;
        m->fluidGrid.view()(5, 2, 4).velocity[2] = c.velocity;
        EXPECT_EQ(StepPressure(*m), c.passes) << c.velocity;
    }
    auto m = MakeFluidBox({9, 9, 9}, {0.1, 0.1, 0.1});
    m->fluidGrid.view()(4, 4, 4).pressure = nan;
    EXPECT_FALSE(StepPressure(*m));
}

// p = x^2 + 3 y - z: central differences are exact for it; link cells keep
// their gradient.
TEST(StepPressure, StoresTheCentralPressureGradient) {
    auto m = MakeFluidBox({9, 9, 9}, {0.1, 0.2, 0.3});
    m->iterationNumber = 1;
    SetField(*m, [](FluidCell& c, const Vec3& x) { c.pressure = x[0] * x[0] + 3 * x[1] - x[2]; });
    m->fluidGrid.view()(2, 5, 5).cellKind = kCellPeriodic;
    m->pressureGradientGrid.view()(2, 5, 5) = {7, 7, 7};
    ASSERT_TRUE(StepPressure(*m));
    const GridView<FluidCell> cells = m->fluidGrid.view();
    const PressureGradient g = m->pressureGradientGrid.view()(3, 2, 5);
    EXPECT_NEAR(g[0], 2 * cells(3, 2, 5).centre[0], 1e-12);
    EXPECT_NEAR(g[1], 3, 1e-12);
    EXPECT_NEAR(g[2], -1, 1e-12);
    EXPECT_EQ(m->pressureGradientGrid.view()(2, 5, 5)[0], 7);
}

// Across the face to whole fluid of another row the gradient reads the
// face pressure over the cell's own density; the sweep reads it too.
TEST(StepPressure, OtherFluidNeighboursGiveTheFacePressure) {
    auto m = MakeFluidBox({9, 9, 9}, {0.1, 0.1, 0.1});
    m->iterationNumber = 1;
    GridView<FluidCell> cells = m->fluidGrid.view();
    const double density = m->materials[kAir].density;
    cells(5, 4, 4).materialRow = kAir + 1;
    cells(4, 4, 4).boundaryPressure = {2 * density, 0, 0};  // on the lower cell of the pair
    cells(5, 4, 4).pressure = 100;
    ASSERT_TRUE(StepPressure(*m));
    EXPECT_NEAR(m->pressureGradientGrid.view()(4, 4, 4)[0], (2 - cells(3, 4, 4).pressure) / 0.2, 1e-9);
}

// ---- the block-parallel sweep ----

struct SweepRun {
    std::vector<double> pressure;
    double last = 0, previous = 0;  // the last two sweeps' largest changes
};

SweepRun Sweep(int blocks) {
    const Manufactured p{16, 1e3};
    auto m = PoissonBox(p, 26);
    SweepRun run;
    for (int sweep = 0; sweep < 100000; ++sweep) {
        run.previous = run.last;
        run.last = PressureSweepParallel(*m, kAir, blocks);
        if (run.last <= 1e-4) break;
    }
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) run.pressure.push_back(cells.data[n].pressure);
    return run;
}

// The error left when the sweeps stop is at most the last change over one
// minus the contraction per sweep.
double ErrorBound(const SweepRun& run) {
    const double contraction = std::sqrt(run.last / run.previous);
    return std::sqrt(run.last) / (1 - contraction);
}

TEST(PressureSweepParallel, OneAndEightBlocksAgreeWithinTheStoppingBound) {
    const SweepRun one = Sweep(1), eight = Sweep(8);
    double largest = 0;
    for (size_t n = 0; n < one.pressure.size(); ++n)
        largest = std::max(largest, std::fabs(one.pressure[n] - eight.pressure[n]));
    EXPECT_GT(largest, 0);  // the block edges do read other values
    EXPECT_LE(largest, ErrorBound(one) + ErrorBound(eight));
}

TEST(PressureSweepParallel, EachBlockCountRepeatsBitForBit) {
    for (int blocks : {1, 3, 8}) {
        const SweepRun a = Sweep(blocks), b = Sweep(blocks);
        EXPECT_EQ(std::memcmp(a.pressure.data(), b.pressure.data(), a.pressure.size() * sizeof(double)), 0)
            << blocks;
    }
}

// With fewer than two planes a block, fewer blocks: three planes sweep as
// one block whatever is asked.
TEST(PressureSweepParallel, FewPlanesUseFewerBlocks) {
    const Manufactured p{8, 1e3};
    auto one = PoissonBox(p, 10), many = PoissonBox(p, 10);
    for (int sweep = 0; sweep < 5; ++sweep) {
        EXPECT_EQ(PressureSweepParallel(*one, kAir, 1), PressureSweepParallel(*many, kAir, 16));
    }
    const GridView<FluidCell> a = one->fluidGrid.view(), b = many->fluidGrid.view();
    for (size_t n = 0; n < a.size(); ++n) ASSERT_EQ(a.data[n].pressure, b.data[n].pressure);
}

}  // namespace
}  // namespace norvanta
