// Confirming the boundary conditions of an engineering model: the set-ups
// it runs and the display it chooses, which must name a problem the run
// solves.
#include <gtest/gtest.h>

#include "fem/confirm_boundary.h"
#include "tests/fem/fem_support.h"
#include "tests/support/fem_models.h"

namespace norvanta {
namespace {

using namespace fem_test;

struct Row {
    const char* name;
    bool tetrahedra, electronics, temperature, force;
    DisplayQuantity quantity;
    int32_t choice;
};

class ConfirmFemBoundaryTest : public ::testing::TestWithParam<Row> {};

// A 2 x 1 x 1 box of tetrahedra, or a square of triangles, with a region
// on its x = 0 side holding each control that is on.
std::unique_ptr<Model> ConditionedModel(const Row& row) {
    std::unique_ptr<Model> m;
    if (row.tetrahedra) {
        m = MakeModel(StructuredBox({2, 1, 1}, {2, 1, 1}));
        RegionRecord& side = AddRegion(*m);
        side.voltage = 5;
        side.temperature = 350;
        side.electronicsControl = row.electronics;
        side.temperatureControl = row.temperature;
        side.displacementControl = row.force;
        ApplyRegion(*m, 2, [](const Vec3& c) { return c[0] < 1e-9; });
    } else {
        m = fem_models::TriangleModel(fem_models::StructuredRectangle(2, 2, 1, 1));
        fem_models::HoldNodes(*m, [](const Vec3& p) { return p[0] < 1e-9 ? std::optional(5.0) : std::nullopt; });
    }
    m->hasElectronics = row.electronics;
    m->hasTemperature = row.temperature;
    m->hasForce = row.force;
    m->displayQuantity = DisplayQuantity::Pressure;
    m->panel.displayChoice = 1;
    return m;
}

TEST_P(ConfirmFemBoundaryTest, ChoosesTheQuantityOfASolvedProblem) {
    const Row& row = GetParam();
    auto m = ConditionedModel(row);
    const Status s = ConfirmFemBoundary(*m);
    ASSERT_TRUE(s.ok()) << s.reason();
    EXPECT_EQ(m->displayQuantity, row.quantity);
    EXPECT_EQ(m->panel.displayChoice, row.choice);
    EXPECT_TRUE(m->boundarySet);
    const FemMesh& mesh = *m->mesh;
    if (row.tetrahedra && (row.electronics || row.temperature)) {
        // The scalar set-up fixed the side's nodes at the problem's value.
        const double value = row.electronics ? 5 : 350;
        for (size_t n = 0; n < mesh.nodes.size(); ++n) {
            const bool onSide = mesh.nodeCoordinates[n][0] < 1e-9;
            EXPECT_EQ(mesh.nodes[n].fixed, onSide ? 1 : 0) << n;
            if (onSide) {
                EXPECT_EQ(mesh.nodes[n].potential, value) << n;
            }
        }
        EXPECT_EQ(m->scalarProblem, row.electronics ? ScalarProblem::Electric : ScalarProblem::Thermal);
    }
    if (row.tetrahedra && row.force) {
        for (size_t n = 0; n < mesh.nodes.size(); ++n)
            EXPECT_EQ(mesh.nodes[n].displacementFixed, mesh.nodeCoordinates[n][0] < 1e-9 ? 1 : 0) << n;
    }
    if (!row.tetrahedra && row.electronics) {
        // The two-dimensional boundary values gathered the held edges' values.
        for (size_t n = 0; n < mesh.nodes.size(); ++n)
            if (mesh.nodes[n].fixed) {
                EXPECT_EQ(mesh.nodes[n].contributionCount, n == 0 || n == 6 ? 1u : 2u) << n;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmFemBoundaryTest,
    ::testing::Values(
        Row{"tetrahedra electronics", true, true, false, false, DisplayQuantity::Voltage, 8},
        Row{"tetrahedra temperature", true, false, true, false, DisplayQuantity::Temperature, 4},
        Row{"tetrahedra both scalar", true, true, true, false, DisplayQuantity::Voltage, 8},
        Row{"tetrahedra force", true, false, false, true, DisplayQuantity::VonMisesStress, 6},
        Row{"tetrahedra temperature and force", true, false, true, true, DisplayQuantity::VonMisesStress, 6},
        Row{"triangles electronics", false, true, false, false, DisplayQuantity::Voltage, 8},
        Row{"triangles both scalar", false, true, true, false, DisplayQuantity::Voltage, 8},
        Row{"triangles temperature", false, false, true, false, DisplayQuantity::Temperature, 4},
        Row{"triangles force", false, false, false, true, DisplayQuantity::Pressure, 1}),
    CaseName);

// A material row on the Environment lays out the lattice, which starts the
// display on the pressure before the set-ups choose.
TEST(ConfirmFemBoundary, TheEnvironmentsMaterialCallsForTheLattice) {
    for (int row : {0, 3}) {
        auto m = MakeModel(StructuredBox({1, 1, 1}, {1, 1, 1}));
        m->regions[1]->materialRow = row;
        m->isoLevel = {};
        ASSERT_TRUE(ConfirmFemBoundary(*m).ok());
        EXPECT_EQ(m->isoLevel[1], row ? 330 : 0) << row;
        EXPECT_TRUE(m->boundarySet);
    }
}

TEST(ConfirmFemBoundary, ARefusedSetUpLeavesTheBoundaryUnset) {
    auto m = MakeModel(StructuredBox({1, 1, 1}, {1, 1, 1}));
    m->hasTemperature = true;
    m->mesh->tetrahedra[2].nodes[3] = 500;
    const Status s = ConfirmFemBoundary(*m);
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.reason().empty());
    EXPECT_FALSE(m->boundarySet);
}

}  // namespace
}  // namespace norvanta
