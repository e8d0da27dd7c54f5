// Both diffusion solvers on discrete sine modes of boxes of uncut fluid,
// whose boundary cells hold 0: the modes are eigenvectors of the operator,
// so every step scales them by an exactly known factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "flow_support.h"
#include "solver/diffusion/diffuse_explicit.h"
#include "solver/diffusion/diffuse_implicit_sor.h"
#include "solver/diffusion/diffusion_terms.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

using namespace test_support;

constexpr Vec3 kSpacing{0.1, 0.08, 0.125};
constexpr CellCounts kCounts{13, 11, 12};
constexpr double kViscosity = 0.004, kDiffusivity = 0.003;

std::unique_ptr<Model> ModeBox(const SineMode& mode, double amplitude, double dt) {
    auto m = MakeFluidBox(kCounts, kSpacing);
    m->timeIncrement = dt;
    m->iterationNumber = 100000;
    m->materials[kAir].thermalDiffusivity = kDiffusivity;
    SetByIndex(*m, [&](FluidCell& c, int i, int j, int k) {
        const double phi = amplitude * mode(i, j, k);
        c.velocity = {phi, -2 * phi, 0.5 * phi};
        c.temperature = 3 * phi;
        c.effectiveViscosity = kViscosity;
    });
    return m;
}

// The largest deviation over the updated cells of field / expected from 1.
template <class Field>
double LargestRelativeError(const Model& m, const SineMode& mode, double amplitude, double factor,
                            Field field) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    double largest = 0;
    for (int i = 2; i <= cells.nx - 3; ++i)
        for (int j = 2; j <= cells.ny - 3; ++j)
            for (int k = 2; k <= cells.nz - 3; ++k) {
                const double expected = amplitude * mode(i, j, k) * factor;
                if (std::fabs(expected) < 1e-3 * std::fabs(amplitude)) continue;
                largest = std::max(largest, std::fabs(field(cells(i, j, k)) / expected - 1));
            }
    return largest;
}

constexpr std::array<int, 3> kModes[] = {{1, 1, 1}, {2, 1, 3}, {4, 3, 2}};

TEST(DiffuseExplicit, OneStepDecaysVelocityModesExactly) {
    for (const auto& waves : kModes) {
        const SineMode mode{waves, kCounts, kSpacing};
        const double dt = 0.2;
        auto m = ModeBox(mode, 1.0, dt);
        DiffuseExplicit(*m, kAir);
        const double factor = 1 - kViscosity * dt * mode.Rate();
        EXPECT_LT(
            LargestRelativeError(*m, mode, 1.0, factor, [](const FluidCell& c) { return c.velocity[0]; }),
            1e-12);
        EXPECT_LT(
            LargestRelativeError(*m, mode, -2.0, factor, [](const FluidCell& c) { return c.velocity[1]; }),
            1e-12);
    }
}

// The in-place temperature update sees the new values of the cells before
// it; its one-step error against the mode's exact decay falls as dt^2.
TEST(DiffuseExplicit, InPlaceTemperatureConvergesToTheAnalyticDecay) {
    const SineMode mode{{1, 2, 1}, kCounts, kSpacing};
    double previous = 0;
    for (double dt : {0.08, 0.04, 0.02, 0.01}) {
        auto m = ModeBox(mode, 1.0, dt);
        DiffuseExplicit(*m, kAir);
        const double exact = std::exp(-kDiffusivity * dt * mode.Rate());
        const double error =
            LargestRelativeError(*m, mode, 3.0, exact, [](const FluidCell& c) { return c.temperature; });
        if (previous > 0) {
            EXPECT_GT(previous / error, 3.6) << dt;
            EXPECT_LT(previous / error, 4.4) << dt;
        }
        previous = error;
    }
}

TEST(DiffuseImplicitSor, ConvergesToTheBackwardEulerDecayOfVelocityAndTemperature) {
    for (const auto& waves : kModes) {
        const SineMode mode{waves, kCounts, kSpacing};
        const double dt = 1.5, amplitude = 1e12;
        auto m = ModeBox(mode, amplitude, dt);
        EXPECT_LE(DiffuseImplicitSor(*m, kAir), 1e-4);
        const double velocityFactor = 1 / (1 + kViscosity * dt * mode.Rate());
        const double temperatureFactor = 1 / (1 + kDiffusivity * dt * mode.Rate());
        EXPECT_LT(LargestRelativeError(*m, mode, amplitude, velocityFactor,
                                       [](const FluidCell& c) { return c.velocity[0]; }),
                  1e-10);
        EXPECT_LT(LargestRelativeError(*m, mode, 0.5 * amplitude, velocityFactor,
                                       [](const FluidCell& c) { return c.velocity[2]; }),
                  1e-10);
        EXPECT_LT(LargestRelativeError(*m, mode, 3 * amplitude, temperatureFactor,
                                       [](const FluidCell& c) { return c.temperature; }),
                  1e-10);
    }
}

