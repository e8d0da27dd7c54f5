/*
 * Checks how the voltages or temperatures of regions become potentials at mesh nodes. In 3D the
 * regions on the exposed faces of tetrahedra decide which nodes are fixed and at what value. In 2D
 * the nodes must be marked fixed beforehand, and the marked edges around each one supply
 * contributions that are merged into a single value. Both set-ups first test whether the model has
 * a matching problem, then check the node indices, and report the two results separately through
 * gateMet and status.
 */
#include "fem/boundary_values.h"

#include <gtest/gtest.h>

#include "fem_support.h"

namespace norvanta {
namespace {

using namespace fem_test;

using namespace fem_test;

// Selects the face in the plane z = 0, which is face 0 of the element; Back selects face 3.
bool Bottom(const Vec3& c) { return c[2] == 0; }
bool Back(const Vec3& c) { return c[0] == 0; }

// Regions 2 (5 V, 400 K) and 3 (7 V, 500 K) with both controls.
std::unique_ptr<Model> TwoRegionTetrahedron() {
    auto m = MakeModel(kOneTetrahedron);
    // The regions are appended in this order, so 5 V becomes region 2 and 7 V region 3, the
    // numbers used below.
    for (double volts : {5.0, 7.0}) {
        RegionRecord& r = AddRegion(*m);
        r.electronicsControl = r.temperatureControl = 1;
        r.voltage = volts;
        // Ties the temperature to the voltage: 5 gives 400 and 7 gives 600, so a potential shows
        // which quantity and which region it came from.
        r.temperature = volts * 100 - 100;
    }
    ApplyRegion(*m, 2, Bottom);
    ApplyRegion(*m, 3, Back);
    return m;
}

// Nodes on both faces take the value of the face met first, so 5 wins over 7, and only node 3,
// which is not on the bottom, gets 7. With both problems switched on, the voltage is used and not
// the temperature.
TEST(BoundaryValues3D, FirstFaceMetDecidesAndElectricWins) {
    auto m = TwoRegionTetrahedron();
    m->hasElectronics = m->hasTemperature = true;
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    EXPECT_EQ(m->displayQuantity, DisplayQuantity::Voltage);
    EXPECT_EQ(m->scalarProblem, ScalarProblem::Electric);
    const auto& nodes = m->mesh->nodes;
    // Face 0 (z = 0) comes before face 3 (x = 0) in the element.
    EXPECT_EQ(nodes[0].potential, 5);
    EXPECT_EQ(nodes[1].potential, 5);
    EXPECT_EQ(nodes[2].potential, 5);
    EXPECT_EQ(nodes[3].potential, 7);
    // Node 0 touches three faces, but only the two with an applied region contribute. The second
    // is counted even though the first decides the value.
    EXPECT_EQ(nodes[0].contributionCount, 2u);
    for (const FemNode& n : nodes) {
        EXPECT_TRUE(n.fixed);
        EXPECT_TRUE(n.surface);
    }
}

TEST(BoundaryValues3D, ThermalProblemTakesTemperatures) {
    auto m = TwoRegionTetrahedron();
    m->hasTemperature = true;
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    EXPECT_EQ(m->displayQuantity, DisplayQuantity::Temperature);
    EXPECT_EQ(m->scalarProblem, ScalarProblem::Thermal);
    EXPECT_EQ(m->mesh->nodes[1].potential, 400);
    EXPECT_EQ(m->mesh->nodes[3].potential, 600);
}

TEST(BoundaryValues3D, RegionWithoutTheProblemsControlHoldsNothing) {
    auto m = TwoRegionTetrahedron();
    m->hasTemperature = true;
    Region(*m, 2)->temperatureControl = 0;
    Region(*m, 3)->temperatureControl = 0;
    // A control of another kind must not fix the potential. The nodes still count as surface
    // nodes, as that depends on the exposed faces and not on the controls.
    Region(*m, 3)->forceControl = 1;
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    for (const FemNode& n : m->mesh->nodes) {
        EXPECT_FALSE(n.fixed);
        EXPECT_TRUE(n.surface);
    }
}

TEST(BoundaryValues3D, FacesGivenBackToEnvironmentOrEnclosureAreFree) {
    auto m = TwoRegionTetrahedron();
    m->hasElectronics = true;
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    // Regions 0 and 1 give no boundary values. The second set-up has to clear the flags and counts
    // left by the first, or the nodes would stay fixed at their old voltages.
    ApplyRegion(*m, 1, Bottom);
    ApplyRegion(*m, 0, Back);
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    for (const FemNode& n : m->mesh->nodes) {
        EXPECT_FALSE(n.fixed);
        EXPECT_TRUE(n.surface);
        EXPECT_EQ(n.contributionCount, 0u);
    }
}

// Neither electronics nor temperature is switched on, so the call must return before it touches
// the model. Pressure serves as a marker that would be overwritten otherwise.
TEST(BoundaryValues3D, GateUnmetChangesNothing) {
    auto m = TwoRegionTetrahedron();
    m->displayQuantity = DisplayQuantity::Pressure;
    EXPECT_FALSE(SetFemBoundaryValues3D(*m).gateMet);
    EXPECT_EQ(m->displayQuantity, DisplayQuantity::Pressure);
    for (const FemNode& n : m->mesh->nodes) EXPECT_FALSE(n.fixed || n.surface);
}

TEST(BoundaryValues3D, RefusesANodeIndexOutsideTheMesh) {
    auto m = TwoRegionTetrahedron();
    m->hasElectronics = true;
    // The mesh has nodes 0 to 3, so 4 is the first index out of range. The gate is met, but the
    // call fails and the problem kind stays None.
    m->mesh->tetrahedra[0].nodes[3] = 4;
    const FemOutcome set = SetFemBoundaryValues3D(*m);
    EXPECT_TRUE(set.gateMet);
    EXPECT_FALSE(set.status.ok());
    EXPECT_EQ(m->scalarProblem, ScalarProblem::None);
}

// 40 tetrahedra that share node 0 only: 120 exposed faces touch it.
TEST(BoundaryValues3D, ContributionsBeyondTheHundredthAreDropped) {
    MeshSource star;
    star.nodes.push_back({0, 0, 0});
    for (int t = 0; t < 40; ++t) {
        // Steps of 0.15 rad with a width of 0.05 keep the tetrahedra apart: the last one ends at
        // 5.9, short of a full turn. With no shared faces, each adds three exposed faces at node
        // 0.
        const double a = t * 0.15;
        const uint32_t first = uint32_t(star.nodes.size());
        star.nodes.push_back({std::cos(a), std::sin(a), 0.1});
        star.nodes.push_back({std::cos(a + 0.05), std::sin(a + 0.05), 0.1});
        star.nodes.push_back({std::cos(a + 0.02), std::sin(a + 0.02), 0.5});
        star.tetrahedra.push_back({0, first, first + 1, first + 2});
    }
    auto m = MakeModel(star);
    m->hasElectronics = true;
    for (double volts : {3.0, 9.0}) {
        fem_test::AddVoltageRegion(*m, volts);
    }
    ApplyRegion(*m, 3, [](const Vec3&) { return true; });
    // Overrides region 3 on the first tetrahedron only, and so has to come after ApplyRegion. The
    // first contribution is then 3 V and the later ones 9 V.
    for (size_t f = 0; f < 4; ++f) m->mesh->tetrahedra[0].faceRegions[f] = 2;
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    const FemNode& centre = m->mesh->nodes[0];
    EXPECT_EQ(centre.contributionCount, uint32_t(kMaxNodeContributions));
    // The first contribution decides, while the last slot kept holds a 9, so the list fills in
    // element order and the 20 surplus values are dropped.
    EXPECT_EQ(centre.potential, 3.0);
    EXPECT_EQ(centre.contributionValues[kMaxNodeContributions - 1], 9.0);
}

}  // namespace
}  // namespace norvanta

