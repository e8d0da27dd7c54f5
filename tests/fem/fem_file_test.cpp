// Solved engineering models through the project file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fem/boundary_values.h"
#include "fem/potential_solver.h"
#include "fem/stress_solver.h"
#include "fem_support.h"

namespace norvanta {
namespace {

using namespace fem_test;

// Rounds a solver's double to single precision, the precision at which the tests expect nodal
// results back, so they can compare with exact equality instead of a tolerance.
float F32(double v) { return float(v); }

class SolvedProjectFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps the files apart when several test processes run at once; TearDown
        // removes the file.
        path_ = std::filesystem::temp_directory_path() / ("fem_file_test_" + std::to_string(getpid()) + ".fem");
        model_ = fem_test::MakeModel(fem_test::StructuredBox({4, 2, 2}, {0.04, 0.02, 0.02}));
        Model& m = *model_;
        m.hasTemperature = m.hasForce = true;
        RegionRecord& hot = AddRegion(m);
        hot.temperatureControl = hot.displacementControl = 1;
        hot.temperature = 350;
        RegionRecord& cold = AddRegion(m);
        cold.temperatureControl = cold.forceControl = 1;
        cold.temperature = 280;
        cold.force = {0, 0, -500};
        // MakeModel already holds regions 0 and 1, so the two added above are 2 (hot, at x = 0)
        // and 3 (cold, at x = 0.04).
        ApplyRegion(m, 2, [](const Vec3& c) { return c[0] < 1e-12; });
        ApplyRegion(m, 3, [](const Vec3& c) { return c[0] > 0.04 - 1e-12; });
        // Both set-ups come before the solves, which need the held nodes and loads in place.
        ASSERT_TRUE(SetFemBoundaryValues3D(m).done());
        ASSERT_TRUE(SetStressBoundaryConditions(m).done());
        ASSERT_TRUE(SolveFemPotential3D(m).done());
        ASSERT_TRUE(SolveStress(m).done());
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Saves the solved model and reads it into a fresh one, so nothing can match merely by having
    // stayed in memory. A function returning a value cannot use ASSERT, so a failure here does not
    // stop the test, and callers check the mesh before using it.
    std::unique_ptr<Model> SavedAndOpened() {
        EXPECT_TRUE(Data().SaveFem(*model_, path_.string()).ok());
        auto opened = std::make_unique<Model>();
        const Status s = Data().OpenFem(*opened, path_.string());
        EXPECT_TRUE(s.ok()) << s.reason();
        return opened;
    }

    std::filesystem::path path_;
    std::unique_ptr<Model> model_;
};

TEST_F(SolvedProjectFile, StressResultsAndHoldsComeBack) {
    auto opened = SavedAndOpened();
    ASSERT_TRUE(opened->mesh);
    EXPECT_EQ(opened->displayQuantity, DisplayQuantity::VonMisesStress);
    size_t held = 0;
    for (size_t n = 0; n < opened->mesh->nodes.size(); ++n) {
        const FemNode &read = opened->mesh->nodes[n], &written = model_->mesh->nodes[n];
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(read.displacement[c], F32(written.displacement[c]));
        EXPECT_EQ(read.vonMises, F32(written.vonMises));
        EXPECT_EQ(read.displacementFixed, written.displacementFixed);
        EXPECT_FALSE(read.fixed) << "the thermal problem needs its set-up again";
        held += read.displacementFixed;
    }
    // Two cells along y and z give 3 x 3 = 9 nodes on the x = 0 end, and only the hot region holds
    // displacements.
    EXPECT_EQ(held, 9u);
}

TEST_F(SolvedProjectFile, TemperaturesAndFixingsComeBackAndSolveAgain) {
    // The display quantity at saving decides which results and holds return: here the thermal
    // fixings but no displacement holds, the reverse of the stress test.
    model_->displayQuantity = DisplayQuantity::Temperature;
    auto opened = SavedAndOpened();
    ASSERT_TRUE(opened->mesh);
    EXPECT_EQ(opened->scalarProblem, ScalarProblem::Thermal);
    size_t fixed = 0;
    for (size_t n = 0; n < opened->mesh->nodes.size(); ++n) {
        const FemNode &read = opened->mesh->nodes[n], &written = model_->mesh->nodes[n];
        EXPECT_EQ(read.temperature, F32(written.temperature));
        EXPECT_EQ(read.potential, F32(written.potential));
        EXPECT_EQ(read.fixed, written.fixed);
        EXPECT_FALSE(read.displacementFixed);
        fixed += read.fixed;
    }
    // Both ends hold a temperature, hence 9 + 9 nodes.
    EXPECT_EQ(fixed, 18u);
    opened->hasForce = false;
    // No set-up call precedes this solve, so the fixings and potentials read from the file must be
    // enough for it.
    const FemOutcome solved = SolveFemPotential3D(*opened);
    ASSERT_TRUE(solved.done()) << solved.status.reason();
    for (size_t n = 0; n < opened->mesh->nodes.size(); ++n) {
        const double x = opened->mesh->nodeCoordinates[n][0];
        // The field falls linearly by 70 between the ends, for example to 315 at x = 0.02.
        EXPECT_NEAR(opened->mesh->nodes[n].temperature, 350 - 70 * x / 0.04, 1e-4);
    }
}

}  // namespace
}  // namespace norvanta