// One sweep: the first cell in sweep order sees only start values, so it
// ends at 1.1 times the Jacobi estimate minus 0.1 times its old value.
TEST(DiffuseImplicitSor, OneIterationIsOneOverRelaxedSweep) {
    const SineMode mode{{1, 1, 1}, kCounts, kSpacing};
    const double dt = 0.7;
    auto m = ModeBox(mode, 1.0, dt);
    m->iterationNumber = 1;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    const double old = cells(2, 2, 2).velocity[0];
    double numerator = old, denominator = 1;
    for (int a = 0; a < 3; ++a) {
        const double h = kSpacing[size_t(a)], c = 2 * dt * kViscosity / (h * h);
        numerator +=
            (Along(cells, 2, 2, 2, a, 1).velocity[0] + Along(cells, 2, 2, 2, a, -1).velocity[0]) * c / 2;
        denominator += c;
    }
    const double second = cells(3, 2, 2).velocity[0];
    DiffuseImplicitSor(*m, kAir);
    EXPECT_NEAR(cells(2, 2, 2).velocity[0], 1.1 * numerator / denominator - 0.1 * old, 1e-15);
    EXPECT_NE(cells(3, 2, 2).velocity[0], second);
    auto twice = ModeBox(mode, 1.0, dt);
    twice->iterationNumber = 2;
    DiffuseImplicitSor(*twice, kAir);
    EXPECT_NE(twice->fluidGrid.view()(2, 2, 2).velocity[0], cells(2, 2, 2).velocity[0]);
}

TEST(DiffuseImplicitSor, CountsTheSweepsItRuns) {
    const SineMode mode{{1, 1, 1}, kCounts, kSpacing};
    auto m = ModeBox(mode, 1e12, 1.5);
    m->iterationNumber = 5;
    DiffuseImplicitSor(*m, kAir);
    EXPECT_EQ(m->stepWork.diffusionSweeps, 5);
    auto still = ModeBox(mode, 0, 1.5);
    DiffuseImplicitSor(*still, kAir);
    EXPECT_EQ(still->stepWork.diffusionSweeps, 1);
}

