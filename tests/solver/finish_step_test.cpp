// The end of the incompressible step: velocity correction, clamps, heat
// exchange with a temperature-controlled region and the k-epsilon wall
// correction.
#include <gtest/gtest.h>

#include <cmath>

#include "flow_support.h"
#include "solver/incompressible/finish_step.h"

namespace norvanta {
namespace {

using namespace test_support;

std::unique_ptr<Model> Box() {
    auto m = MakeFluidBox({9, 9, 9}, {0.1, 0.1, 0.1});
    m->timeIncrement = 0.01;
    m->hasTemperature = false;
    return m;
}

TEST(FinishIncompressibleStep, CorrectsVelocityClampsAndAdvancesTime) {
    auto m = Box();
    m->time = 2.0;
    GridView<FluidCell> cells = m->fluidGrid.view();
    SetField(*m, [](FluidCell& c, const Vec3&) {
        c.velocity = {1, 2, 3};
        c.bodyAcceleration = {0, 0, -9.81};
    });
    m->pressureGradientGrid.view()(4, 4, 4) = {1, 0, -9.81};
    cells(4, 4, 5).materialRow = 0;
    cells(4, 4, 5).bodyAcceleration = {5, 5, 5};
    cells(4, 5, 4).temperature = -3;
    cells(4, 5, 4).density = -1;
    FinishIncompressibleStep(*m);
    EXPECT_DOUBLE_EQ(m->time, 2.01);
    EXPECT_EQ(cells(4, 4, 4).velocity, (Vec3{1 - 0.01, 2, 3}));
    EXPECT_EQ(cells(5, 4, 4).velocity, (Vec3{1, 2, 3 - 0.0981}));
    EXPECT_EQ(cells(4, 4, 5).velocity, (Vec3{1, 2, 3}));
    EXPECT_EQ(cells(4, 5, 4).temperature, 0);
    EXPECT_EQ(cells(4, 5, 4).density, 0);
}

TEST(FinishIncompressibleStep, TimeAdvancesWithoutAGrid) {
    Model m;
    m.timeIncrement = 0.5;
    FinishIncompressibleStep(m);
    EXPECT_EQ(m.time, 0.5);
}

// Region 2 holds the cells i <= 3 at 350 K; the fluid cell beyond it is a
// near-wall cell at 300 K; conduction alone: q = -rho cp alpha dT / d.
TEST(FinishIncompressibleStep, HeatExchangeWithATemperatureControlledRegion) {
    for (bool stable : {false, true}) {
        auto m = Box();
        m->hasTemperature = true;
        AddDefaultRegions(*m, 3);
        Region(*m, 1)->materialRow = kAir;
        RegionRecord& body = *Region(*m, 2);
        body.temperatureControl = 1;
        body.stable = stable;
        body.density = 2000;
        body.cp = 800;
        const MaterialRecord& air = m->materials[kAir];
        GridView<FluidCell> cells = m->fluidGrid.view();
        SetByIndex(*m, [](FluidCell& c, int i, int, int) {
            c.temperature = i <= 3 ? 350 : 300;
            if (i <= 3) c.regionId = 2;
            c.nearWall = i == 4;
        });
        const double d = cells(3, 4, 4).cutDistance[air.layer][kSlotXPlus];
        FinishIncompressibleStep(*m);
        const double q = air.density * air.cp * air.thermalDiffusivity * 50 / d;
        EXPECT_NEAR(body.heatFlux, q, 1e-9 * q);
        const double change = q * m->timeIncrement / (0.1 * 2000 * 800);
        EXPECT_NEAR(cells(3, 4, 4).temperature, stable ? 350 : 350 - change, 1e-9);
        EXPECT_EQ(cells(2, 4, 4).temperature, 350);  // no near-wall neighbour
        EXPECT_GT(body.meanTemperature, 349.9);
        EXPECT_LE(body.meanTemperature, 350.0);
    }
}

// A near-wall cell over a still wall (j = 3 obstacle): its velocity turns
// tangential and keeps its speed; y+ of exactly 5 is left alone; a purely
// normal velocity loses its normal part and nothing more.
TEST(FinishIncompressibleStep, KEpsilonWallCorrection) {
    struct Case {
        Vec3 velocity;
        double yPlus;
        Vec3 expected;
    };
    const double s = std::sqrt(2.0);
    for (const Case& c : {Case{{1, 1, 0}, 6.0, {s, 0, 0}}, Case{{1, 1, 0}, 5.0, {1, 1, 0}},
                          Case{{0, 2, 0}, 6.0, {0, 0, 0}}}) {
        auto m = Box();
        m->turbulenceModel = 1;
        GridView<FluidCell> cells = m->fluidGrid.view();
        SetByIndex(*m, [](FluidCell& cell, int, int j, int) {
            if (j == 3) cell.materialRow = 0;
            cell.hitNormal = {0, 1, 0};
        });
        FluidCell& cell = cells(4, 4, 4);
        cell.velocity = c.velocity;
        cell.yPlus = c.yPlus;
        cell.nearWall = 1;
        FinishIncompressibleStep(*m);
        for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(cell.velocity[a], c.expected[a], 1e-12) << c.yPlus << a;
    }
}

}  // namespace
}  // namespace norvanta
