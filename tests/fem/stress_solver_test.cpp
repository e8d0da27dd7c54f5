/*
 * Checks the linear elastic solve against bar formulas, patch fields, its own dense path and input
 * it must refuse. SetStressBoundaryConditions turns region settings into node flags and prescribed
 * displacements, and SolveStress then reads these together with loads and materials and writes
 * displacements, stresses and von Mises values into the same mesh. Some tests set the node holds
 * themselves and skip the set-up, and others call SolveStress again after an edit, since loads and
 * moduli are read at the solve. Stress is a 3 x 3 tensor stored by rows, so entries 0, 4 and 8 are
 * the normal stresses.
 */
#include "fem/stress_solver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fem/boundary_values.h"
#include "fem_support.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

using namespace fem_test;

// Returns a reference into the model's table, so an assignment through it changes the material
// that the next solve uses.
MaterialRecord& FirstSolid(Model& m) { return m.materials[size_t(m.fluidMaterialCount + 2)]; }

// A bar along x of length L and section side s, held at x = 0 (region 2)
// with its far end in region 3; nu = 0 unless asked otherwise.
struct Bar {
    std::unique_ptr<Model> model;
    double length, side;
    // These point at regions owned by the model, which holds each one through its own pointer.
    // They stay valid when the Bar is moved and end with the model.
    RegionRecord* held;
    RegionRecord* tip;
};

Bar HeldBar(std::array<int, 3> cells, double length, double side) {
    Bar b{MakeModel(fem_test::StructuredBox(cells, {length, side, side})), length, side, nullptr, nullptr};
    Model& m = *b.model;
    m.hasForce = true;
    // Without sideways contraction the held end does not squeeze the bar, so the solution is the
    // one-dimensional textbook one right up to the support.
    FirstSolid(m).poissonRatio = 0;
    b.held = &AddRegion(m);
    b.held->displacementControl = 1;
    b.tip = &AddRegion(m);
    ApplyRegion(m, 2, [](const Vec3& c) { return c[0] < 1e-12; });
    // The tolerance is relative to the length, so the same test picks the far face of a bar of
    // 0.03 as well as one of 1.0.
    ApplyRegion(m, 3, [=](const Vec3& c) { return c[0] > length * (1 - 1e-12); });
    return b;
}

// Averages over the nodes of the far face, because single nodes there can differ slightly with the
// way the cells are cut into tetrahedra.
double MeanTipDisplacement(const Bar& b, size_t component) {
    double sum = 0;
    int count = 0;
    for (size_t n = 0; n < b.model->mesh->nodes.size(); ++n)
        if (b.model->mesh->nodeCoordinates[n][0] > b.length * (1 - 1e-12)) {
            sum += b.model->mesh->nodes[n].displacement[component];
            ++count;
        }
    return sum / count;
}

// Runs the two steps in the order they need. It returns void because a fatal gtest assertion is
// only allowed in such a function.
void Solve(Model& m, SolverPath path = SolverPath::Automatic) {
    ASSERT_TRUE(SetStressBoundaryConditions(m).done());
    const FemOutcome solved = SolveStress(m, path);
    ASSERT_TRUE(solved.done()) << solved.status.reason();
}

TEST(StressSolve, TipForceStretchesTheBarByFLOverEA) {
    Bar b = HeldBar({10, 2, 2}, 0.1, 0.01);
    b.tip->forceControl = 1;
    b.tip->force = {2000, 0, 0};
    // As picked in two groups: the stored area is the last group's.
    b.tip->area = 0.25 * b.side * b.side;
    Solve(*b.model);
    const double e = FirstSolid(*b.model).youngModulus, area = b.side * b.side;
    const double expected = 2000 * b.length / (e * area);
    for (size_t n = 0; n < b.model->mesh->nodes.size(); ++n) {
        const double x = b.model->mesh->nodeCoordinates[n][0];
        // The stress is constant along the bar, so the displacement grows linearly from 0 at the
        // support to F L / (E A) at the tip.
        EXPECT_NEAR(b.model->mesh->nodes[n].displacement[0], expected * x / b.length, 1e-9 * expected);
        EXPECT_NEAR(b.model->mesh->nodes[n].displacement[1], 0, 1e-9 * expected);
    }
    for (const MeshElement& t : b.model->mesh->tetrahedra) {
        EXPECT_NEAR(t.stress[0], 2000 / area, 1e-9 * 2000 / area);
        // For a single normal stress the von Mises value equals its size, here 2000 / 1e-4 = 2e7.
        EXPECT_NEAR(t.vonMises, 2000 / area, 1e-9 * 2000 / area);
        EXPECT_NEAR(t.stress[4], 0, 1e-9 * 2000 / area);
    }
    for (const FemNode& node : b.model->mesh->nodes) EXPECT_NEAR(node.vonMises, 2000 / area, 1e-9 * 2000 / area);
}

