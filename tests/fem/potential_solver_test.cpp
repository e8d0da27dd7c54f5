/*
 * Checks the scalar potential solve against closed-form fields, against its own slower solver
 * paths and against input it has to refuse. The usual path is to build a model, give outer faces
 * region numbers, let SetFemBoundaryValues3D turn those regions into fixed node values, and only
 * then call SolveFemPotential3D, which reads the fixed nodes and writes nodes, elements and region
 * averages in the same model. Regions added by a test are numbered from 2 in the order of the
 * calls, because region 1 carries the material of the body. A test that runs two solves copies the
 * first result out, since the second overwrites it.
 */
#include "fem/potential_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fem/boundary_values.h"
#include "fem_support.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

using namespace fem_test;

using namespace fem_test;

// Region 2 with a voltage, applied to the faces in z = 0.
std::unique_ptr<Model> OneTetrahedronAt(double volts) {
    auto m = MakeModel(kOneTetrahedron);
    m->hasElectronics = true;
    fem_test::AddVoltageRegion(*m, volts);
    // The comparison with 0 is exact, so it relies on the corners of that face being stored as
    // true zeros.
    ApplyRegion(*m, 2, [](const Vec3& c) { return c[2] == 0; });
    return m;
}

// With three corners held at V the one free corner has a single equation, k33 x = -(k30 + k31 +
// k32) V. Each stiffness row sums to zero, so the right side is k33 V and x = V. The run at 0
// volts shows that a held value of zero still counts as held.
TEST(PotentialSolve, FreeCornerOfOneTetrahedronTakesTheHeldValue) {
    for (double volts : {0.0, 10.0}) {
        auto m = OneTetrahedronAt(volts);
        ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
        EXPECT_EQ(m->displayQuantity, DisplayQuantity::Voltage);
        const FemOutcome solved = SolveFemPotential3D(*m);
        ASSERT_TRUE(solved.done()) << solved.status.reason();
        EXPECT_FALSE(m->mesh->nodes[3].fixed);
        EXPECT_NEAR(m->mesh->nodes[3].potential, volts, 1e-12);
        EXPECT_NEAR(m->mesh->tetrahedra[0].electricField[2], 0.0, 1e-12);
    }
}

// Thermal problem on a box along x: region 2 at x = min, region 3 at x = max.
struct HeldBox {
    std::unique_ptr<Model> model;
    double xMin = 0, xMax = 0;
};

HeldBox ThermalBox(const MeshSource& source, double hot, double cold) {
    // Only the model is given here. The extents then start from the first node and not from 0, so
    // a box that lies wholly on one side of the origin still gets its true ends; the source needs
    // at least one node.
    HeldBox b{MakeModel(source)};
    b.xMin = b.xMax = source.nodes[0][0];
    for (const Vec3& p : source.nodes) {
        b.xMin = std::min(b.xMin, p[0]);
        b.xMax = std::max(b.xMax, p[0]);
    }
    Model& m = *b.model;
    m.hasTemperature = true;
    // The order of these two calls makes the hot region number 2 and the cold one number 3.
    // Callers that add a third region rely on it becoming number 4.
    fem_test::AddTemperatureRegion(m, hot);
    fem_test::AddTemperatureRegion(m, cold);
    // The tolerance follows the length of the box, for example 3e-11 for a length of 0.03, so it
    // absorbs rounding without reaching the next layer of nodes.
    const double tolerance = 1e-9 * (b.xMax - b.xMin);
    ApplyRegion(m, 2, [&](const Vec3& c) { return c[0] < b.xMin + tolerance; });
    ApplyRegion(m, 3, [&](const Vec3& c) { return c[0] > b.xMax - tolerance; });
    return b;
}

// Thermal diffusivity is k / (rho cp), so multiplying it by density and cp gives back the
// conductivity k of region 1.
double Conductivity(const Model& m) {
    const RegionRecord& e = *Region(m, 1);
    return e.density * e.cp * e.thermalDiffusivity;
}

