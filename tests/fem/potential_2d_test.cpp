// Relaxation on triangle meshes: exact discrete solutions (a linear field,
// the foot of the altitude), the analytic potential of an annulus with its
// order, the sweep counts of a call and the vector relations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "fem/potential_2d.h"
#include "fem/potential_solver.h"
#include "tests/support/fem_models.h"

namespace norvanta {
namespace {

using fem_models::HoldNodes;
using fem_models::TriangleModel;
using fem_models::TriangleSource;

double MaxError(const Model& m, const std::function<double(const Vec3&)>& exact) {
    double worst = 0;
    for (size_t n = 0; n < m.mesh->nodes.size(); ++n)
        worst = std::max(worst, std::abs(m.mesh->nodes[n].potential - exact(m.mesh->nodeCoordinates[n])));
    return worst;
}

// Calls the relaxation, as frames do, until a call changes no potential by
// more than `settled`; the number of calls.
int RelaxUntilSettled(Model& m, double settled, int maxCalls) {
    std::vector<double> before(m.mesh->nodes.size());
    for (int call = 1; call <= maxCalls; ++call) {
        for (size_t n = 0; n < before.size(); ++n) before[n] = m.mesh->nodes[n].potential;
        const FemOutcome o = SolveFemPotential2D(m);
        EXPECT_TRUE(o.done()) << o.status.reason();
        double change = 0;
        for (size_t n = 0; n < before.size(); ++n)
            change = std::max(change, std::abs(m.mesh->nodes[n].potential - before[n]));
        if (change <= settled) return call;
    }
    return maxCalls;
}

std::optional<double> OppositeSides(const Vec3& p) {
    if (p[0] < 1e-9) return 0.0;
    if (p[0] > 1 - 1e-9) return 1.0;
    return std::nullopt;
}

// The unit square held at 0 and 1 on its left and right edges.
std::unique_ptr<Model> HeldSquare(const TriangleSource& source) {
    auto m = TriangleModel(source);
    m->hasElectronics = true;
    HoldNodes(*m, OppositeSides);
    return m;
}

TEST(Potential2D, UnitSquareHeldOnOppositeEdgesConvergesToTheLinearField) {
    const struct {
        const char* name;
        TriangleSource source;
    } squares[] = {
        {"structured", fem_models::StructuredRectangle(8, 8, 1, 1)},
        {"unstructured", fem_models::GmshTriangles(std::string(NORVANTA_TEST_DATA) + "/unit_square.msh")},
    };
    for (const auto& [fixture, source] : squares) {
        ASSERT_FALSE(source.triangles.empty()) << fixture;
        auto m = HeldSquare(source);
        int calls = 0;
        double error = 1;
        while (error > 1e-6 && calls < 5000) {
            ASSERT_TRUE(SolveFemPotential2D(*m).done());
            ++calls;
            error = MaxError(*m, [](const Vec3& p) { return p[0]; });
        }
        EXPECT_LE(error, 1e-6) << fixture << " after " << calls << " calls";
        std::cout << fixture << ": max error " << error << " after " << calls << " calls\n";
    }
}

// The written rule, a node meeting only its first triangle, keeps no linear
// field: a free node of the structured square must not move off it.
TEST(Potential2D, ALinearFieldIsAFixedPoint) {
    auto m = HeldSquare(fem_models::StructuredRectangle(8, 8, 1, 1));
    for (size_t n = 0; n < m->mesh->nodes.size(); ++n) m->mesh->nodes[n].potential = m->mesh->nodeCoordinates[n][0];
    int sweeps = 0;
    ASSERT_TRUE(SolveFemPotential2D(*m, &sweeps).done());
    EXPECT_LE(MaxError(*m, [](const Vec3& p) { return p[0]; }), 1e-14);
}

// Order of the nodal error against V ln(r/a) / ln(b/a) on refined rings.
TEST(Potential2D, AnnulusConvergesToTheLogarithmicPotentialAtSecondOrder) {
    const double a = 1, b = 2, volts = 1;
    auto exact = [&](const Vec3& p) { return volts * std::log(std::hypot(p[0], p[1]) / a) / std::log(b / a); };
    std::vector<double> errors;
    for (int rings : {4, 8, 16}) {
        auto m = TriangleModel(fem_models::Annulus(a, b, rings, 8 * rings));
        m->hasElectronics = true;
        HoldNodes(*m, [&](const Vec3& p) -> std::optional<double> {
            const double r = std::hypot(p[0], p[1]);
            if (r < a + 1e-9) return 0.0;
            if (r > b - 1e-9) return volts;
            return std::nullopt;
        });
        RelaxUntilSettled(*m, 1e-13, 100000);
        errors.push_back(MaxError(*m, exact));
    }
    for (size_t k = 1; k < errors.size(); ++k) {
        const double order = std::log2(errors[k - 1] / errors[k]);
        EXPECT_GE(order, 1.5) << "errors " << errors[k - 1] << " -> " << errors[k];
        std::cout << "annulus max error " << errors[k - 1] << " -> " << errors[k] << ", order " << order << "\n";
    }
}

// The triangle (0, 0), (1, 0), (0, 1) with vertex 0 free and vertices 1 and
// 2 held at 1 and 0 by edges of their own further on; node 4 lies only in
// a triangle whose other nodes both hold 1.
TEST(Potential2D, SingleTriangleCases) {
    TriangleSource s;
    s.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1.5, -1, 0}, {0, 2, 0}, {-1, 1.5, 0}};
    s.triangles = {{0, 1, 2}, {1, 3, 4}, {2, 5, 6}};
    auto m = TriangleModel(s);
    m->hasElectronics = true;
    FemMesh& mesh = *m->mesh;
    for (auto [node, volts] : {std::pair{1, 1.0}, {3, 1.0}, {2, 0.0}, {5, 0.0}}) {
        mesh.nodes[size_t(node)].fixed = 1;
        mesh.nodes[size_t(node)].potential = volts;
    }
    // Only the edges 1-3 and 2-5 carry values, each its first node's.
    mesh.facets[1].boundaryEdge()[0] = 1;
    mesh.facets[2].boundaryEdge()[0] = 1;
    ASSERT_TRUE(SolveFemPotential2D(*m).done());
    const auto& nodes = m->mesh->nodes;
    EXPECT_DOUBLE_EQ(nodes[0].potential, 0.5) << "the foot of the altitude, the midpoint of the opposite edge";
    EXPECT_DOUBLE_EQ(nodes[4].potential, 1.0);
    EXPECT_DOUBLE_EQ(nodes[6].potential, 0.0);
    EXPECT_DOUBLE_EQ(nodes[1].potential, 1.0);
    EXPECT_DOUBLE_EQ(nodes[2].potential, 0.0);
}