TEST(StressSolve, PressurePushesIntoItsFace) {
    Bar b = HeldBar({6, 2, 2}, 0.06, 0.01);
    b.tip->pressureControl = 1;
    b.tip->pressure = 3e6;
    // One element in three has its corners reversed, so the push has to come from the true outward
    // side of the face and not from the order of its corners.
    fem_test::ReverseTetrahedra(*b.model, [](size_t t) { return t % 3 == 0; });
    Solve(*b.model);
    for (const MeshElement& t : b.model->mesh->tetrahedra) {
        // Positive pressure acts against the outward normal. On the far face that is towards -x,
        // so the bar is compressed and the axial stress is negative.
        EXPECT_NEAR(t.stress[0], -3e6, 1e-9 * 3e6);
        EXPECT_NEAR(t.stress[8], 0, 1e-9 * 3e6);
    }
    EXPECT_LT(MeanTipDisplacement(b, 0), 0);
}

// Gravity points along +x, away from the support. A section at x carries the weight beyond it, rho
// g (L - x), and integrating that over E gives rho g L^2 / (2 E) at the tip.
TEST(StressSolve, GravityHangsTheBarByRhoGLSquaredOver2E) {
    Bar b = HeldBar({99, 9, 9}, 1.0, 0.1);
    ASSERT_EQ(b.model->mesh->nodes.size(), 10000u);
    b.model->boundarySettings.acceleration = {9.81, 0, 0};
    Solve(*b.model);
    const double rho = Region(*b.model, 1)->density, e = FirstSolid(*b.model).youngModulus;
    const double expected = rho * 9.81 * 1.0 / (2 * e);
    const double tip = MeanTipDisplacement(b, 0);
    std::printf("gravity tip %.9g, analytic %.9g, relative error %.3g\n", tip, expected, tip / expected - 1);
    // The exact displacement is quadratic in x while strain is constant within an element, so this
    // is an approximation and gets one percent, not rounding level.
    EXPECT_NEAR(tip, expected, 0.01 * expected);
}

// The outward load is rho omega^2 x, the stress is rho omega^2 (L^2 - x^2) / 2, and its integral
// over E is rho omega^2 L^3 / (3 E) at the tip. The length is 1, so it drops out of the expected
// value below.
TEST(StressSolve, SpinningBarStretchesByRhoOmegaSquaredLCubedOver3E) {
    Bar b = HeldBar({40, 3, 3}, 1.0, 0.05);
    // This region is given to no face: its rotation has to load the whole body just by being in
    // the model.
    RegionRecord& spin = AddRegion(*b.model);
    spin.rotationControl = 1;
    // The centre lies on the middle line of the bar, half of the side 0.05, so the sideways pulls
    // balance and do not bend it.
    spin.rotationCentre = {0, 0.025, 0.025};
    spin.rotationAxis = {0, 0, 2};  // the solve takes the direction only
    spin.angularVelocity = 100;
    Solve(*b.model);
    const double rho = Region(*b.model, 1)->density, e = FirstSolid(*b.model).youngModulus;
    const double expected = rho * 100 * 100 / (3 * e);
    const double tip = MeanTipDisplacement(b, 0);
    std::printf("spinning tip %.9g, analytic %.9g, relative error %.3g\n", tip, expected, tip / expected - 1);
    EXPECT_NEAR(tip, expected, 0.01 * expected);
}