// With the sides left free, temperature falls linearly from 100 to 0 along x. The gradient is -100
// / length, so the field, its negative, is +100 / length, and the flux is the conductivity times
// that. Elements with a constant gradient can hold this solution exactly, which is why the
// tolerances are near rounding level.
TEST(PotentialSolve, HeldBarIsLinearAndItsEndsReadTheConductedFlux) {
    HeldBox b = ThermalBox(fem_test::GmshFixture("patch_box.msh"), 100, 0);
    Model& m = *b.model;
    ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
    EXPECT_EQ(m.displayQuantity, DisplayQuantity::Temperature);
    const FemOutcome solved = SolveFemPotential3D(m);
    ASSERT_TRUE(solved.done()) << solved.status.reason();
    const double length = b.xMax - b.xMin;
    for (size_t n = 0; n < m.mesh->nodes.size(); ++n) {
        const double expected = 100 * (b.xMax - m.mesh->nodeCoordinates[n][0]) / length;
        EXPECT_NEAR(m.mesh->nodes[n].temperature, expected, 1e-12 * 100) << n;
        // Compared for exact equality: the temperature has to be the same number as the potential,
        // not a second computation of it.
        EXPECT_EQ(m.mesh->nodes[n].potential, m.mesh->nodes[n].temperature);
    }
    const double flux = Conductivity(m) * 100 / length;
    for (const MeshElement& t : m.mesh->tetrahedra) {
        EXPECT_NEAR(t.flux[0], flux, 1e-9 * flux);
        EXPECT_NEAR(t.electricField[0], 100 / length, 1e-9 * 100 / length);
    }
    // Heat enters through region 2 and leaves through region 3, yet the same positive value is
    // expected of both, so the region's figure does not depend on which way the face looks.
    for (int r : {2, 3}) EXPECT_NEAR(Region(m, r)->heatFlux, flux, 1e-9 * flux) << r;
}

// A linear field has a constant gradient, so four-node elements must reproduce it on irregular
// shapes too. Moving the interior nodes keeps the symmetry of a regular mesh from hiding an error
// in the gradients.
TEST(PotentialSolve, LinearFieldIsReproducedOnADistortedGmshBox) {
    MeshSource source = fem_test::GmshFixture("patch_box.msh");
    fem_test::DistortInterior(source, 0.0016, 0.15, 5);
    auto m = MakeModel(source);
    m->hasTemperature = true;
    // This test fixes its nodes by hand and skips SetFemBoundaryValues3D, so it has to name the
    // problem itself; the solve refuses a model where this is still None.
    m->scalarProblem = ScalarProblem::Thermal;
    auto linear = [](const Vec3& p) { return 20 + 3000 * p[0] - 1500 * p[1] + 7000 * p[2]; };
    // Moving nodes can turn an element inside out. The determinants are checked first, so that a
    // later mismatch points to the solve and not to the mesh.
    for (const MeshElement& t : m->mesh->tetrahedra) ASSERT_GT(fem_test::GeometryOfElement(*m, t).det, 0);
    // A face that no neighbour shares lies on the outer surface. Its corners are held at the
    // linear field and the interior nodes stay unknown.
    for (const MeshElement& t : m->mesh->tetrahedra)
        for (size_t f = 0; f < 4; ++f)
            if (!t.faceShared[f])
                for (int k : kTetrahedronFaces[f]) {
                    // A surface node belongs to several faces and is written once for each, with
                    // the same value, so the order of the visits does not matter.
                    FemNode& node = m->mesh->nodes[t.nodes[size_t(k)]];
                    node.fixed = 1;
                    node.potential = linear(m->mesh->nodeCoordinates[t.nodes[size_t(k)]]);
                }
    size_t free = 0;
    for (const FemNode& node : m->mesh->nodes) free += !node.fixed;
    // If nearly all nodes were held, the comparison below would only read back its own input.
    ASSERT_GT(free, 5u);
    ASSERT_TRUE(SolveFemPotential3D(*m).done());
    for (size_t n = 0; n < m->mesh->nodes.size(); ++n) {
        const double expected = linear(m->mesh->nodeCoordinates[n]);
        EXPECT_NEAR(m->mesh->nodes[n].temperature, expected, 1e-12 * std::fabs(expected)) << n;
    }
}