TEST(DiffuseImplicitSor, NonFiniteChangeIsNeverConverged) {
    const SineMode mode{{1, 1, 1}, kCounts, kSpacing};
    auto m = ModeBox(mode, 1.0, 0.5);
    m->iterationNumber = 3;
    m->fluidGrid.view()(5, 5, 5).velocity[1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(DiffuseImplicitSor(*m, kAir), std::numeric_limits<double>::infinity());
}

// Region 2 (another material row) holds the cells i >= 6 at 400 + i, the
// Environment's cells are at 300.
std::unique_ptr<Model> IslandBox(bool insulate, bool stable) {
    const SineMode mode{{1, 1, 1}, kCounts, kSpacing};
    auto m = ModeBox(mode, 0.0, 0.5);
    AddDefaultRegions(*m, 3);
    Region(*m, 1)->materialRow = kAir;
    RegionRecord& island = *Region(*m, 2);
    island.materialRow = kAir + 1;
    island.insulate = insulate;
    island.stable = stable;
    SetByIndex(*m, [](FluidCell& c, int i, int, int) {
        if (i >= 6) c.regionId = 2;
        c.temperature = i >= 6 ? 400.0 + i : 300.0;
    });
    return m;
}

void Diffuse(Model& m, bool implicit) {
    if (implicit) {
        DiffuseImplicitSor(m, kAir);
    } else {
        DiffuseExplicit(m, kAir);
    }
}

// The island's edge cell sees its own temperature across the insulated
// face, so only the island's own gradient warms it; the Environment's cell
// on the other side still takes heat from it.
TEST(Diffusion, InsulatedRegionTakesNoHeatAcrossItsBoundary) {
    for (bool implicit : {false, true}) {
        auto m = IslandBox(true, false);
        Diffuse(*m, implicit);
        const GridView<FluidCell> cells = m->fluidGrid.view();
        EXPECT_GT(cells(6, 5, 5).temperature, 406.0) << implicit;
        EXPECT_GT(cells(5, 5, 5).temperature, 300.0) << implicit;
    }
}

TEST(Diffusion, OnlyTheImplicitSolverHoldsAStableRegion) {
    for (bool implicit : {false, true}) {
        auto m = IslandBox(false, true);
        Diffuse(*m, implicit);
        const double edge = m->fluidGrid.view()(6, 5, 5).temperature;
        if (implicit) {
            EXPECT_EQ(edge, 406.0);
        } else {
            EXPECT_LT(edge, 406.0);
        }
    }
}

// A body cell at the fluid's uniform temperature, whose complement
// distances are shorter than its cut spacing: neither solver may make or
// take heat there.
TEST(Diffusion, UniformTemperatureStaysInABodyCell) {
    for (bool implicit : {false, true}) {
        const SineMode mode{{1, 1, 1}, kCounts, kSpacing};
        auto m = ModeBox(mode, 0.0, 0.5);
        SetByIndex(*m, [](FluidCell& c, int, int, int) {
            c.temperature = 300;
            std::fill(std::begin(c.complementDistance), std::end(c.complementDistance), 0.03);
        });
        m->fluidGrid.view()(5, 5, 5).fluidFraction = 0.5;
        Diffuse(*m, implicit);
        EXPECT_NEAR(m->fluidGrid.view()(5, 5, 5).temperature, 300, 1e-9) << implicit;
    }
}

TEST(Diffusion, LargeEddySimulationLeavesKAndEpsilonUndiffused) {
    const SineMode mode{{2, 1, 1}, kCounts, kSpacing};
    for (bool implicit : {false, true})
        for (bool les : {false, true}) {
            auto m = ModeBox(mode, 1.0, 0.5);
            m->turbulenceModel = 1;
            m->largeEddySimulation = les;
            SetByIndex(*m, [&](FluidCell& c, int i, int j, int k) {
                c.turbulentEnergy = 1 + mode(i, j, k);
                c.dissipationRate = 2 + mode(i, j, k);
            });
            Diffuse(*m, implicit);
            const FluidCell& c = m->fluidGrid.view()(4, 4, 4);
            EXPECT_EQ(c.turbulentEnergy == 1 + mode(4, 4, 4), les) << implicit;
            EXPECT_EQ(c.dissipationRate == 2 + mode(4, 4, 4), les) << implicit;
        }
}

// With the plasma option the implicit step diffuses the field grid's
// electron and ion densities with their own diffusivities.
TEST(DiffuseImplicitSor, ChargeDensitiesDecayByTheBackwardEulerFactor) {
    const SineMode mode{{1, 2, 1}, kCounts, kSpacing};
    const double dt = 2.0, amplitude = 1e12, electron = 0.006, ion = 0.001;
    auto m = ModeBox(mode, 0.0, dt);
    m->plasma = true;
    ASSERT_TRUE(AllocFieldGrid(*m));
    const GridView<FieldCell> field = m->fieldGrid.view();
    for (int i = 0; i < field.nx; ++i)
        for (int j = 0; j < field.ny; ++j)
            for (int k = 0; k < field.nz; ++k) {
                FieldCell& f = field(i, j, k);
                f.electronDensity = f.electronDensityOld = amplitude * mode(i, j, k);
                f.ionDensity = f.ionDensityOld = 2 * amplitude * mode(i, j, k);
                f.electronDiffusion = electron;
                f.ionDiffusion = ion;
            }
    EXPECT_LE(DiffuseImplicitSor(*m, kAir), 1e-4);
    const double electronFactor = 1 / (1 + electron * dt * mode.Rate());
    const double ionFactor = 1 / (1 + ion * dt * mode.Rate());
    double largest = 0;
    for (int i = 2; i <= field.nx - 3; ++i)
        for (int j = 2; j <= field.ny - 3; ++j)
            for (int k = 2; k <= field.nz - 3; ++k) {
                const double phi = amplitude * mode(i, j, k);
                if (std::fabs(phi) < 1e-3 * amplitude) continue;
                largest =
                    std::max({largest, std::fabs(field(i, j, k).electronDensity / (phi * electronFactor) - 1),
                              std::fabs(field(i, j, k).ionDensity / (2 * phi * ionFactor) - 1)});
            }
    EXPECT_LT(largest, 1e-10);
}

// The variable-viscosity terms carry no viscosity of their own: a cell of
// zero viscosity whose plus neighbour along x has nu_1 gains
// dt (nu_1 / span) du/dx in velocity and (dt / sigma) (d phi / dx) (nu_1 / span)
// in k and epsilon, and its own sweeps then change nothing.
TEST(DiffuseImplicitSor, ViscosityGradientTermsOfTheKEpsilonModel) {
    const SineMode mode{{1, 1, 1}, kCounts, kSpacing};
    const double dt = 0.3, nu1 = 0.02, span = 2 * kSpacing[0];
    auto m = ModeBox(mode, 0.0, dt);
    m->turbulenceModel = 1;
    SetByIndex(*m, [](FluidCell& c, int i, int, int) {
        c.effectiveViscosity = 0;
        c.velocity = {1.0, 2.0, 3.0};
        c.turbulentEnergy = 0.5 + 0.1 * i;
        c.dissipationRate = 2.0 - 0.3 * i;
    });
    const GridView<FluidCell> cells = m->fluidGrid.view();
    FluidCell& c = cells(5, 5, 5);
    cells(6, 5, 5).effectiveViscosity = nu1;
    const double gradient[9] = {0.7, 1, 1, -0.4, 1, 1, 2.5, 1, 1};
    std::copy(std::begin(gradient), std::end(gradient), c.velocityGradient);
    DiffuseImplicitSor(*m, kAir);
    const double dnu = nu1 / span;
    EXPECT_NEAR(c.velocity[0], 1.0 + dt * dnu * 0.7, 1e-14);
    EXPECT_NEAR(c.velocity[1], 2.0 - dt * dnu * 0.4, 1e-14);
    EXPECT_NEAR(c.velocity[2], 3.0 + dt * dnu * 2.5, 1e-14);
    EXPECT_NEAR(c.turbulentEnergy, 1.0 + dt / m->sigmaK * (0.2 / span) * dnu, 1e-14);
    EXPECT_NEAR(c.dissipationRate, 0.5 + dt / m->sigmaEpsilon * (-0.6 / span) * dnu, 1e-14);
}

// The diffusivity table: the material's in laminar runs; with k-epsilon the
// material's plus the eddy viscosity away from walls, storing the wall heat
// transfer with the explicit solver's (V m)^(1/3) or the implicit one's
// V^(1/3); next to a wall the stored transfer times the wall distance over
// rho cp.
TEST(Diffusion, ThermalDiffusivityAndWallHeatTransfer) {
    const struct {
        const char* name;
        int turbulence;
        bool nearWall;
        double density;
        WallLength length;
        double alpha, transfer;
    } cases[] = {
        {"laminar", 0, false, 1.2, WallLength::Cell, 0.003, 7.0},
        {"away from walls, explicit", 1, false, 1.2, WallLength::CellAndMetric, 0.005,
         0.005 * 1.2 * 1000 / 0.2},
        {"away from walls, implicit", 1, false, 1.2, WallLength::Cell, 0.005, 0.005 * 1.2 * 1000 / 0.1},
        {"near a wall", 1, true, 1.2, WallLength::Cell, 7.0 * 0.03 / (1000 * 1.2), 7.0},
        {"near a wall without heat capacity", 1, true, 0.0, WallLength::Cell, 0.003, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = MakeFluidBox({6, 6, 6}, {0.1, 0.1, 0.1});
        m->materials[kAir].thermalDiffusivity = 0.003;
        m->cellVolume = 1e-3;
        m->turbulenceModel = c.turbulence;
        Region(*m, 1)->cp = 1000;
        FluidCell& cell = m->fluidGrid(2, 2, 2);
        cell.radialMetric = 8;
        cell.eddyViscosity = 0.002;
        cell.nearWall = c.nearWall;
        cell.wallDistance = 0.03;
        cell.wallHeatTransfer = 7.0;
        cell.density = c.density;
        EXPECT_NEAR(ThermalDiffusivity(*m, cell, c.length), c.alpha, 1e-15);
        EXPECT_NEAR(cell.wallHeatTransfer, c.transfer, 1e-12);
    }
}

}  // namespace
}  // namespace norvanta