TEST(Potential2D, ACallSweepsOnceWhenSettledAndAtMostOneHundredTimes) {
    struct Row {
        const char* name;
        int cells;
        double volts;
        bool startLinear;
        int sweeps;
    };
    const Row rows[] = {
        {"settled", 8, 1, true, 1},
        {"far from settling", 30, 100, false, kMaxRelaxationSweeps},
    };
    for (const Row& row : rows) {
        auto m = TriangleModel(fem_models::StructuredRectangle(row.cells, row.cells, 1, 1));
        m->hasElectronics = true;
        HoldNodes(*m, [&](const Vec3& p) -> std::optional<double> {
            if (const std::optional<double> side = OppositeSides(p)) return *side * row.volts;
            return std::nullopt;
        });
        // No current from the held nodes, so the vector values stay put.
        Region(*m, 1)->conductivity = 0;
        if (row.startLinear)
            for (size_t n = 0; n < m->mesh->nodes.size(); ++n)
                m->mesh->nodes[n].potential = row.volts * m->mesh->nodeCoordinates[n][0];
        int sweeps = 0;
        ASSERT_TRUE(SolveFemPotential2D(*m, &sweeps).done());
        EXPECT_EQ(sweeps, row.sweeps) << row.name;
    }
}

TEST(Potential2D, ZeroAreaTrianglesLeaveTheLinearFieldAlone) {
    TriangleSource s = fem_models::StructuredRectangle(6, 6, 1, 1);
    // A sliver along the bottom edge and a triangle on a repeated node.
    s.triangles.push_back({0, 1, 2});
    s.triangles.push_back({8, 8, 9});
    auto m = HeldSquare(s);
    RelaxUntilSettled(*m, 1e-14, 20000);
    EXPECT_LE(MaxError(*m, [](const Vec3& p) { return p[0]; }), 1e-9);
    for (const FemNode& n : m->mesh->nodes) {
        EXPECT_TRUE(std::isfinite(n.vectorPotential[1]) && std::isfinite(n.vectorPotential[2]));
        EXPECT_TRUE(std::isfinite(n.magneticField[2]));
    }
}