TEST(PotentialSolve, PlateCapacitorHasTheFieldVOverD) {
    const MeshSource source = fem_test::StructuredBox({4, 4, 5}, {0.02, 0.02, 0.005});
    auto m = MakeModel(source);
    m->hasElectronics = true;
    // A conductivity other than 1 keeps flux and field apart: the field is -50000 and the flux
    // -100000, so one stored in place of the other would show.
    Region(*m, 1)->conductivity = 2.0;
    fem_test::AddVoltageRegion(*m, 0);
    fem_test::AddVoltageRegion(*m, 250);
    ApplyRegion(*m, 2, [](const Vec3& c) { return c[2] < 1e-12; });
    ApplyRegion(*m, 3, [](const Vec3& c) { return c[2] > 0.005 - 1e-12; });
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    ASSERT_TRUE(SolveFemPotential3D(*m).done());
    // The potential rises from 0 at z = 0 to 250 at z = 0.005, and the field is minus its
    // gradient, hence the negative sign.
    const double field = -250 / 0.005;
    for (const MeshElement& t : m->mesh->tetrahedra) {
        EXPECT_NEAR(t.electricField[2], field, 1e-9 * std::fabs(field));
        EXPECT_NEAR(t.electricField[0], 0, 1e-9 * std::fabs(field));
        EXPECT_NEAR(t.flux[2], 2.0 * field, 2e-9 * std::fabs(field));
    }
    for (int r : {2, 3}) {
        EXPECT_NEAR(Region(*m, r)->electricField[2], field, 1e-9 * std::fabs(field));
        EXPECT_NEAR(Region(*m, r)->currentDensity[2], 2 * field, 2e-9 * std::fabs(field));
        // In an electric problem heatFlux holds the size of the current density, 100000 here,
        // while currentDensity keeps the sign.
        EXPECT_NEAR(Region(*m, r)->heatFlux, 2 * std::fabs(field), 2e-9 * std::fabs(field));
    }
}

// A slab of the tube a <= r <= b, one cell thick, held at 100 inside and 0
// outside; cells are near-cubes of side (b - a) / radial.
MeshSource TubeSlab(int radial) {
    const double a = 1, b = 2, h = (b - a) / radial;
    // The number of cells around comes from the circumference at the middle radius 1.5. For radial
    // = 4 the side h is 0.25 and 9.425 / 0.25 = 37.7 rounds to 38 cells.
    const int around = int(std::round(2 * std::numbers::pi * 1.5 / h));
    // The box is laid out in (r - a, angle, z) and bent into a tube below.
    MeshSource box = fem_test::StructuredBox({radial, around, 1}, {b - a, 2 * std::numbers::pi, h});
    // Wrap the angle: the nodes at 2 pi are those at 0.
    MeshSource s;
    const int nr = radial + 1, ny = around + 1;
    std::vector<uint32_t> wrapped(box.nodes.size());
    for (size_t n = 0; n < box.nodes.size(); ++n) {
        // Undoes the box numbering n = (k * ny + j) * nr + i, in which x runs fastest. With radial
        // = 4, nr is 5 and ny is 39, so n = 195 gives i = 0, j = 0, k = 1.
        const int i = int(n % size_t(nr)), j = int(n / size_t(nr) % size_t(ny)), k = int(n / size_t(nr * ny));
        if (j == around) {
            // The partner at j = 0 has a lower index, so its entry is already filled when the seam
            // node is reached. For radial = 4 this leaves 380 of the 390 box nodes.
            wrapped[n] = wrapped[size_t((k * ny + 0) * nr + i)];
            continue;
        }
        const double r = a + box.nodes[n][0], theta = box.nodes[n][1];
        wrapped[n] = uint32_t(s.nodes.size());
        s.nodes.push_back({r * std::cos(theta), r * std::sin(theta), box.nodes[n][2]});
    }
    for (const auto& t : box.tetrahedra) {
        std::array<uint32_t, 4> w;
        // Rewriting the corners through the table makes the elements on both sides of the seam use
        // the same nodes, which turns the seam into interior faces.
        for (size_t v = 0; v < 4; ++v) w[v] = wrapped[t[v]];
        s.tetrahedra.push_back(w);
    }
    return s;
}

