// The toolbar's run commands and selection modes: what each needs and what
// it changes, and the frames and timer they cause.
#include "app/commands.h"
#include "model/field_grid.h"
#include "model/lattice.h"
#include "tests/app/app_fixture.h"

namespace norvanta::test {
namespace {

// The tests write model flags by hand, send toolbar commands and read back the model, the view's
// timer and stop request, and the number of frames drawn. SetUp swaps the view's advance callback
// for one that counts and returns false, so the solver never steps and a test that needs a time or
// step count writes it itself. Start, pause and stop meet in three places: the model's running
// flag, a stop request, and a timer that a later frame switches off. The counter runs on through a
// test, so a test compares it with a value taken just before the command.
class RunCommands : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Frames of a fluid model call the advance once each: count them.
        view().calls.advanceFrame = [this] {
            ++frames;
            return false;
        };
    }
    // Sets flags only: grid = true allocates no memory. That is enough for the start check; the
    // test that expects grids to be released allocates real ones.
    void Fluid(bool geometry, bool boundary, bool mesh, bool grid) {
        Model& m = model();
        m.analysisKind = AnalysisKind::Fluid;
        m.geometryPresent = geometry;
        m.boundarySet = boundary;
        m.meshSet = mesh;
        m.gridAllocated = grid;
    }
    int frames = 0;
};

// Starting from a ready fluid model, the rows drop one condition at a time. For finite elements
// the needs depend on the control: electronics wants the boundary, force and rotation start
// without it, and temperature starts even without geometry.
TEST_F(RunCommands, StartCalculationNeedsWhatTheAnalysisKindNeeds) {
    struct Row {
        const char* name;
        AnalysisKind kind;
        bool geometry, boundary, mesh, grid, electronics, force, rotation, temperature;
        bool starts;
    };
    // The values follow the member order of Row. The last row casts 7 to the enum with all flags
    // true, so only the unknown kind can be what refuses it.
    const Row rows[] = {
        {"fluid ready", AnalysisKind::Fluid, true, true, true, true, false, false, false, false, true},
        {"fluid without boundary", AnalysisKind::Fluid, true, false, true, true, false, false, false, false, false},
        {"fluid without mesh", AnalysisKind::Fluid, true, true, false, true, false, false, false, false, false},
        {"fluid mesh without grid", AnalysisKind::Fluid, true, true, true, false, false, false, false, false, false},
        {"fluid without geometry", AnalysisKind::Fluid, false, true, true, true, false, false, false, false, false},
        {"fem electronics", AnalysisKind::FiniteElement, true, true, false, false, true, false, false, false, true},
        {"fem electronics unconfirmed", AnalysisKind::FiniteElement, true, false, false, false, true, false, false, false, false},
        {"fem temperature only", AnalysisKind::FiniteElement, false, false, false, false, false, false, false, true, true},
        {"fem force", AnalysisKind::FiniteElement, true, false, false, false, false, true, false, false, true},
        {"fem rotation", AnalysisKind::FiniteElement, true, false, false, false, false, false, true, false, true},
        {"fem without controls", AnalysisKind::FiniteElement, true, true, true, true, false, false, false, false, false},
        {"unknown kind", AnalysisKind(7), true, true, true, true, true, true, true, true, false},
    };
    for (const Row& row : rows) {
        Model& m = model();
        // All rows share one model, so each field is written again. running must be false, because
        // a start during a run pauses it.
        m.running = false;
        m.analysisKind = row.kind;
        m.geometryPresent = row.geometry;
        m.boundarySet = row.boundary;
        m.meshSet = row.mesh;
        m.gridAllocated = row.grid;
        m.hasElectronics = row.electronics;
        m.hasForce = row.force;
        m.hasRotation = row.rotation;
        m.hasTemperature = row.temperature;
        // The stop request takes effect in a frame, so the draw that follows is what switches off
        // a timer left by the previous row.
        view().RequestStop();
        view().OnDraw();  // the timer is off before each row
        ASSERT_FALSE(view().timerArmed());
        // Taken after the draw above, which may itself have counted a frame.
        const int before = frames;
        Trigger(kStartCalculation);
        EXPECT_EQ(m.running, row.starts) << row.name;
        EXPECT_EQ(view().timerArmed(), row.starts) << row.name;
        // Holds for refused rows too: neither outcome leaves a stop request behind.
        EXPECT_FALSE(view().stopRequested()) << row.name;
        // Frames are compared only for fluid rows with geometry: "fluid ready" must add 1, "fluid
        // without mesh" 0.
        if (row.kind == AnalysisKind::Fluid && row.geometry) {
            EXPECT_EQ(frames - before, row.starts ? 1 : 0) << row.name << ": the first frame at once";
        }
    }
}

// An axis of length 2 becomes a unit vector. The zero axis has no direction and must stay zero,
// since dividing by its length would give NaN. The third axis has length 5 and would become {0.6,
// 0.8, 0} if regions without the control were touched.
TEST_F(RunCommands, StartNormalisesTheRotationAxesItFinds) {
    Model& m = model();
    m.analysisKind = AnalysisKind::FiniteElement;
    m.hasRotation = true;
    m.regionCount = 3;
    for (int r = 0; r < 3; ++r) m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
    m.regions[0]->rotationControl = 1;
    m.regions[0]->rotationAxis = {0, 0, 2};
    m.regions[1]->rotationControl = 1;
    m.regions[1]->rotationAxis = {0, 0, 0};
    m.regions[2]->rotationAxis = {3, 4, 0};  // no rotation control
    Trigger(kStartCalculation);
    EXPECT_EQ(m.regions[0]->rotationAxis, (Vec3{0, 0, 1}));
    EXPECT_EQ(m.regions[1]->rotationAxis, (Vec3{0, 0, 0}));
    EXPECT_EQ(m.regions[2]->rotationAxis, (Vec3{3, 4, 0}));
}

