// The laminar right-hand sides on boxes of uncut fluid.
#include "solver/incompressible/laminar_rhs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flow_support.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

using namespace test_support;

constexpr int kLayer = 1;

TEST(LaminarRhs, UniformVelocityHasNoConvectionAndNoDivergence) {
    auto m = MakeFluidBox({10, 11, 12}, {0.1, 0.2, 0.05});
    m->artificialFriction = 0.5;
    SetField(*m, [](FluidCell& c, const Vec3&) { c.velocity = {1.5, -2.0, 0.25}; });
    StepLaminarFlowParallel(kAir, kLayer, *m);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (int i = 3; i <= 6; ++i)
        for (int j = 3; j <= 7; ++j)
            for (int k = 3; k <= 8; ++k) {
                const FluidCell& c = cells(i, j, k);
                EXPECT_EQ(c.poissonRhs, 0.0);
                for (double r : c.momentumRhs) EXPECT_NEAR(r, 0.0, 1e-12);
                for (double g : c.velocityGradient) EXPECT_NEAR(g, 0.0, 1e-12);
            }
}

// A linear shear and stretch: exact gradients, the divergence over dt as
// the Poisson source, and momentum convection U . grad u.
TEST(LaminarRhs, LinearVelocityHasExactGradientsAndConvection) {
    auto m = MakeFluidBox({10, 11, 9}, {0.1, 0.05, 0.2});
    m->inverseTimeIncrement = 50;
    m->artificialFriction = 0.7;
    SetField(*m, [](FluidCell& c, const Vec3& x) {
        c.velocity = {2 * x[0] + 3 * x[1], -x[1], 0.5 + 4 * x[0]};
    });
    StepLaminarFlowParallel(kAir, kLayer, *m);
    const FluidCell& c = m->fluidGrid(5, 5, 4);
    const double expected[9] = {2, 3, 0, 0, -1, 0, 4, 0, 0};
    for (int n = 0; n < 9; ++n) EXPECT_NEAR(c.velocityGradient[n], expected[n], 1e-12) << n;
    EXPECT_NEAR(c.poissonRhs, (2 - 1) * 50.0, 1e-9);
    const Vec3& u = c.velocity;
    EXPECT_NEAR(c.momentumRhs[0], -(u[0] * 2 + u[1] * 3), 1e-9);
    EXPECT_NEAR(c.momentumRhs[1], u[1], 1e-9);
    EXPECT_NEAR(c.momentumRhs[2], -u[0] * 4, 1e-9);
}

// A linear temperature along x with every wide flag: -u times the slope,
// with no dissipation however large the friction.
TEST(LaminarRhs, LinearTemperatureIsCarriedWithoutDissipation) {
    auto m = MakeFluidBox({10, 10, 10}, {0.1, 0.1, 0.1});
    m->artificialFriction = 2.0;
    SetField(*m, [](FluidCell& c, const Vec3& x) {
        c.velocity = {-3.0, 0.5, 1.0};
        c.temperature = 300 + 12 * x[0];
    });
    StepLaminarFlowParallel(kAir, kLayer, *m);
    EXPECT_NEAR(m->fluidGrid(5, 4, 6).energyRhs, 3.0 * 12, 1e-9);
}

// A temperature mode sin(k x_a) carried by a uniform velocity along each
// axis: -energyRhs is the operator's symbol, with fourth-order central
// convection and the fourth-difference damping.
TEST(LaminarRhs, ConvectedSineTemperatureMatchesTheSymbolOnEachAxis) {
    const double k = 5.0, friction = 0.6;
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 spacing{0.1, 0.1, 0.1};
        spacing[size_t(axis)] = 0.04;
        const double h = spacing[size_t(axis)];
        auto m = MakeFluidBox({12, 12, 12}, spacing, {0.3, -0.2, 0.1});
        m->artificialFriction = friction;
        Vec3 velocity{};
        velocity[size_t(axis)] = -1.7;
        SetField(*m, [&](FluidCell& c, const Vec3& x) {
            c.velocity = velocity;
            c.temperature = std::sin(k * x[size_t(axis)]);
        });
        StepLaminarFlowParallel(kAir, kLayer, *m);
        const double u = velocity[size_t(axis)];
        const double damping = 4 * friction * std::fabs(u) * std::pow(std::sin(k * h / 2), 4) / h;
        const double phase = u * (8 * std::sin(k * h) - std::sin(2 * k * h)) / (6 * h);
        const GridView<FluidCell> cells = m->fluidGrid.view();
        for (int n = 3; n <= 8; ++n) {
            const FluidCell& c = Along(cells, 5, 5, 5, axis, n - 5);
            const double x = c.centre[size_t(axis)];
            EXPECT_NEAR(-c.energyRhs, damping * std::sin(k * x) + phase * std::cos(k * x), 1e-9)
                << axis << " " << n;
        }
    }
}

// A neighbour of another material is replaced by the linear extrapolation
// through the cell; with both neighbours of another material the axis sees
// no temperature difference at all.
TEST(LaminarRhs, TemperatureMirrorsAcrossOtherMaterials) {
    auto m = MakeFluidBox({10, 10, 10}, {0.1, 0.1, 0.1});
    m->artificialFriction = 0.8;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    SetField(*m, [](FluidCell& c, const Vec3& x) {
        c.velocity = {2.0, 0, 0};
        c.temperature = 300 + 40 * x[0] * x[0];
        c.wideStencil[0] = 0;
    });
    cells(5, 5, 5).materialRow = 0;  // plus side of (4, 5, 5)
    cells(3, 6, 5).materialRow = 0;  // both sides of (4, 6, 5)
    cells(5, 6, 5).materialRow = 0;
    StepLaminarFlowParallel(kAir, kLayer, *m);
    const double oneSided = (cells(4, 5, 5).temperature - cells(3, 5, 5).temperature) / 0.1;
    EXPECT_NEAR(cells(4, 5, 5).energyRhs, -2.0 * oneSided, 1e-9);
    EXPECT_EQ(cells(4, 6, 5).energyRhs, 0.0);
}

TEST(LaminarRhs, CellsOutsideTheInteriorOrOfAnotherKindKeepTheirValues) {
    auto m = MakeFluidBox({10, 10, 10}, {0.1, 0.1, 0.1});
    SetField(*m, [](FluidCell& c, const Vec3& x) {
        c.velocity = {x[1], x[2] * x[0], 1.0};
        c.temperature = x[0];
        c.energyRhs = 7.0;
        c.poissonRhs = 7.0;
    });
    const GridView<FluidCell> cells = m->fluidGrid.view();
    cells(4, 4, 4).cellKind = kCellInflow;
    StepLaminarFlowParallel(kAir, kLayer, *m);
    for (const FluidCell* c : {&cells(2, 4, 4), &cells(6, 4, 7), &cells(4, 4, 4)}) {
        EXPECT_EQ(c->energyRhs, 7.0);
        EXPECT_EQ(c->poissonRhs, 7.0);
    }
    EXPECT_NE(cells(4, 4, 3).energyRhs, 7.0);
    EXPECT_NE(cells(6, 6, 6).poissonRhs, 7.0);
}

}  // namespace
}  // namespace norvanta