namespace norvanta {
namespace {

// Edge k runs from node k to the next one, and edge 2 back to node 0. For nodes {0, 1, 2} the
// marks {1, 0, 1} mean the edges 0-1 and 2-0, which both touch node 0.
struct Triangle2D {
    std::array<uint32_t, 3> nodes;
    int32_t owner;
    std::array<uint8_t, 3> boundaryEdges;
};

// A triangle mesh in z = 0 with regions 2 (3 V) and 3 (8 V).
std::unique_ptr<Model> TriangleModel(const std::vector<Vec3>& points, const std::vector<Triangle2D>& triangles) {
    auto m = std::make_unique<Model>();
    m->analysisKind = AnalysisKind::FiniteElement;
    m->hasElectronics = true;
    m->mesh = std::make_unique<FemMesh>();
    FemMesh& mesh = *m->mesh;
    mesh.nodeCoordinates = points;
    // Nodes and coordinates are parallel arrays with the same index, so they must have equal
    // length.
    mesh.nodes.assign(points.size(), FemNode{});
    mesh.nodeCount = int32_t(points.size());
    for (const Triangle2D& t : triangles) {
        MeshElement& e = AppendTriangle(mesh, points[t.nodes[0]], points[t.nodes[1]], points[t.nodes[2]], uint32_t(t.owner));
        for (size_t k = 0; k < 3; ++k) {
            e.nodes[k] = t.nodes[k];
            e.boundaryEdge()[k] = t.boundaryEdges[k];
        }
    }
    // The two default regions, 0 and 1, have to exist before AddRegion, so that the voltages land
    // in regions 2 and 3.
    m->regionCount = 2;
    for (int r = 0; r < 2; ++r) m->regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(*m, r));
    fem_test::AddRegion(*m).voltage = 3;
    fem_test::AddRegion(*m).voltage = 8;
    return m;
}

struct Merge2DCase {
    const char* name;
    std::vector<Vec3> points;
    std::vector<Triangle2D> triangles;
    // Shows whether a value was written: free nodes must keep it, and a fixed node without
    // contributions must lose it.
    double startingPotential;  // of every node before the set-up
    double expected;           // at fixed node 0
};

void PrintTo(const Merge2DCase& c, std::ostream* os) { *os << c.name; }

// In the first case the edge midpoints are (-0.5, 0) with 3 V and (0.5, 0) with 8 V; no fit is
// possible on a line, so the first value, 3, is kept. In the case without a marked edge at node 0,
// the mark is on the opposite edge 1-2, and the old 5 becomes 0.
const Merge2DCase kMerges[] = {
    // Two edges along the x axis: Syy = Sxy = 0, so D = 0 and the first value holds.
    {"straight boundary", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
     {{{3, 0, 2}, 2, {1, 0, 0}}, {{0, 1, 2}, 3, {1, 0, 0}}}, 0, 3},
    // A corner whose two edges carry the same voltage.
    {"corner of one voltage", {{0, 0, 0}, {2, 0.5, 0}, {-0.3, 1.7, 0}},
     {{{0, 1, 2}, 3, {1, 0, 1}}}, 0, 8},
    // Midpoints at +-x and +-y: the fit of the constant vanishes, sum s^2 = 0.
    {"symmetric cross", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
     {{{0, 1, 2}, 2, {1, 0, 1}}, {{0, 3, 4}, 3, {1, 0, 1}}}, 0, 3},
    // No marked edge: the cleared first value.
    {"no marked edge", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 2, {0, 1, 0}}}, 5, 0},
    // Owner 0 or beyond the regions: the edge's first node's own potential.
    {"owner region 0", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 0, {1, 0, 0}}}, 4.5, 4.5},
    {"owner past the regions", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 9, {1, 0, 0}}}, -2, -2},
};