// Part edge cases on one tetrahedron held at corners 0 to 2.
TEST(StressSolve, OnlyTheFreeCornerMovesAndTheResponseIsLinear) {
    auto m = MakeModel({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}}});
    m->hasForce = true;
    RegionRecord& held = AddRegion(*m);
    held.displacementControl = 1;
    RegionRecord& pulled = AddRegion(*m);
    pulled.forceControl = 1;
    pulled.force = {1e6, 2e6, 3e6};
    // Region 3 goes on first and the bottom face is then handed to region 2. In the other order
    // the bottom would end up in region 3 and nothing would be held.
    ApplyRegion(*m, 3, [](const Vec3&) { return true; });
    ApplyRegion(*m, 2, [](const Vec3& c) { return c[2] == 0; });
    Solve(*m);
    const FemMesh& mesh = *m->mesh;
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(mesh.nodes[n].displacement, (Vec3{0, 0, 0}));
    // Taken as a copy, because the second solve writes into the same node.
    const Vec3 once = mesh.nodes[3].displacement;
    const auto stress = mesh.tetrahedra[0].stress;
    EXPECT_GT(std::fabs(once[2]), 0);
    // Only the load is doubled and the set-up is not repeated. The solve has to pick up the new
    // force from the region, and a linear system must answer with twice the displacement.
    pulled.force = {2e6, 4e6, 6e6};
    ASSERT_TRUE(SolveStress(*m).done());
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(mesh.nodes[3].displacement[c], 2 * once[c], 1e-14 * std::fabs(once[2]));
    for (size_t k = 0; k < 9; ++k)
        EXPECT_NEAR(mesh.tetrahedra[0].stress[k], 2 * stress[k], 1e-12 * mesh.tetrahedra[0].vonMises);
}

// Every node held at u = A x + t.
void HoldAll(Model& m, const std::function<Vec3(const Vec3&)>& u) {
    m.hasForce = true;
    for (size_t n = 0; n < m.mesh->nodes.size(); ++n) {
        FemNode& node = m.mesh->nodes[n];
        // Flags the node directly, as the set-up would, so SolveStress can follow at once. A
        // second call replaces the earlier values.
        node.displacementFixed = 1;
        node.prescribedDisplacement = u(m.mesh->nodeCoordinates[n]);
    }
}

TEST(StressSolve, UniformStretchAndRigidTranslation) {
    const double e = 1e-3;
    auto m = MakeModel(fem_test::StructuredBox({2, 2, 2}, {1, 1, 1}));
    HoldAll(*m, [&](const Vec3& p) { return Vec3{e * p[0], 0, 0}; });
    // With every node held there are no unknowns left. The solve must still succeed and work out
    // stresses from the prescribed displacements.
    ASSERT_TRUE(SolveStress(*m).done());
    const MaterialRecord& steel = FirstSolid(*m);
    // Here g is the shear modulus E / (2 (1 + nu)), and lambda is the ratio nu / (1 - 2 nu), which
    // becomes the usual Lame constant when multiplied by 2 g. For nu = 0.3 the ratio is 0.75, so
    // sxx = 2 g * 1.75 e and syy = 2 g * 0.75 e.
    const double g = steel.youngModulus * 0.5 / (steel.poissonRatio + 1), lambda = steel.poissonRatio / (1 - 2 * steel.poissonRatio);
    const double sxx = 2 * g * (1 + lambda) * e, syy = 2 * g * lambda * e;
    for (const MeshElement& t : m->mesh->tetrahedra) {
        EXPECT_NEAR(t.stress[0], sxx, 1e-12 * sxx);
        EXPECT_NEAR(t.stress[4], syy, 1e-12 * sxx);
        EXPECT_NEAR(t.stress[8], syy, 1e-12 * sxx);
        for (size_t k : {1, 2, 3, 5, 6, 7}) EXPECT_NEAR(t.stress[k], 0, 1e-12 * sxx);
    }
    HoldAll(*m, [](const Vec3&) { return Vec3{0.01, -0.02, 0.03}; });
    ASSERT_TRUE(SolveStress(*m).done());
    // The expected value is zero and offers no scale, so the tolerance borrows the stress of the
    // stretched case.
    for (const MeshElement& t : m->mesh->tetrahedra) EXPECT_NEAR(t.vonMises, 0, 1e-12 * sxx);
    for (const FemNode& node : m->mesh->nodes) EXPECT_EQ(node.displacement, (Vec3{0.01, -0.02, 0.03}));
}

