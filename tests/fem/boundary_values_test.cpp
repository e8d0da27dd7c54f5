#include "fem/boundary_values.h"

#include <gtest/gtest.h>

#include "fem_support.h"

namespace norvanta {
namespace {

using fem_test::AddRegion;
using fem_test::ApplyRegion;
using fem_test::MakeModel;
using fem_test::MeshSource;

const MeshSource kOneTetrahedron = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}}};

bool Bottom(const Vec3& c) { return c[2] == 0; }
bool Back(const Vec3& c) { return c[0] == 0; }

// Regions 2 (5 V, 400 K) and 3 (7 V, 500 K) with both controls.
std::unique_ptr<Model> TwoRegionTetrahedron() {
    auto m = MakeModel(kOneTetrahedron);
    for (double volts : {5.0, 7.0}) {
        RegionRecord& r = AddRegion(*m);
        r.electronicsControl = r.temperatureControl = 1;
        r.voltage = volts;
        r.temperature = volts * 100 - 100;
    }
    ApplyRegion(*m, 2, Bottom);
    ApplyRegion(*m, 3, Back);
    return m;
}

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
    ApplyRegion(*m, 1, Bottom);
    ApplyRegion(*m, 0, Back);
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    for (const FemNode& n : m->mesh->nodes) {
        EXPECT_FALSE(n.fixed);
        EXPECT_TRUE(n.surface);
        EXPECT_EQ(n.contributionCount, 0u);
    }
}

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
        RegionRecord& r = AddRegion(*m);
        r.electronicsControl = 1;
        r.voltage = volts;
    }
    ApplyRegion(*m, 3, [](const Vec3&) { return true; });
    for (size_t f = 0; f < 4; ++f) m->mesh->tetrahedra[0].faceRegions[f] = 2;
    ASSERT_TRUE(SetFemBoundaryValues3D(*m).done());
    const FemNode& centre = m->mesh->nodes[0];
    EXPECT_EQ(centre.contributionCount, uint32_t(kMaxNodeContributions));
    EXPECT_EQ(centre.potential, 3.0);
    EXPECT_EQ(centre.contributionValues[kMaxNodeContributions - 1], 9.0);
}

}  // namespace
}  // namespace norvanta