// Pausing takes two stages: the command clears running and requests a stop, then a later frame
// disarms the timer and uses up the request.
TEST_F(RunCommands, SecondStartPausesAndAThirdContinuesWithTimeAndStepsKept) {
    Fluid(true, true, true, true);
    Trigger(kStartCalculation);
    // Written after the start, as values the third start has to keep; the counting callback never
    // changes them.
    model().time = 0.25;
    model().stepCount = 9;
    Trigger(kStartCalculation);
    EXPECT_FALSE(model().running);
    EXPECT_TRUE(view().stopRequested());
    EXPECT_TRUE(view().timerArmed()) << "the timer stops at the next frame";
    // Bounded, so that a timer that never stops fails the next check instead of hanging the test.
    for (int pass = 0; pass < 200 && view().timerArmed(); ++pass) QCoreApplication::processEvents();
    EXPECT_FALSE(view().timerArmed());
    EXPECT_FALSE(view().stopRequested());
    Trigger(kStartCalculation);
    EXPECT_TRUE(model().running);
    EXPECT_EQ(model().time, 0.25);
    EXPECT_EQ(model().stepCount, 9);
}

TEST_F(RunCommands, ResetWithoutBoundaryConditionsOnlyClearsTheRunState) {
    Fluid(true, false, true, false);
    Model& m = model();
    m.running = true;
    m.time = 2;
    m.stepCount = 5;
    m.resultsLoaded = true;
    const int before = frames;
    Trigger(kResetProcedure);
    EXPECT_FALSE(m.running);
    EXPECT_EQ(m.time, 0);
    EXPECT_EQ(m.stepCount, 0);
    EXPECT_FALSE(m.resultsLoaded);
    // The mesh flag goes as well, so a fluid model needs its mesh again before it can start.
    EXPECT_FALSE(m.meshSet);
    EXPECT_EQ(frames, before) << "no frame";
    EXPECT_FALSE(view().stopRequested());
}

TEST_F(RunCommands, ResetOfAConfirmedModelReleasesTheGridsAndStopsTheTimer) {
    Fluid(true, true, true, false);
    Model& m = model();
    m.cellCount = {8, 8, 8};
    // Fluid() left gridAllocated false; the start below is accepted only because this allocation
    // sets it.
    ASSERT_TRUE(AllocateCellGrid(m).ok());
    ASSERT_TRUE(AllocFieldGrid(m));
    Trigger(kStartCalculation);
    ASSERT_TRUE(m.running && view().timerArmed());
    m.stepCount = 4;
    // Read after the start, which has already drawn one frame of its own.
    const int before = frames;
    Trigger(kResetProcedure);
    EXPECT_FALSE(m.running);
    EXPECT_FALSE(m.gridAllocated);
    EXPECT_FALSE(m.fluidGrid.allocated()) << "released, not only marked free";
    EXPECT_FALSE(m.fieldGridAllocated);
    EXPECT_EQ(m.stepCount, 0);
    EXPECT_EQ(frames - before, 1) << "one frame, which stops the timer";
    EXPECT_FALSE(view().timerArmed());
    EXPECT_FALSE(view().stopRequested());
    Trigger(kStartCalculation);
    EXPECT_FALSE(m.running) << "a new mesh is needed first";
}

// The first trigger pauses and ends the run. The second lifts the pause but leaves running false,
// so a calculation does not resume with the animation.
TEST_F(RunCommands, AnimationTogglesThePauseAndPausingStopsTheRun) {
    Model& m = model();
    m.replayPaused = false;
    m.running = true;
    const int before = frames;
    Trigger(kStartAnimation);
    EXPECT_TRUE(m.replayPaused);
    EXPECT_FALSE(m.running);
    Trigger(kStartAnimation);
    EXPECT_FALSE(m.replayPaused);
    EXPECT_FALSE(m.running);
    EXPECT_EQ(frames, before) << "nothing is redrawn";
}

// Mode 0 comes last, after 5, so that storing it is a visible change.
TEST_F(RunCommands, SelectionModesOnlyStoreTheirValue) {
    const std::pair<int, int> modes[] = {
        {kSelectRegion, 1}, {kSelectCurvedSurfaces, 2}, {kSelectInertialFlow, 4}, {kSelectPeriodic, 5}, {kSelectSurface, 0}};
    for (const auto& [command, mode] : modes) {
        frame().Command(command)->trigger();
        EXPECT_EQ(app_->selectionMode(), mode) << command;
        EXPECT_EQ(doc().selectionMode(), mode) << "what picking reads";
    }
}

// Each flip acts on the projection chosen just before it and adds 3 to its kind: 1 to 4, 2 to 5, 0
// to 3. The entries therefore depend on their order.
TEST_F(RunCommands, ProjectionButtonsTurnTheCamera) {
    const std::pair<int, unsigned> commands[] = {{kProjectionX, 1}, {kFlipProjection, 4}, {kProjectionY, 2},
                                                 {kFlipProjection, 5}, {kProjectionZ, 0}, {kFlipProjection, 3}};
    for (const auto& [command, kind] : commands) {
        Trigger(command);
        EXPECT_EQ(view().cameraKind(), kind) << command;
    }
}

}  // namespace
}  // namespace norvanta::test