// The nodes of the exposed faces held at u(x).
void HoldSurface(Model& m, const std::function<Vec3(const Vec3&)>& u) {
    m.hasForce = true;
    for (const MeshElement& t : m.mesh->tetrahedra)
        for (size_t f = 0; f < 4; ++f)
            if (!t.faceShared[f])
                for (int k : kTetrahedronFaces[f]) {
                    // Nodes common to several outer faces are set repeatedly to the same value.
                    // Interior nodes are not touched and remain for the solve to find, which is
                    // what makes this a patch test.
                    FemNode& node = m.mesh->nodes[t.nodes[size_t(k)]];
                    node.displacementFixed = 1;
                    node.prescribedDisplacement = u(m.mesh->nodeCoordinates[t.nodes[size_t(k)]]);
                }
}

TEST(StressSolve, PatchTestsOnADistortedGmshBox) {
    MeshSource source = fem_test::GmshFixture("patch_box.msh");
    fem_test::DistortInterior(source, 0.0016, 0.15, 11);
    auto m = MakeModel(source);
    const MaterialRecord& steel = FirstSolid(*m);
    const double g = steel.youngModulus * 0.5 / (steel.poissonRatio + 1), lambda = steel.poissonRatio / (1 - 2 * steel.poissonRatio);
    // Row i holds the derivatives of displacement component i along x, y and z. The matrix is not
    // symmetric, so the field also contains a small rotation, which must not produce stress.
    const double a[3][3] = {{1e-3, 2e-4, -3e-4}, {5e-4, -4e-4, 1e-4}, {-2e-4, 6e-4, 7e-4}};
    HoldSurface(*m, [&](const Vec3& p) {
        Vec3 u;
        for (size_t i = 0; i < 3; ++i) u[i] = 1e-5 + a[i][0] * p[0] + a[i][1] * p[1] + a[i][2] * p[2];
        return u;
    });
    ASSERT_TRUE(SolveStress(*m).done());
    double strain[3][3], trace = 0;
    for (size_t i = 0; i < 3; ++i) {
        // Strain is the symmetric part: strain[0][1] = 0.5 * (2e-4 + 5e-4) = 3.5e-4. The trace is
        // 1e-3 - 4e-4 + 7e-4 = 1.3e-3.
        for (size_t j = 0; j < 3; ++j) strain[i][j] = 0.5 * (a[i][j] + a[j][i]);
        trace += strain[i][i];
    }
    const double scale = 2 * g * 1e-3;
    for (const MeshElement& t : m->mesh->tetrahedra)
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j)
                EXPECT_NEAR(t.stress[3 * i + j], 2 * g * (strain[i][j] + (i == j ? lambda * trace : 0)), 1e-10 * scale);
    // A small rigid rotation about a tilted axis, and a shift: no stress.
    const Vec3 w = {2e-4, -1e-4, 3e-4};
    HoldSurface(*m, [&](const Vec3& p) {
        // The gradient of a cross product with a fixed vector is antisymmetric, so its symmetric
        // part, the strain, is zero.
        const Vec3 r = Cross(w, p);
        return Vec3{r[0] + 1e-5, r[1], r[2] - 2e-5};
    });
    ASSERT_TRUE(SolveStress(*m).done());
    for (const MeshElement& t : m->mesh->tetrahedra) EXPECT_NEAR(t.vonMises, 0, 1e-10 * scale);
}