double TubeMaxError(int radial) {
    const MeshSource source = TubeSlab(radial);
    auto m = MakeModel(source);
    m->hasTemperature = true;
    fem_test::AddTemperatureRegion(*m, 100);
    fem_test::AddTemperatureRegion(*m, 0);
    auto radius = [](const Vec3& p) { return std::hypot(p[0], p[1]); };
    // Faces on the cylinders are those whose three corners share a radius.
    for (MeshElement& t : m->mesh->tetrahedra)
        for (size_t f = 0; f < 4; ++f) {
            if (t.faceShared[f]) continue;
            // Both starting values lie outside the radii 1 to 2, so the first corner replaces
            // them.
            double lo = 10, hi = 0;
            for (int k : kTetrahedronFaces[f]) {
                lo = std::min(lo, radius(t.vertices[size_t(k)]));
                hi = std::max(hi, radius(t.vertices[size_t(k)]));
            }
            // If the largest radius is 1 the face is on the inner cylinder, and if the smallest is
            // 2 it is on the outer one. The flat faces in z span two radii, get 0 and stay without
            // a region, so no heat crosses them.
            const int r = hi < 1 + 1e-9 ? 2 : lo > 2 - 1e-9 ? 3 : 0;
            if (r == 0) continue;
            t.faceRegions[f] = r;
            t.faceTypes[f] = 200;
        }
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // must return the error.
    EXPECT_TRUE(SetFemBoundaryValues3D(*m).done());
    EXPECT_TRUE(SolveFemPotential3D(*m).done());
    double error = 0;
    for (size_t n = 0; n < source.nodes.size(); ++n) {
        // Steady conduction in a tube follows the logarithm of the radius: 100 at r = 1, about
        // 41.5 at r = 1.5 and 0 at r = 2. The index n serves both arrays, so the model must keep
        // the node order of the source.
        const double exact = 100 * std::log(2 / radius(source.nodes[n])) / std::log(2.0);
        error = std::max(error, std::fabs(m->mesh->nodes[n].temperature - exact));
    }
    return error;
}

// Each step halves the cell size, so log2 of the error ratio is the observed order. An order of
// 1.5 needs the error to fall by a factor of about 2.83; full second order would give 4.
TEST(PotentialSolve, TubeConvergesAtLeastAtOrderOneAndAHalf) {
    const double coarse = TubeMaxError(4), middle = TubeMaxError(8), fine = TubeMaxError(16);
    std::printf("tube max errors: %.4g %.4g %.4g, orders %.2f %.2f\n", coarse, middle, fine,
                std::log2(coarse / middle), std::log2(middle / fine));
    EXPECT_LT(fine, 1.0);
    EXPECT_GE(std::log2(coarse / middle), 1.5);
    EXPECT_GE(std::log2(middle / fine), 1.5);
}

// A box held at 100 on x = min, 0 on x = max and 30 on y = max: a field
// that is not linear.
HeldBox ThreeSidedBox() {
    MeshSource source = fem_test::GmshFixture("patch_box.msh");
    fem_test::DistortInterior(source, 0.0016, 0.15, 9);
    HeldBox b = ThermalBox(source, 100, 0);
    fem_test::AddTemperatureRegion(*b.model, 30);
    // The third region becomes number 4 after the two that ThermalBox adds. The bound 0.003 is the
    // upper y face of this fixture and has to follow it if the fixture changes.
    ApplyRegion(*b.model, 4, [](const Vec3& c) { return c[1] > 0.003 - 1e-9; });
    return b;
}

// Plain copies of the results, so that they outlive the model, which is destroyed when
// SolvedThreeSidedBox returns.
struct ScalarResults {
    std::vector<double> temperature;
    std::vector<Vec3> flux;
    std::vector<double> regionFlux;
};

ScalarResults SolvedThreeSidedBox(const std::function<bool(size_t)>& reversed) {
    HeldBox b = ThreeSidedBox();
    Model& m = *b.model;
    // Corners are swapped before the set-up, so both the boundary values and the solve see the
    // changed orientation.
    fem_test::ReverseTetrahedra(m, reversed);
    EXPECT_TRUE(SetFemBoundaryValues3D(m).done());
    const FemOutcome solved = SolveFemPotential3D(m);
    EXPECT_TRUE(solved.done()) << solved.status.reason();
    ScalarResults r;
    for (const FemNode& node : m.mesh->nodes) r.temperature.push_back(node.temperature);
    for (const MeshElement& t : m.mesh->tetrahedra) r.flux.push_back(t.flux);
    // Starts at region 1, so entry 0 of regionFlux belongs to region 1.
    for (int region = 1; region < m.regionCount; ++region) r.regionFlux.push_back(Region(m, region)->heatFlux);
    return r;
}

