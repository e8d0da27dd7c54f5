// Whole incompressible steps in the frame advance's order on flows with
// known answers, at small sizes; bench_incompressible_cases runs the full
// ones.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "flow_support.h"

namespace norvanta {
namespace {

using namespace test_support;
using namespace flow_cases;

// A closed box of 8 cells a side for 200 steps (the bench: 16 and 1,000).
TEST(IncompressibleStep, HydrostaticRestInAClosedBox) {
    const RestResult r = RunHydrostaticRest(8, 200);
    ASSERT_TRUE(r.stepped);
    EXPECT_LT(r.speed, 0.01 * r.gt);
    EXPECT_LE(r.speed, r.speedAtHalf);
    EXPECT_LT(r.gradientError, 0.01);
}

TEST(IncompressibleStep, TaylorGreenVortexDecaysAtTheViscousRate) {
    const DecayResult r = RunTaylorGreen(32);
    ASSERT_TRUE(r.stepped);
    EXPECT_NEAR(r.ratio, 1.0, 0.02) << "after t = " << r.time;
}

// The Couette gaps are a dozen planes thick, too few to share; their
// thousands of steps run on one thread, and the thread count is restored.
struct OneThread {
    OneThread() { omp_set_num_threads(1); }
    ~OneThread() { omp_set_num_threads(omp_get_num_procs()); }
};

// Plane Couette flow between a moving and a resting wall, periodic along
// x and z: the linear profile is the exact discrete steady state. After ten
// e-foldings of the slowest transient about 3e-5 U of it is left.
TEST(IncompressibleStep, PlaneCouetteFlowReachesTheLinearProfile) {
    const OneThread one;
    const CouetteResult r = RunCouette(8, 0, 1.0 / 40);
    ASSERT_TRUE(r.stepped) << "failed at step " << r.steps;
    EXPECT_LT(r.change, 1e-6);
    EXPECT_LT(r.deviation, 2e-4);
}

// Circular Couette flow in the cylindrical option, R = 0.75 m and r2 = 2 r1
// = 1 m: u = A r + B / r within 1 % of U, 0.389 U at mid-gap; 8 cells
// across the gap (the bench: 16 and 32).
TEST(IncompressibleStep, CircularCouetteFlowMatchesTheExactProfile) {
    const OneThread one;
    const CouetteResult r = RunCouette(8, 0.75, 1.0 / 20);
    ASSERT_TRUE(r.stepped) << "failed at step " << r.steps;
    EXPECT_LT(r.change, 1e-6);
    EXPECT_LT(r.deviation, 0.01);
    EXPECT_NEAR(r.midGap, 0.3889, 0.01);
}

// Plane Poiseuille flow. The explicit solver reaches the exact discrete
// steady state; the implicit one is applied before the body acceleration
// enters at the step's end, a splitting whose steady error next to the
// walls grows with dt (1.9 % at this diffusion number, 0.8 % at half of
// it). The flow is linear in g, so its profile over u_max must not depend
// on the scale: at 1 mm/s the step's increments lie far below the implicit
// solver's fixed change threshold, which alone would stop it after one
// sweep (16 % off).
TEST(IncompressibleStep, PlanePoiseuilleFlowIsTheParabolaAtEveryVelocityScale) {
    const OneThread one;
    const struct {
        int solver;
        double speed;
        double tolerance;
    } cases[] = {{1, 1e-3, 1e-5}, {0, 1e-3, 0.025}, {0, 1.0, 0.025}};
    std::vector<double> implicitDeviations;
    for (const auto& c : cases) {
        const PoiseuilleResult r = RunPoiseuille(8, c.speed, c.solver);
        ASSERT_TRUE(r.stepped) << c.solver << " " << c.speed;
        EXPECT_LT(r.deviation, c.tolerance) << c.solver << " " << c.speed;
        if (c.solver == 0) implicitDeviations.push_back(r.deviation);
    }
    EXPECT_NEAR(implicitDeviations[0], implicitDeviations[1], 1e-3);
}

// The parallel passes of the predictor, the gradient and the correction
// give the same bits for 1 and 8 threads; three sweep planes keep the
// Poisson solve in one block for both.
TEST(IncompressibleStep, OneAndEightThreadsGiveIdenticalSteps) {
    std::vector<FluidCell> result[2];
    int run = 0;
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        auto m = ClosedBox(3, 0.05);
        m->solveTemperature = true;
        m->materials[kAir].thermalExpansion = 3e-3;
        m->iterationNumber = 50;
        SetTimeIncrement(*m, 1e-3);
        m->forcingAmplitude = {0.3, 0, -9.81};
        SetViscosity(*m, 1e-3);
        SetField(*m, [](FluidCell& c, const Vec3& x) {
            if (c.materialRow == 0) return;
            c.velocity = {std::sin(7 * x[1]), std::cos(5 * x[2]), x[0] * x[1]};
            c.temperature = 300 + 10 * std::sin(3 * x[0] + x[2]);
        });
        for (int step = 0; step < 3; ++step) ASSERT_TRUE(Step(*m));
        const GridView<FluidCell> cells = m->fluidGrid.view();
        result[run++].assign(cells.data, cells.data + cells.size());
    }
    omp_set_num_threads(omp_get_num_procs());
    ASSERT_EQ(result[0].size(), result[1].size());
    EXPECT_EQ(std::memcmp(result[0].data(), result[1].data(), result[0].size() * sizeof(FluidCell)), 0);
}

}  // namespace
}  // namespace norvanta