// The distorted gmsh box held at x = min, pulled at x = max, pressed on
// y = max, under gravity and spun by a rotating region.
std::unique_ptr<Model> LoadedBox(const std::function<bool(size_t)>& reversed) {
    MeshSource source = fem_test::GmshFixture("patch_box.msh");
    fem_test::DistortInterior(source, 0.0016, 0.15, 13);
    auto m = MakeModel(source);
    m->hasForce = true;
    m->boundarySettings.acceleration = {1, -9.81, 3};
    // The order of these calls fixes the numbers: held is 2, pulled 3, pressed 4 and spun 5. The
    // spun region gets no faces.
    RegionRecord& held = AddRegion(*m);
    held.displacementControl = 1;
    held.displacement = {1e-6, 0, -2e-6};
    RegionRecord& pulled = AddRegion(*m);
    pulled.forceControl = 1;
    pulled.force = {300, 200, -100};
    RegionRecord& pressed = AddRegion(*m);
    pressed.pressureControl = 1;
    pressed.pressure = 2e5;
    RegionRecord& spun = AddRegion(*m);
    spun.rotationControl = 1;
    spun.rotationCentre = {0.001, 0, 0};
    spun.rotationAxis = {0, 0.6, 0.8};
    spun.angularVelocity = 300;
    ApplyRegion(*m, 2, [](const Vec3& c) { return c[0] < -0.005 + 1e-9; });
    ApplyRegion(*m, 3, [](const Vec3& c) { return c[0] > 0.005 - 1e-9; });
    // The second condition keeps the pressure off the strip next to the held end.
    ApplyRegion(*m, 4, [](const Vec3& c) { return c[1] > 0.003 - 1e-9 && c[0] > -0.004; });
    // Reversed last, after the faces have their regions, so the variants differ in the order of
    // corners and not in what is loaded.
    fem_test::ReverseTetrahedra(*m, reversed);
    return m;
}