TEST(PotentialSolve, OrientationChangesNoResult) {
    const ScalarResults reference = SolvedThreeSidedBox([](size_t) { return false; });
    double fluxScale = 0;
    for (const Vec3& q : reference.flux) fluxScale = std::max(fluxScale, std::sqrt(Dot(q, q)));
    // Reversing all elements could hide a sign error that cancels between matrix and right side.
    // Reversing only the odd ones mixes both signs in one system, where it would not cancel.
    for (const auto& which : std::vector<std::function<bool(size_t)>>{[](size_t) { return true; },
                                                                       [](size_t t) { return t % 2 == 1; }}) {
        const ScalarResults r = SolvedThreeSidedBox(which);
        for (size_t n = 0; n < r.temperature.size(); ++n)
            EXPECT_NEAR(r.temperature[n], reference.temperature[n], 1e-12 * 100) << n;
        for (size_t t = 0; t < r.flux.size(); ++t)
            for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(r.flux[t][c], reference.flux[t][c], 1e-12 * fluxScale);
        for (size_t region = 0; region < r.regionFlux.size(); ++region)
            EXPECT_NEAR(r.regionFlux[region], reference.regionFlux[region], 1e-12 * fluxScale);
    }
}

// The curl's z part is dAy/dx - dAx/dy = B/2 + B/2 = B. The potential is linear in position, so
// the value per element is exact; the heat problem only serves to make the solve run.
TEST(PotentialSolve, CurlOfTheNodeVectorPotentialIsItsFluxDensityOverMu0) {
    // A = B/2 (-y, x, 0) has the curl (0, 0, B) in both orientations.
    const double b = 0.3;
    for (bool reversed : {false, true}) {
        HeldBox box = ThermalBox(fem_test::GmshFixture("patch_box.msh"), 100, 0);
        Model& m = *box.model;
        fem_test::ReverseTetrahedra(m, [&](size_t t) { return reversed && t % 2 == 0; });
        for (size_t n = 0; n < m.mesh->nodes.size(); ++n) {
            const Vec3& p = m.mesh->nodeCoordinates[n];
            m.mesh->nodes[n].vectorPotential = {-b / 2 * p[1], b / 2 * p[0], 0};
        }
        ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
        ASSERT_TRUE(SolveFemPotential3D(m).done());
        for (const MeshElement& t : m.mesh->tetrahedra) {
            EXPECT_NEAR(t.curl[2], b / kMagneticConstant, 1e-9 * b / kMagneticConstant);
            EXPECT_NEAR(t.curl[0], 0, 1e-9 * b / kMagneticConstant);
        }
    }
}

TEST(PotentialSolve, SparseSolveMatchesTheDenseInverse) {
    HeldBox b = ThermalBox(fem_test::StructuredBox({11, 9, 9}, {0.011, 0.009, 0.009}), 100, 0);
    Model& m = *b.model;
    fem_test::AddTemperatureRegion(m, 30);
    ApplyRegion(m, 4, [](const Vec3& c) { return c[1] > 0.009 - 1e-12 && c[0] < 0.004; });
    ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
    size_t unknowns = 0;
    for (const FemNode& node : m.mesh->nodes) unknowns += !node.fixed;
    // The box has 12 x 10 x 10 = 1200 nodes and the two ends hold 200 of them; the strip on y =
    // max takes a few more. The bounds keep the system large enough to mean something and small
    // enough for a dense inverse.
    EXPECT_GT(unknowns, 900u);
    EXPECT_LT(unknowns, 1100u);
    ASSERT_TRUE(SolveFemPotential3D(m, SolverPath::Dense).done());
    std::vector<double> dense;
    for (const FemNode& node : m.mesh->nodes) dense.push_back(node.temperature);
    ASSERT_TRUE(SolveFemPotential3D(m, SolverPath::Reference).done());
    for (size_t n = 0; n < dense.size(); ++n) EXPECT_NEAR(m.mesh->nodes[n].temperature, dense[n], 1e-10 * 100);
}