// One free triangle: its last vertex solves the triangle's relation
// sum e_b.x w_b = T_x, with T_x from the magnetisation over the perimeter;
// without a magnetised owner, or without inputs, v and w stay zero.
TEST(Potential2D, MagnetisationDrivesTheVectorRelation) {
    struct Row {
        const char* name;
        int owner;
        bool noMagnetisation;
        bool moves;
    };
    const Row rows[] = {
        {"magnetised owner", 2, false, true},
        {"owner region 0", 0, false, false},
        {"marked without magnetisation", 2, true, false},
    };
    for (const Row& row : rows) {
        TriangleSource s;
        s.nodes = {{0, 0, 0}, {2, 0, 0}, {0.5, 1, 0}};
        s.triangles = {{0, 1, 2}};
        auto m = TriangleModel(s);
        m->hasElectronics = true;
        RegionRecord& magnet = fem_models::AddControlledObject(*m, ControlKind::Electronics);
        const double mz = 1e-6;
        magnet.magnetisation = {0, 0, mz};
        MeshElement& t = m->mesh->facets[0];
        t.ownerRegion = row.owner;
        t.noMagnetisation = row.noMagnetisation;
        t.vertexVectors[1] = {1, 1, 1};  // q of every vertex
        int sweeps = 0;
        ASSERT_TRUE(SolveFemPotential2D(*m, &sweeps).done());
        const auto& nodes = m->mesh->nodes;
        double relation = 0, moved = 0;
        for (size_t a = 0; a < 3; ++a) {
            const Vec3& from = s.nodes[(a + 1) % 3];
            const Vec3& to = s.nodes[(a + 2) % 3];
            relation += (to[0] - from[0]) * nodes[a].vectorPotential[2];
            moved += std::abs(nodes[a].vectorPotential[2]);
            EXPECT_EQ(nodes[a].vectorPotential[1], 0.0) << row.name << ": the in-plane magnetisation is zero";
        }
        const double perimeter = 2 + std::hypot(1.5, 1) + std::hypot(0.5, 1);
        const double tx = row.moves ? -perimeter * mz / kMagneticConstant : 0.0;
        EXPECT_NEAR(relation, tx, 1e-12 * perimeter) << row.name;
        EXPECT_EQ(moved > 0, row.moves) << row.name;
    }
}

// A held node's gradient is -phi grad(lambda) of its hat function, and its
// current that times the conductivity and the thickness; an owner region 0
// takes the Environment's conductivity.
TEST(Potential2D, HeldNodesCarryTheConductionCurrentOfTheirHatFunction) {
    TriangleSource s;
    s.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    s.triangles = {{0, 1, 2}};
    auto m = TriangleModel(s);
    m->hasElectronics = true;
    m->meshThickness = 0.002;
    Region(*m, 1)->conductivity = 5;
    HoldNodes(*m, [](const Vec3& p) { return p[1] == 0 ? std::optional(3.0) : std::nullopt; });
    ASSERT_TRUE(SolveFemPotential2D(*m).done());
    // grad(lambda) is (-1, -1) at node 0 and (1, 0) at node 1 in this triangle.
    const struct {
        size_t node;
        std::array<double, 2> gradient;
    } rows[] = {{0, {3, 3}}, {1, {-3, 0}}};
    for (const auto& row : rows) {
        const FemNode& held = m->mesh->nodes[row.node];
        for (size_t c = 0; c < 2; ++c) {
            EXPECT_DOUBLE_EQ(held.potentialGradient[c], row.gradient[c]) << row.node;
            EXPECT_DOUBLE_EQ(held.conductionCurrent[c], 5 * 0.002 * row.gradient[c]) << row.node;
        }
    }
}

TEST(Potential2D, RefusesWithoutItsGateOrWithBadIndices) {
    auto m = TriangleModel(fem_models::StructuredRectangle(2, 2, 1, 1));
    m->mesh->nodes[4].potential = 2;
    EXPECT_FALSE(SolveFemPotential2D(*m).gateMet);
    EXPECT_EQ(m->mesh->nodes[4].potential, 2);
    m->hasTemperature = true;
    EXPECT_FALSE(SolveFemPotential2D(*m).gateMet) << "triangle meshes have no thermal solve";
    m->hasElectronics = true;
    m->mesh->facets[3].nodes[1] = 99;
    const FemOutcome o = SolveFemPotential2D(*m);
    EXPECT_TRUE(o.gateMet);
    EXPECT_FALSE(o.status.ok());
    EXPECT_EQ(m->mesh->nodes[4].potential, 2);
}

}  // namespace
}  // namespace norvanta