TEST(StressSolve, OrientationChangesNoResult) {
    auto reference = LoadedBox([](size_t) { return false; });
    Solve(*reference);
    // The largest displacement and the largest von Mises stress of the reference serve as scales,
    // so components near zero are judged against the size of the whole solution.
    double uScale = 0, sScale = 0;
    for (const FemNode& node : reference->mesh->nodes) uScale = std::max(uScale, std::sqrt(Dot(node.displacement, node.displacement)));
    for (const MeshElement& t : reference->mesh->tetrahedra) sScale = std::max(sScale, t.vonMises);
    ASSERT_GT(sScale, 0);
    // One variant reverses all elements, the other only the even ones, which puts both
    // orientations side by side in one matrix.
    for (const auto& which : std::vector<std::function<bool(size_t)>>{[](size_t) { return true; },
                                                                       [](size_t t) { return t % 2 == 0; }}) {
        auto m = LoadedBox(which);
        Solve(*m);
        for (size_t n = 0; n < m->mesh->nodes.size(); ++n) {
            for (size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(m->mesh->nodes[n].displacement[c], reference->mesh->nodes[n].displacement[c], 1e-12 * uScale);
            EXPECT_NEAR(m->mesh->nodes[n].vonMises, reference->mesh->nodes[n].vonMises, 1e-12 * sScale);
        }
        for (size_t t = 0; t < m->mesh->tetrahedra.size(); ++t) {
            for (size_t k = 0; k < 9; ++k)
                EXPECT_NEAR(m->mesh->tetrahedra[t].stress[k], reference->mesh->tetrahedra[t].stress[k], 1e-12 * sScale);
            EXPECT_NEAR(m->mesh->tetrahedra[t].volume, reference->mesh->tetrahedra[t].volume, 1e-15);
            // A reversed element has a negative determinant, but the stored volume must be its
            // size.
            EXPECT_GT(m->mesh->tetrahedra[t].volume, 0);
        }
    }
}

TEST(StressSolve, SparseSolveMatchesTheDenseInverse) {
    Bar b = HeldBar({15, 4, 4}, 0.15, 0.04);
    FirstSolid(*b.model).poissonRatio = 0.3;
    b.tip->forceControl = 1;
    b.tip->force = {0, -5e4, 1e4};
    b.model->boundarySettings.acceleration = {0, 0, -9.81};
    ASSERT_TRUE(SetStressBoundaryConditions(*b.model).done());
    size_t held = 0;
    for (const FemNode& node : b.model->mesh->nodes) held += node.displacementFixed;
    const size_t unknowns = 3 * (b.model->mesh->nodes.size() - held);
    // The mesh has 16 x 5 x 5 = 400 nodes with 25 held, which leaves 3 * 375 = 1125 unknowns,
    // still small enough for a dense inverse.
    EXPECT_GT(unknowns, 900u);
    EXPECT_LT(unknowns, 1200u);
    ASSERT_TRUE(SolveStress(*b.model, SolverPath::Dense).done());
    std::vector<Vec3> dense;
    for (const FemNode& node : b.model->mesh->nodes) dense.push_back(node.displacement);
    // Read while the nodes still hold the dense result. The load acts mainly along y, so that
    // component gives the scale.
    const double scale = std::fabs(MeanTipDisplacement(b, 1));
    ASSERT_TRUE(SolveStress(*b.model, SolverPath::Reference).done());
    for (size_t n = 0; n < dense.size(); ++n)
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(b.model->mesh->nodes[n].displacement[c], dense[n][c], 1e-10 * scale);
}

TEST(StressSolve, SecondSolveAndAnEditedModulus) {
    Bar b = HeldBar({6, 2, 2}, 0.06, 0.01);
    FirstSolid(*b.model).poissonRatio = 0.3;
    b.tip->forceControl = 1;
    b.tip->force = {0, 100, 0};
    Solve(*b.model);
    std::vector<Vec3> first;
    for (const FemNode& node : b.model->mesh->nodes) first.push_back(node.displacement);
    std::vector<double> firstMises;
    for (const FemNode& node : b.model->mesh->nodes) firstMises.push_back(node.vonMises);
    // The set-up is not repeated, so this also shows that a solve leaves the holds and loads as it
    // found them.
    ASSERT_TRUE(SolveStress(*b.model).done());
    for (size_t n = 0; n < first.size(); ++n) {
        // Exact equality: the second run may not start from the first one's displacements or add
        // to them.
        EXPECT_EQ(b.model->mesh->nodes[n].displacement, first[n]);
        EXPECT_EQ(b.model->mesh->nodes[n].vonMises, firstMises[n]);
    }
    // At a fixed nu the whole matrix is proportional to E, so four times the modulus under the
    // same load gives a quarter of the displacement.
    FirstSolid(*b.model).youngModulus *= 4;
    ASSERT_TRUE(SolveStress(*b.model).done());
    for (size_t n = 0; n < first.size(); ++n)
        EXPECT_NEAR(b.model->mesh->nodes[n].displacement[1], first[n][1] / 4, 1e-12 * std::fabs(first.back()[1]));
}

TEST(StressSetUp, MarksSurfaceAndLoadedNodesAndKeepsThermalFixings) {
    Bar b = HeldBar({3, 1, 1}, 0.03, 0.01);
    Model& m = *b.model;
    b.held->displacement = {1e-4, 0, 0};
    b.tip->forceControl = 1;
    // Stands for a hold of the thermal problem. Thermal and stress holds are separate flags on the
    // same node, and setting up one problem must not clear the other's.
    m.mesh->nodes[5].fixed = 1;
    ASSERT_TRUE(SetStressBoundaryConditions(m).done());
    EXPECT_EQ(m.displayQuantity, DisplayQuantity::VonMisesStress);
    EXPECT_TRUE(m.mesh->nodes[5].fixed);
    for (size_t n = 0; n < m.mesh->nodes.size(); ++n) {
        const Vec3& p = m.mesh->nodeCoordinates[n];
        const FemNode& node = m.mesh->nodes[n];
        // The bar is one cell thick, so its nodes all lie on the surface, the ones between the two
        // ends included.
        const bool onSurface = p[1] < 1e-12 || p[1] > 0.01 - 1e-12 || p[2] < 1e-12 || p[2] > 0.01 - 1e-12 ||
                               p[0] < 1e-12 || p[0] > 0.03 - 1e-12;
        EXPECT_EQ(bool(node.surface), onSurface) << n;
        EXPECT_EQ(bool(node.loaded), p[0] > 0.03 - 1e-12) << n;
        EXPECT_EQ(bool(node.displacementFixed), p[0] < 1e-12) << n;
        if (p[0] < 1e-12) EXPECT_EQ(node.displacement, (Vec3{1e-4, 0, 0})) << "drawn before any solve";
    }
    // The same check in the other direction, with the thermal set-up run after the stress one.
    m.hasTemperature = true;
    ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
    EXPECT_TRUE(m.mesh->nodes[0].displacementFixed) << "the thermal set-up leaves the holds";
}

// Two tetrahedra meeting at node 0, the first all in region 2, the second
// all in region 3: the element met last decides the shared node.
TEST(StressSetUp, LastRegionMetDecidesASharedVertex) {
    auto m = MakeModel({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
                        {{0, 1, 2, 3}, {0, 4, 5, 6}}});
    m->hasForce = true;
    // Adds regions 2 and 3 in this order, so the first displacement belongs to region 2.
    for (const Vec3& d : {Vec3{1e-4, 0, 0}, Vec3{0, 0, -2e-4}}) {
        RegionRecord& r = AddRegion(*m);
        r.displacementControl = 1;
        r.displacement = d;
    }
    // The vertex regions are written directly, so the holds come from corners alone and no face
    // needs a region.
    m->mesh->tetrahedra[0].vertexRegions = {2, 2, 2, 2};
    m->mesh->tetrahedra[1].vertexRegions = {3, 3, 3, 3};
    ASSERT_TRUE(SetStressBoundaryConditions(*m).done());
    EXPECT_EQ(m->mesh->nodes[0].prescribedDisplacement, (Vec3{0, 0, -2e-4}));
    EXPECT_EQ(m->mesh->nodes[1].prescribedDisplacement, (Vec3{1e-4, 0, 0}));
    // Nodes 1 and 4 belong to one element each and show that both regions were applied. Here the
    // set-up has already copied the prescribed value into the displacement, before a solve.
    EXPECT_EQ(m->mesh->nodes[4].displacement, (Vec3{0, 0, -2e-4}));
}

TEST(StressSolve, FlatElementsAndOrphanNodesCarryNothing) {
    Bar b = HeldBar({3, 1, 1}, 0.03, 0.01);
    b.tip->forceControl = 1;
    b.tip->force = {100, 0, 0};
    FemMesh& mesh = *b.model->mesh;
    // The orphan belongs to no element, so as an unknown it would give rows of zeros and a
    // singular matrix; it has to be left out and read as zero.
    const uint32_t orphan = uint32_t(mesh.nodeCount++);
    mesh.nodeCoordinates.push_back({-1, 1, 1});
    mesh.nodes.push_back(FemNode{});
    MeshElement& flat = AppendTetrahedron(mesh, 0, 1, 2, 3);  // four nodes along the x edge
    mesh.tetraCount++;
    // Fills the element's own coordinate copies. All four lie on one line, so the volume is zero
    // and gradients, which divide by it, cannot be formed.
    for (size_t v = 0; v < 4; ++v) flat.vertices[v] = mesh.nodeCoordinates[flat.nodes[v]];
    SetTetrahedronFaces(flat);
    Solve(*b.model);
    EXPECT_EQ(mesh.nodes[orphan].vonMises, 0.0);
    EXPECT_EQ(mesh.nodes[orphan].displacement, (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh.tetrahedra.back().vonMises, 0.0);
    EXPECT_EQ(mesh.tetrahedra.back().volume, 0.0);
    // The plain bar formula with a section of 0.01 x 0.01. The flat element joins the support to
    // the tip, so it would change this value if it carried load.
    const double area = 1e-4, tip = 100 * 0.03 / (FirstSolid(*b.model).youngModulus * area);
    EXPECT_NEAR(MeanTipDisplacement(b, 0), tip, 1e-9 * tip);
}

struct HostileStress {
    const char* name;
    void (*spoil)(Model&);
};

void PrintTo(const HostileStress& h, std::ostream* os) { *os << h.name; }

void HoldOnly(Model& m, std::initializer_list<uint32_t> nodes) {
    // Clears the holds made by the set-up, so that exactly the listed nodes are held when the
    // solve begins.
    for (FemNode& node : m.mesh->nodes) node.displacementFixed = 0;
    for (uint32_t n : nodes) m.mesh->nodes[n].displacementFixed = 1;
}

// A free body has three translations and three rotations. One held node leaves the rotations, and
// two nodes or three on a line leave the turn about that line, so the matrix is singular. A nu of
// one half makes 1 - 2 nu zero, and E = 0 takes away the stiffness.
const HostileStress kHostileStress[] = {
    {"floating", [](Model& m) { HoldOnly(m, {}); }},
    {"one-node hold", [](Model& m) { HoldOnly(m, {0}); }},
    {"two-node hold", [](Model& m) { HoldOnly(m, {0, 1}); }},
    {"three nodes on a line", [](Model& m) { HoldOnly(m, {0, 1, 2}); }},
    {"nu of one half", [](Model& m) { FirstSolid(m).poissonRatio = 0.5; }},
    {"E of zero", [](Model& m) { FirstSolid(m).youngModulus = 0; }},
    {"no solid row", [](Model& m) { FirstSolid(m).isSolid = 0; }},
    {"node index n", [](Model& m) { m.mesh->tetrahedra[4].nodes[1] = uint32_t(m.mesh->nodeCount); }},
    {"NaN coordinate", [](Model& m) { m.mesh->nodeCoordinates[7][2] = std::nan(""); }},
    {"zero axis",
     [](Model& m) {
         // Added after the set-up with its axis left unset: an axis without length has no
         // direction to turn about.
         RegionRecord& spun = AddRegion(m);
         spun.rotationControl = 1;
         spun.angularVelocity = 10;
     }},
    {"infinite force", [](Model& m) { Region(m, 3)->force[0] = INFINITY; }},
    {"a hinge",
     [](Model& m) {
         // A second cube touching the bar at its far top corner only.
         FemMesh& mesh = *m.mesh;
         uint32_t corner = 0;
         // The comparison is exact, so it depends on the mesh giving its last corner these very
         // coordinates.
         for (size_t n = 0; n < mesh.nodes.size(); ++n)
             if (mesh.nodeCoordinates[n] == Vec3{0.03, 0.01, 0.01}) corner = uint32_t(n);
         const MeshSource cube = fem_test::StructuredBox({1, 1, 1}, {0.01, 0.01, 0.01});
         const uint32_t first = uint32_t(mesh.nodes.size());
         // Starts at 1 because cube node 0, at the origin, becomes the existing corner of the bar
         // and must not be stored twice.
         for (size_t n = 1; n < cube.nodes.size(); ++n) {
             const Vec3& p = cube.nodes[n];
             mesh.nodeCoordinates.push_back({p[0] + 0.03, p[1] + 0.01, p[2] + 0.01});
             mesh.nodes.push_back(FemNode{});
         }
         mesh.nodeCount = int32_t(mesh.nodes.size());
         for (const auto& t : cube.tetrahedra) {
             std::array<uint32_t, 4> n;
             // Cube node 0 maps to the shared corner and the others follow on from first, so cube
             // node 1 becomes first and node 7 becomes first + 6. The cube is thus connected to
             // the held bar, yet it can still turn about that one node.
             for (size_t v = 0; v < 4; ++v) n[v] = t[v] == 0 ? corner : first + t[v] - 1;
             MeshElement& e = AppendTetrahedron(mesh, n[0], n[1], n[2], n[3]);
             for (size_t v = 0; v < 4; ++v) e.vertices[v] = mesh.nodeCoordinates[n[v]];
             SetTetrahedronFaces(e);
         }
     }},
};

class StressRefusal : public testing::TestWithParam<HostileStress> {};

TEST_P(StressRefusal, StoresNothingAndSaysWhy) {
    // Both sparse paths must refuse. The bar is built anew for each, because the case has damaged
    // the model.
    for (SolverPath path : {SolverPath::Reference, SolverPath::Fast}) {
        Bar b = HeldBar({3, 1, 1}, 0.03, 0.01);
        b.tip->forceControl = 1;
        b.tip->force = {100, 0, 0};
        ASSERT_TRUE(SetStressBoundaryConditions(*b.model).done());
        GetParam().spoil(*b.model);
        const FemOutcome solved = SolveStress(*b.model, path);
        EXPECT_TRUE(solved.gateMet);
        EXPECT_FALSE(solved.status.ok());
        EXPECT_FALSE(solved.status.reason().empty());
        std::printf("%s: %s\n", GetParam().name, solved.status.reason().c_str());
        for (const FemNode& node : b.model->mesh->nodes) {
            // The support is held at zero, so the set-up itself writes only zeros and a nonzero
            // value here would come from the refused solve.
            EXPECT_EQ(node.displacement, (Vec3{0, 0, 0}));
            EXPECT_EQ(node.vonMises, 0.0);
        }
        for (const MeshElement& t : b.model->mesh->tetrahedra) EXPECT_EQ(t.vonMises, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StressRefusal, testing::ValuesIn(kHostileStress), fem_test::CaseName);

}  // namespace
}  // namespace norvanta