TEST(PotentialSolve, FastPathMatchesTheReferenceOnATenThousandNodeBar) {
    HeldBox b = ThermalBox(fem_test::StructuredBox({99, 9, 9}, {1.0, 0.1, 0.1}), 100, 0);
    Model& m = *b.model;
    ASSERT_EQ(m.mesh->nodes.size(), 10000u);
    fem_test::AddTemperatureRegion(m, 30);
    ApplyRegion(m, 4, [](const Vec3& c) { return c[1] > 0.1 - 1e-12 && c[0] < 0.5; });
    ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
    ASSERT_TRUE(SolveFemPotential3D(m, SolverPath::Reference).done());
    std::vector<double> reference;
    for (const FemNode& node : m.mesh->nodes) reference.push_back(node.temperature);
    const FemOutcome fast = SolveFemPotential3D(m, SolverPath::Fast);
    ASSERT_TRUE(fast.done()) << fast.status.reason();
    // The largest difference is taken as a share of the 100 degree range, and the limit applies to
    // that share.
    double worst = 0;
    for (size_t n = 0; n < reference.size(); ++n)
        worst = std::max(worst, std::fabs(m.mesh->nodes[n].temperature - reference[n]) / 100);
    std::printf("fast against reference: largest difference %.3g of the range\n", worst);
    EXPECT_LT(worst, 1e-10);
}

TEST(PotentialSolve, SecondSolveAndAChangedDisplayQuantityGiveTheSameResults) {
    HeldBox b = ThreeSidedBox();
    Model& m = *b.model;
    ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
    // Set after the set-up, because SetFemBoundaryValues3D chooses the display quantity itself.
    m.displayQuantity = DisplayQuantity::HeatFlow;
    ASSERT_TRUE(SolveFemPotential3D(m).done());
    std::vector<double> first;
    for (const FemNode& node : m.mesh->nodes) first.push_back(node.temperature);
    const double regionFlux = Region(m, 2)->heatFlux;
    const Vec3 elementFlux = m.mesh->tetrahedra[7].flux;
    m.displayQuantity = DisplayQuantity::VonMisesStress;
    ASSERT_TRUE(SolveFemPotential3D(m).done());
    for (size_t n = 0; n < first.size(); ++n) {
        // Exact equality needs a repeatable solve that takes nothing from the earlier results it
        // finds in the nodes.
        EXPECT_EQ(m.mesh->nodes[n].temperature, first[n]);
        EXPECT_EQ(m.mesh->nodes[n].potential, first[n]);
    }
    EXPECT_EQ(Region(m, 2)->heatFlux, regionFlux);
    EXPECT_EQ(m.mesh->tetrahedra[7].flux, elementFlux);
}