class BoundaryValues2D : public testing::TestWithParam<Merge2DCase> {};

TEST_P(BoundaryValues2D, FixedNodeMergesItsContributions) {
    auto m = TriangleModel(GetParam().points, GetParam().triangles);
    for (FemNode& n : m->mesh->nodes) n.potential = GetParam().startingPotential;
    // The 2D set-up merges values only at nodes already fixed, so the test sets the flag itself.
    // The other nodes stay free and serve as the control.
    m->mesh->nodes[0].fixed = 1;
    ASSERT_TRUE(SetFemBoundaryValues2D(*m).done());
    EXPECT_NEAR(m->mesh->nodes[0].potential, GetParam().expected, 1e-14);
    for (size_t n = 1; n < m->mesh->nodes.size(); ++n)
        EXPECT_EQ(m->mesh->nodes[n].potential, GetParam().startingPotential) << "free nodes are left alone";
}

INSTANTIATE_TEST_SUITE_P(Table, BoundaryValues2D, testing::ValuesIn(kMerges), fem_test::CaseName);

TEST(BoundaryValues2DFan, KeepsAHundredContributionsAndTheirCommonValue) {
    std::vector<Vec3> points = {{0, 0, 0}};
    std::vector<Triangle2D> triangles;
    // Each of the 60 triangles has two marked edges at node 0, which makes 120 contributions for
    // 100 places. They stand 6 degrees apart and share no edge. As they all carry 8 V, the merge
    // must give 8 whichever of them are dropped.
    for (int t = 0; t < 60; ++t) {
        const double a = 2 * 3.14159265358979 * t / 60, b = 2 * 3.14159265358979 * (t + 0.5) / 60;
        points.push_back({std::cos(a), std::sin(a), 0});
        points.push_back({std::cos(b), std::sin(b), 0});
        triangles.push_back({{0, uint32_t(points.size() - 2), uint32_t(points.size() - 1)}, 3, {1, 0, 1}});
    }
    auto m = TriangleModel(points, triangles);
    m->mesh->nodes[0].fixed = 1;
    ASSERT_TRUE(SetFemBoundaryValues2D(*m).done());
    EXPECT_EQ(m->mesh->nodes[0].contributionCount, uint32_t(kMaxNodeContributions));
    EXPECT_NEAR(m->mesh->nodes[0].potential, 8, 1e-12);
}

TEST(BoundaryValues2DFan, GateAndIndicesAreChecked) {
    auto m = TriangleModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 2, {1, 1, 1}}});
    m->mesh->nodes[0].fixed = 1;
    m->hasElectronics = false;
    EXPECT_FALSE(SetFemBoundaryValues2D(*m).gateMet);
    EXPECT_EQ(m->mesh->nodes[0].potential, 0.0);
    // Plasma alone meets the gate while electronics is still off.
    m->plasma = true;
    // Index 3 is one past the three nodes. The zero count below shows that no contribution was
    // stored before the call failed.
    m->mesh->facets[0].nodes[2] = 3;
    const FemOutcome set = SetFemBoundaryValues2D(*m);
    EXPECT_TRUE(set.gateMet);
    EXPECT_FALSE(set.status.ok());
    EXPECT_EQ(m->mesh->nodes[0].contributionCount, 0u);
}

}  // namespace
}  // namespace norvanta
