// The cylindrical option: x is the arc R theta, y the radius minus R and z
// the axis. The metric is applied to the x spacings once, the diffusion
// operator is the scalar Laplacian in these coordinates and the Poisson
// source is the divergence over dt minus the trace of the squared velocity
// gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "flow_support.h"
#include "model/reset.h"
#include "solver/diffusion/diffuse_explicit.h"
#include "solver/diffusion/diffuse_implicit_sor.h"
#include "solver/flow_conditions/initial_conditions.h"
#include "solver/geometry/voxelise.h"
#include "solver/incompressible/cylindrical_terms.h"
#include "solver/incompressible/laminar_rhs.h"

namespace norvanta {
namespace {

using namespace test_support;

constexpr double kRadius = 0.5;

// Uncut fluid with r = R + y from 0.6 outwards, its metric applied by the
// initial conditions.
std::unique_ptr<Model> CylindricalBox(int n, double h) {
    auto m = MakeFluidBox({n, n, n}, {h, h, h}, {-0.2, 0.1, 0.0});
    m->cylindrical = true;
    m->cylinderRadius = kRadius;
    InitializeCellsFromMaterials(*m);
    return m;
}

double Radius(const FluidCell& c) { return kRadius + c.centre[1]; }

// The change one explicit step makes to u = A phi(r), over A dt nu: the
// discrete Laplacian of phi.
template <class Phi>
double ExplicitLaplacian(Model& m, Phi phi, int i, int j, int k) {
    const double dt = 0.01, nu = 0.1;
    m.timeIncrement = dt;
    SetField(m, [&](FluidCell& c, const Vec3&) {
        c.velocity = {phi(Radius(c)), 0, 0};
        c.effectiveViscosity = nu;
    });
    const double before = m.fluidGrid(i, j, k).velocity[0];
    DiffuseExplicit(m, kAir);
    return (m.fluidGrid(i, j, k).velocity[0] - before) / (dt * nu);
}

// The fixed point of the implicit step started from A (phi - dt nu L) with
// the boundary cells at A phi; returns the largest deviation from A phi
// relative to A, over the cells of the plane j (every plane for j < 0),
// which vanishes when L is the discrete Laplacian of phi.
template <class Phi>
double ImplicitDeviation(Model& m, Phi phi, double laplacian, double dt, int plane = -1) {
    const double nu = 0.1, amplitude = 1e12;
    m.timeIncrement = dt;
    m.iterationNumber = 100000;
    const GridView<FluidCell> cells = m.fluidGrid.view();
    auto updated = [&](int i, int j, int k) {
        return i >= 2 && j >= 2 && k >= 2 && i <= cells.nx - 3 && j <= cells.ny - 3 && k <= cells.nz - 3;
    };
    SetByIndex(m, [&](FluidCell& c, int i, int j, int k) {
        c.velocity = {amplitude * (phi(Radius(c)) - (updated(i, j, k) ? dt * nu * laplacian : 0)), 0, 0};
        c.effectiveViscosity = nu;
    });
    EXPECT_LE(DiffuseImplicitSor(m, kAir), 1e-4);
    double largest = 0;
    SetByIndex(m, [&](FluidCell& c, int, int j, int) {
        if (plane >= 0 && j != plane) return;
        largest = std::max(largest, std::fabs(c.velocity[0] / amplitude - phi(Radius(c))));
    });
    return largest;
}

TEST(Cylindrical, DiffusionOfRSquaredIsExactlyFour) {
    auto square = [](double r) { return r * r; };
    auto m = CylindricalBox(12, 0.05);
    for (int j : {2, 5, 9}) EXPECT_NEAR(ExplicitLaplacian(*m, square, 5, j, 6), 4.0, 1e-10) << j;
    auto implicit = CylindricalBox(12, 0.05);
    EXPECT_LT(ImplicitDeviation(*implicit, square, 4.0, 0.02), 1e-11);
}

// 3 + ln r is harmonic; the discrete operator leaves a second-order residue.
TEST(Cylindrical, DiffusionOfLogRVanishesAtSecondOrder) {
    auto logarithm = [](double r) { return 3 + std::log(r); };
    double explicitResidue[2], implicitResidue[2];
    for (int level = 0; level < 2; ++level) {
        const double h = 0.04 / (1 << level);
        const int n = 7 + 8 * (1 << level);
        auto m = CylindricalBox(n, h);
        // the same radius r = 0.6 + 0.16 on both grids
        explicitResidue[level] = std::fabs(ExplicitLaplacian(*m, logarithm, n / 2, 4 << level, n / 2));
        auto implicit = CylindricalBox(n, h);
        implicitResidue[level] = ImplicitDeviation(*implicit, logarithm, 0.0, 2e-5, 4 << level);
    }
    EXPECT_NEAR(explicitResidue[0] / explicitResidue[1], 4.0, 0.3);
    EXPECT_NEAR(implicitResidue[0] / implicitResidue[1], 4.0, 0.4);
    EXPECT_LT(explicitResidue[1], 1e-2);
}

// The largest |Poisson source| over the processed cells for a velocity
// field of the centre.
template <class Velocity>
double LargestPoissonSource(Model& m, Velocity velocity, double reference) {
    m.inverseTimeIncrement = 1;
    SetField(m, [&](FluidCell& c, const Vec3& x) { c.velocity = velocity(x); });
    StepLaminarFlowParallel(kAir, 1, m);
    const GridView<FluidCell> cells = m.fluidGrid.view();
    double largest = 0;
    for (int i = 3; i <= cells.nx - 4; ++i)
        for (int j = 3; j <= cells.ny - 4; ++j)
            for (int k = 3; k <= cells.nz - 4; ++k)
                largest = std::max(largest, std::fabs(cells(i, j, k).poissonRhs - reference));
    return largest;
}

// A uniform velocity U along y at theta = 0, in cylindrical components:
// u = -U sin theta, v = U cos theta. It has no divergence and no strain.
TEST(Cylindrical, UniformVelocityHasNoPoissonSource) {
    const double speed = 3.0;
    auto uniform = [&](const Vec3& x) {
        const double theta = x[0] / kRadius;
        return Vec3{-speed * std::sin(theta), speed * std::cos(theta), 0};
    };
    double residue[2];
    for (int level = 0; level < 2; ++level) {
        auto m = CylindricalBox(7 + 8 * (1 << level), 0.04 / (1 << level));
        residue[level] = LargestPoissonSource(*m, uniform, 0.0);
    }
    // against the scale U^2 / r^2 of each term
    EXPECT_LT(residue[1], 1e-3 * speed * speed / (0.6 * 0.6));
    EXPECT_NEAR(residue[0] / residue[1], 4.0, 0.5);
}

TEST(Cylindrical, RigidRotationHasTheSourceTwiceOmegaSquared) {
    const double omega = 2.5;
    auto rotation = [&](const Vec3& x) { return Vec3{omega * (kRadius + x[1]), 0, 0}; };
    auto m = CylindricalBox(12, 0.05);
    EXPECT_LT(LargestPoissonSource(*m, rotation, 2 * omega * omega), 1e-9 * omega * omega);
}

// R = 0.1 m; the cells at y = 0.05 m have the metric 1.5. A box body cuts
// x spans on either side of it.
std::unique_ptr<Model> VoxelisedBox(bool cylindrical) {
    auto m = MakeLatticeModel({15, 15, 15}, {0.05, 0.05, 0.05}, {-0.35, -0.05, -0.35});
    m->cylindrical = cylindrical;
    m->cylinderRadius = 0.1;
    AppendBox(MeshOf(*m).facets, {-0.12, 0.13, -0.12}, {0.12, 0.37, 0.12}, false);
    Voxelise(*m, 0, 0);
    return m;
}

// Every x slot of the three layers and both x complement distances hold the
// metric times the slots of the same grid without the option.
void ExpectMetricTimesGridDistances(const Model& cylindrical, const Model& flat) {
    const GridView<FluidCell> a = cylindrical.fluidGrid.view(), b = flat.fluidGrid.view();
    int wrong = 0, cut = 0;
    for (int i = 0; i < a.nx - 1; ++i)
        for (int j = 0; j < a.ny - 1; ++j)
            for (int k = 0; k < a.nz - 1; ++k) {
                const FluidCell &c = a(i, j, k), &f = b(i, j, k);
                const double metric = (0.1 + c.centre[1]) / 0.1;
                bool ok = c.radialMetric == metric;
                for (int slot : {kSlotXMinus, kSlotXPlus}) {
                    for (int layer = 0; layer < kLayers; ++layer)
                        ok = ok && c.cutDistance[layer][slot] == metric * f.cutDistance[layer][slot];
                    ok = ok && c.complementDistance[slot] == metric * f.complementDistance[slot];
                    cut += c.faceCrossed[0][slot];
                }
                if (!ok && wrong++ < 3) ADD_FAILURE() << "cell (" << i << ", " << j << ", " << k << ")";
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(cut, 20);
}

TEST(Cylindrical, XSlotsHoldTheMetricOnceOnFreshAndReinitialisedGrids) {
    auto flat = VoxelisedBox(false);
    auto m = VoxelisedBox(true);
    InitializeCellsFromMaterials(*m);
    const FluidCell& c = m->fluidGrid(3, 2, 4);
    ASSERT_DOUBLE_EQ(c.centre[1], 0.05);
    EXPECT_DOUBLE_EQ(c.radialMetric, 1.5);
    EXPECT_DOUBLE_EQ(c.cutDistance[0][kSlotXPlus], 1.5 * 0.05);
    ExpectMetricTimesGridDistances(*m, *flat);

    // A new run on the same grid: the lattice resets, the bodies are cast
    // again and the initial conditions run again.
    ASSERT_TRUE(InitializeLattice(*m));
    ClearLayerCutData(*m, 0);
    Voxelise(*m, 0, 0);
    InitializeCellsFromMaterials(*m);
    ExpectMetricTimesGridDistances(*m, *flat);
}

TEST(Cylindrical, XSlotsHoldTheMetricAfterAMovingBodyIsCastAgain) {
    auto flat = VoxelisedBox(false);
    auto m = VoxelisedBox(true);
    InitializeCellsFromMaterials(*m);
    m->stepCount = 2;
    ResetModel(*m, kResetFlowFields);
    Voxelise(*m, 0, 0);
    InitializeCellsFromMaterials(*m);
    ExpectMetricTimesGridDistances(*m, *flat);
}

// The viscous momentum terms, the diffusion operator plus the nu terms of
// the predictor, on a velocity field given in cylindrical components
// (u along the arc, v radial): the largest over the cells that both see
// whole, relative to nu times the field's scale over r^2, on a box of the
// same extent with the spacing h.
template <class Field>
double LargestViscousResidual(Field field, double h) {
    const double nu = 0.1, dt = 0.01;
    const int n = int(std::lround(0.55 / h)) + 1;
    auto m = CylindricalBox(n, h);
    m->timeIncrement = dt;
    SetField(*m, [&](FluidCell& c, const Vec3& x) {
        c.velocity = field(x[0] / kRadius, Radius(c));
        c.effectiveViscosity = nu;
    });
    std::vector<FluidCell> before(m->fluidGrid.view().data, m->fluidGrid.view().data + m->fluidGrid.size());
    DiffuseExplicit(*m, kAir);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    const GridView<FluidCell> old{before.data(), cells.nx, cells.ny, cells.nz};
    double largest = 0;
    for (int i = 3; i <= n - 4; ++i)
        for (int j = 3; j <= n - 4; ++j)
            for (int k = 3; k <= n - 4; ++k) {
                const Vec3 diffusion = Scale(Minus(cells(i, j, k).velocity, old(i, j, k).velocity), 1 / dt);
                const Vec3 residual =
                    Add(diffusion, CylindricalViscousTerms(old, i, j, k, kRadius, m->cellSize[0], nu));
                const double r = Radius(old(i, j, k));
                largest = std::max(largest, VecLength(residual) * r * r / (nu * VecLength(old(i, j, k).velocity)));
            }
    return largest;
}

TEST(Cylindrical, ViscousTermsVanishAtSecondOrderOnExactFields) {
    const double omega = 3, b = 0.4, q = 0.7, u = 2;
    struct Case {
        const char* name;
        std::function<Vec3(double, double)> field;  // of theta and r
    };
    const Case cases[] = {
        {"u = omega r", [&](double, double r) { return Vec3{omega * r, 0, 0}; }},
        {"u = B / r", [&](double, double r) { return Vec3{b / r, 0, 0}; }},
        {"v = Q / r", [&](double, double r) { return Vec3{0, q / r, 0}; }},
        {"uniform", [&](double theta, double) { return Vec3{-u * std::sin(theta), u * std::cos(theta), 0}; }},
    };
    // u = omega r is exact to rounding; the others fall as h^2 (observed
    // orders 1.84 for B/r and Q/r, 2.0 for the uniform velocity).
    for (const Case& c : cases) {
        const double coarse = LargestViscousResidual(c.field, 0.025),
                     fine = LargestViscousResidual(c.field, 0.0125);
        if (fine < 1e-11) continue;
        EXPECT_NEAR(std::log2(coarse / fine), 2.0, 0.2) << c.name;
        EXPECT_LT(fine, 1e-3) << c.name;
    }
}

}  // namespace
}  // namespace norvanta