TEST(PotentialSolve, ElementsOfNoVolumeAndOrphanNodesStayOutOfTheSolve) {
    HeldBox b = ThermalBox(fem_test::StructuredBox({3, 2, 2}, {0.03, 0.02, 0.02}), 100, 0);
    Model& m = *b.model;
    FemMesh& mesh = *m.mesh;
    // An orphan node, and a flat element on four nodes along the x edge.
    const uint32_t orphan = uint32_t(mesh.nodeCount++);
    mesh.nodeCoordinates.push_back({0.05, 0.05, 0.05});
    mesh.nodes.push_back(FemNode{});
    // A marker value: reading 0 afterwards shows that the solve cleared a node outside its
    // elements and did not merely leave it alone.
    mesh.nodes.back().potential = 42;
    MeshElement& flat = AppendTetrahedron(mesh, 0, 1, 2, 3);
    mesh.tetraCount++;
    // An element keeps its own copy of the corner coordinates, which has to be filled in before
    // its faces are set.
    for (size_t v = 0; v < 4; ++v) flat.vertices[v] = mesh.nodeCoordinates[flat.nodes[v]];
    SetTetrahedronFaces(flat);
    ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
    const FemOutcome solved = SolveFemPotential3D(m);
    ASSERT_TRUE(solved.done()) << solved.status.reason();
    EXPECT_EQ(mesh.nodes[orphan].temperature, 0.0);
    EXPECT_EQ(mesh.nodes[orphan].potential, 0.0);
    EXPECT_EQ(mesh.tetrahedra.back().flux, (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh.tetrahedra.back().electricField, (Vec3{0, 0, 0}));
    // Node 0 of the flat element is held hot and node 3 cold, so a contribution from it would
    // disturb this flux; the plain bar value has to remain.
    const double flux = Conductivity(m) * 100 / 0.03;
    EXPECT_NEAR(Region(m, 2)->heatFlux, flux, 1e-9 * flux);
}

// Refusals: nothing stored, a reason given.
struct Hostile {
    const char* name;
    void (*spoil)(Model&);
};

// The damage is done after a successful set-up, so the solve itself has to notice it.
const Hostile kHostile[] = {
    {"no fixed node", [](Model& m) { for (FemNode& n : m.mesh->nodes) n.fixed = 0; }},
    {"a floating part",
     [](Model& m) {
         // Four nodes far from the box, joined to each other but to no held node. Their level is
         // undetermined, which makes the system singular.
         FemMesh& mesh = *m.mesh;
         const uint32_t first = uint32_t(mesh.nodeCount);
         for (const Vec3& p : {Vec3{1, 1, 1}, Vec3{2, 1, 1}, Vec3{1, 2, 1}, Vec3{1, 1, 2}}) {
             mesh.nodeCoordinates.push_back(p);
             mesh.nodes.push_back(FemNode{});
         }
         mesh.nodeCount += 4;
         AppendTetrahedron(mesh, first, first + 1, first + 2, first + 3);
     }},
    {"node index n", [](Model& m) { m.mesh->tetrahedra[3].nodes[2] = uint32_t(m.mesh->nodeCount); }},
    {"NaN coordinate", [](Model& m) { m.mesh->nodeCoordinates[5][1] = std::nan(""); }},
    {"infinite constant", [](Model& m) { Region(m, 1)->thermalDiffusivity = INFINITY; }},
    {"no Environment", [](Model& m) { m.regions[1].reset(); }},
    {"not set up", [](Model& m) { m.scalarProblem = ScalarProblem::None; }},
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class PotentialRefusal : public testing::TestWithParam<Hostile> {};

TEST_P(PotentialRefusal, StoresNothingAndSaysWhy) {
    HeldBox b = ThermalBox(fem_test::StructuredBox({3, 2, 2}, {0.03, 0.02, 0.02}), 100, 0);
    Model& m = *b.model;
    ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
    GetParam().spoil(m);
    // Copied after the damage, so nodes added by a case are compared as well.
    std::vector<double> before;
    for (const FemNode& node : m.mesh->nodes) before.push_back(node.potential);
    const FemOutcome solved = SolveFemPotential3D(m);
    // A refusal differs from a problem that does not apply: the gate is met, yet the status is an
    // error with a reason.
    EXPECT_TRUE(solved.gateMet);
    EXPECT_FALSE(solved.status.ok());
    EXPECT_FALSE(solved.status.reason().empty());
    std::printf("%s: %s\n", GetParam().name, solved.status.reason().c_str());
    for (size_t n = 0; n < before.size(); ++n) {
        EXPECT_EQ(m.mesh->nodes[n].potential, before[n]);
        EXPECT_EQ(m.mesh->nodes[n].temperature, 0.0);
    }
    for (const MeshElement& t : m.mesh->tetrahedra) EXPECT_EQ(t.flux, (Vec3{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Table, PotentialRefusal, testing::ValuesIn(kHostile), fem_test::CaseName);

TEST(PotentialSolve, GateUnmetChangesNothing) {
    HeldBox b = ThermalBox(fem_test::StructuredBox({1, 1, 1}, {1, 1, 1}), 100, 0);
    Model& m = *b.model;
    ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
    // Switched off only after the set-up has succeeded. No scalar problem then applies, and the
    // solve must report an unmet gate and leave the nodes alone.
    m.hasTemperature = false;
    const FemOutcome solved = SolveFemPotential3D(m);
    EXPECT_FALSE(solved.gateMet);
    for (const FemNode& node : m.mesh->nodes) EXPECT_EQ(node.temperature, 0.0);
}

}  // namespace
}  // namespace norvanta
