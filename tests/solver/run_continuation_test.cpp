// The frame advance on the solver's own steps and the project file: a run
// that is saved, reopened and continued keeps its state, a run that
// diverges restarts with a tenth of dt0 and runs on, and an unsaved run
// writes no files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "files/data.h"
#include "flow_cases.h"
#include "solver/advance/frame_advance.h"
#include "tests/files/project_files_support.h"

namespace norvanta {
namespace {

using flow_cases::kAir;
using project_test::TempDir;

constexpr int kFluidCells = 6;
constexpr double kSpacing = 0.01;
constexpr double kDt = 1.0 / 1024;  // exact as a float, as the file keeps it

// A closed box of air as the mesh and boundary dialogs leave it, whose
// uniform start velocity the walls turn into a flow worth storing.
std::unique_ptr<Model> BoxRun(double dt, Vec3 startVelocity) {
    auto m = flow_cases::ClosedBox(kFluidCells, kSpacing);
    if (!m) return m;
    const int n = kFluidCells + 7;
    m->meshNumber = {kFluidCells, kFluidCells, kFluidCells};
    m->gridMax = {(n - 1) * kSpacing, (n - 1) * kSpacing, (n - 1) * kSpacing};
    m->geometryExtent = {kFluidCells * kSpacing, kFluidCells * kSpacing, kFluidCells * kSpacing};
    m->geometryPresent = m->boundarySet = m->meshSet = true;
    m->boundarySettings.initialVelocity = startVelocity;
    m->autoAdjust = false;
    flow_cases::SetTimeIncrement(*m, dt);
    m->saveInterval = 3 * dt;
    return m;
}

// The solver's calls, with the voxeliser played by LayClosedBox whenever the
// geometry is not ready: at the first step, after a restart and after an
// open.
AdvanceCalls BoxCalls(Model& m, Data& data) {
    AdvanceCalls calls = SolverAdvanceCalls(m, data);
    calls.updateGeometryForStep = [&m] {
        AdaptTimeIncrement(m);
        if (m.geometryReady) return Status::Ok();
        flow_cases::LayClosedBox(m);
        m.geometryReady = true;
        return Status::Ok();
    };
    return calls;
}

struct CellState {
    Vec3 velocity;
    double pressure, temperature;
    bool solid;
};

std::vector<CellState> States(const Model& m) {
    std::vector<CellState> states;
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        const FluidCell& c = cells.data[n];
        states.push_back({c.velocity, c.pressure, c.temperature, c.solid != 0});
    }
    return states;
}

double AsStored(double v) { return double(float(v)); }

TEST(RunContinuation, AReopenedRunContinuesFromItsLastFrame) {
    TempDir dir;
    const std::string path = dir.File("box.dsf");
    auto first = BoxRun(kDt, {0.05, 0.02, 0});
    ASSERT_TRUE(first);
    Data save;
    ASSERT_TRUE(save.SaveDsf(*first, path));
    const AdvanceCalls firstCalls = BoxCalls(*first, save);
    first->running = true;
    // Frames after steps 3 and 6, stored as steps 2 and 5.
    for (int step = 0; step < 6; ++step) ASSERT_TRUE(AdvanceFrame(*first, firstCalls));
    ASSERT_EQ(first->stepCount, 6);
    const std::vector<CellState> atLastFrame = States(*first);
    const double speedAtLastFrame = flow_cases::LargestSpeed(*first);
    ASSERT_GT(speedAtLastFrame, 0.01);
    const double environmentVolume = Region(*first, 1)->cellVolume;
    ASSERT_GT(environmentVolume, 0);

    for (const int replayFrames : {0, 2}) {
        SCOPED_TRACE(replayFrames);
        Model second;
        Data open;
        ASSERT_TRUE(open.OpenDsf(second, path));
        ASSERT_EQ(second.frames.size(), 3u);
        ASSERT_TRUE(second.resultsLoaded);
        ASSERT_EQ(second.frames.back().step, 5);
        AdvanceCalls calls = BoxCalls(second, open);
        for (int f = 0; f < replayFrames; ++f) ASSERT_TRUE(AdvanceFrame(second, calls));
        int initialConditions = 0;
        calls.initializeCellsFromMaterials = [&, set = calls.initializeCellsFromMaterials] {
            ++initialConditions;
            set();
        };
        calls.initializeUniformFlow = [&, set = calls.initializeUniformFlow] {
            ++initialConditions;
            set();
        };
        // The state the step starts from: what the frame loaded and the
        // rebuild made, before the boundary conditions change the walls.
        std::vector<CellState> atStart;
        int32_t stepAtStart = -1;
        double timeAtStart = -1;
        calls.applyFlowBoundaryConditions = [&, apply = calls.applyFlowBoundaryConditions] {
            if (atStart.empty()) {
                atStart = States(second);
                stepAtStart = second.stepCount;
                timeAtStart = second.time;
            }
            return apply();
        };
        second.running = true;
        ASSERT_TRUE(AdvanceFrame(second, calls));

        EXPECT_EQ(initialConditions, 0);
        EXPECT_EQ(stepAtStart, 6) << "the stored step + 1";
        EXPECT_EQ(timeAtStart, AsStored(first->time));
        EXPECT_EQ(second.stepCount, 7);
        EXPECT_FALSE(second.resultsLoaded);
        EXPECT_TRUE(second.replayPaused);
        ASSERT_EQ(atStart.size(), atLastFrame.size());
        size_t differing = 0, fluidSolid = 0;
        const GridView<FluidCell> cells = second.fluidGrid.view();
        for (size_t n = 0; n < atStart.size(); ++n) {
            const CellState &a = atLastFrame[n], &b = atStart[n];
            bool same = b.pressure == AsStored(a.pressure) && b.temperature == AsStored(a.temperature);
            for (size_t c = 0; c < 3; ++c) same = same && b.velocity[c] == AsStored(a.velocity[c]);
            if (!same) ++differing;
            if (cells.data[n].materialRow == kAir && b.solid) ++fluidSolid;
        }
        EXPECT_EQ(differing, 0u) << "the fields are the last frame's, rounded as it stores them";
        EXPECT_EQ(fluidSolid, 0u) << "the solid flags are rebuilt";
        // The reopened grid's spacing is the stored float.
        const double volume = environmentVolume * std::pow(float(kSpacing) / kSpacing, 3);
        EXPECT_NEAR(Region(second, 1)->cellVolume, volume, 1e-12 * volume) << "the volumes are rebuilt";
        // The flow goes on from there instead of starting again.
        EXPECT_NEAR(flow_cases::LargestSpeed(second), speedAtLastFrame, 0.2 * speedAtLastFrame);
    }
}

TEST(RunContinuation, ADivergingRunRestartsWithATenthOfDt0AndRunsOn) {
    // At dt0 the start flow crosses two cells per step, which the explicit
    // advection does not survive for long; at a tenth of it, it settles.
    const double speed = 1.0, dt0 = 2 * kSpacing / speed;
    auto m = BoxRun(dt0, {speed, 0.5 * speed, 0});
    ASSERT_TRUE(m);
    m->autoAdjust = true;
    m->saveInterval = 1e9;
    Data data;
    const AdvanceCalls calls = BoxCalls(*m, data);
    m->running = true;
    int callsBeforeRestart = 0;
    for (; m->restartCount == 0 && callsBeforeRestart < 20; ++callsBeforeRestart)
        ASSERT_TRUE(AdvanceFrame(*m, calls)) << "every call ends with a step";
    ASSERT_EQ(m->restartCount, 1);
    EXPECT_GT(callsBeforeRestart, 2) << "it diverged over steps";
    EXPECT_DOUBLE_EQ(m->baseTimeIncrement, dt0 / 10);
    EXPECT_EQ(m->stepCount, 1);
    EXPECT_DOUBLE_EQ(m->time, dt0 / 10);
    for (int step = 0; step < 30; ++step) ASSERT_TRUE(AdvanceFrame(*m, calls)) << step;
    EXPECT_EQ(m->restartCount, 1);
    EXPECT_EQ(m->stepCount, 31);
    EXPECT_TRUE(m->running);
    EXPECT_LT(flow_cases::LargestSpeed(*m), 1.5 * speed);
}

TEST(RunContinuation, AnUnsavedRunWritesNoFramesAndNoRestartFile) {
    TempDir dir;
    auto m = BoxRun(kDt, {0.05, 0, 0});
    ASSERT_TRUE(m);
    m->projectPath = dir.File("box.dsf");
    m->newResultFile = true;
    m->saveInterval = kDt;
    Data data;
    const AdvanceCalls calls = BoxCalls(*m, data);
    m->running = true;
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(AdvanceFrame(*m, calls));
    EXPECT_FALSE(m->newResultFile) << "cleared at the first output all the same";
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("")));
    EXPECT_EQ(m->projectPath, dir.File("box.dsf"));
}

}  // namespace
}  // namespace norvanta
