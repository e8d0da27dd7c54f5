// The frame cycle: when the simulation timer is armed and killed, one scene
// call per frame request, and frames that go on while the view is not shown.
#include "tests/view/view_fixture.h"

namespace norvanta::test {
namespace {

// The advance hook is replaced by a counter, so the tests can tell frames drawn (view_->frames)
// from model steps taken (advances). Frames come either from a direct OnDraw() or from the timer
// through RunTicks().
class FrameCycle : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        AddCube(LoadFluid({0.3, 0.4, 0}), {0, 0, 0}, 0.1, 5);
        view_->calls.advanceFrame = [this] {
            ++advances;
            // The flag drops inside the advance, so the rest of the same OnDraw() already meets a
            // run or replay that has ended.
            if (advanceClears) *advanceClears = false;
            return true;
        };
    }
    // Runs the event loop until the timer has fired `ticks` more frames, or
    // gives up after a bounded number of passes.
    int RunTicks(int ticks) {
        const int start = view_->frames;
        // The bound counts passes, not time, and a pass without pending events returns at once. A
        // result below `ticks` therefore means the timer gave no more frames, which is how a
        // killed timer shows up as 0.
        for (int pass = 0; pass < 200 && view_->frames - start < ticks; ++pass)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return view_->frames - start;
    }

    int advances = 0;
    bool* advanceClears = nullptr;  // a flag the next advance clears
};

// The first four flags are the state before the frame, the next two say what the advance clears
// during it, and the last two are expected after exactly one OnDraw().
struct TimerRow {
    const char* name;
    bool running, resultsLoaded, stopRequest, armedBefore;
    bool advanceClearsRunning, advanceClearsReplay;
    bool armedAfter, stopRequestAfter;
};

// Only `running` holds a stop request back: it then stays pending with the timer armed. Stored
// results do not, so there the timer is killed and the request is used up.
const TimerRow kTimerRows[] = {
    {"idle model", false, false, false, false, false, false, false, false},
    {"running arms", true, false, false, false, false, false, true, false},
    {"stored results arm", false, true, false, false, false, false, true, false},
    {"armed stays armed while running", true, false, false, true, false, false, true, false},
    {"stop waits while running", true, false, true, true, false, false, true, true},
    {"stop kills once not running", false, false, true, true, false, false, false, false},
    {"stop kills over stored results", false, true, true, true, false, false, false, false},
    {"advance ends the run", true, false, false, false, true, false, false, false},
    {"advance ends the replay", false, true, false, false, false, true, false, false},
};

TEST_F(FrameCycle, TimerFollowsTheRunStateAndTheStopRequest) {
    for (const TimerRow& row : kTimerRows) {
        Model& m = model();
        // Arm or kill the timer as the row starts.
        m.running = row.armedBefore;
        m.resultsLoaded = false;
        // A pointer left from the row before would clear its flag during the draws that set up
        // this row.
        advanceClears = nullptr;
        view_->ClearStopRequest();
        view_->OnDraw();
        // An earlier row may leave the timer armed, as "running arms" does, so an unarmed start
        // takes a stop request and a draw with both flags false.
        if (!row.armedBefore) {
            view_->RequestStop();
            view_->OnDraw();
        }
        ASSERT_EQ(view_->timerArmed(), row.armedBefore) << row.name;

        m.running = row.running;
        m.resultsLoaded = row.resultsLoaded;
        if (row.stopRequest) view_->RequestStop();
        advanceClears = row.advanceClearsRunning ? &m.running : row.advanceClearsReplay ? &m.resultsLoaded : nullptr;
        view_->OnDraw();
        EXPECT_EQ(view_->timerArmed(), row.armedAfter) << row.name;
        EXPECT_EQ(view_->stopRequested(), row.stopRequestAfter) << row.name;
    }
}

TEST_F(FrameCycle, EveryFrameRequestIsOneSceneCallWhileRunning) {
    model().running = true;
    // Events still pending from showing the window could add frames, so they are handled before
    // the counts are taken. The loop below handles none, which keeps the timer from adding its
    // own.
    ProcessEvents();
    const int frames = view_->frames, before = advances, refreshes = host_.refreshes;
    for (int i = 0; i < 7; ++i) view_->OnDraw();
    EXPECT_EQ(view_->frames - frames, 7);
    EXPECT_EQ(advances - before, 7);
    EXPECT_EQ(host_.refreshes - refreshes, 7) << "the panel's read-outs once per frame";
}

TEST_F(FrameCycle, TimerTicksAdvanceOneFramePerTickUntilTheRunStops) {
    model().running = true;
    view_->OnDraw();
    ASSERT_TRUE(view_->timerArmed());
    const int before = advances;
    EXPECT_EQ(RunTicks(5), 5);
    EXPECT_EQ(advances - before, 5) << "one step per tick";
    model().running = false;
    view_->RequestStop();
    // The killing tick still counts as a frame, so the silence is checked only by the next call.
    EXPECT_GE(RunTicks(1), 1);  // the tick that finds the request
    EXPECT_FALSE(view_->timerArmed());
    EXPECT_EQ(RunTicks(1), 0) << "no tick after the timer was killed";
}

TEST_F(FrameCycle, PausedReplayIsRedrawnEveryTickWithoutAdvancing) {
    view_->calls.advanceFrame = [this] {
        ++advances;
        return !model().replayPaused;
    };
    int drawn = 0;
    // One direct draw and four ticks give 1 + 4 = 5, although the advance returns false each time.
    view_->calls.drawFluidResults = [&drawn] { ++drawn; };
    model().resultsLoaded = true;
    model().replayPaused = true;
    view_->OnDraw();
    EXPECT_EQ(RunTicks(4), 4);
    EXPECT_EQ(drawn, 5) << "the stored frame and its results are drawn in every frame";
    EXPECT_TRUE(view_->timerArmed());
}

TEST_F(FrameCycle, HiddenOrMinimisedViewAdvancesWithoutDrawing) {
    // The area starts at x = 220, clear of the axis triad's 200-pixel corner, whose z axis is blue
    // too.
    const QRect kBody(kWidth / 2 - 100, kHeight / 2 - 100, 200, 200);
    const QImage shown = Frame();
    ASSERT_GT(FindColour(shown, qRgb(255, 255, 0), 0).count, 1000);
    model().running = true;
    for (bool minimise : {false, true}) {
        if (minimise) view_->showMinimized();
        else view_->hide();
        ProcessEvents();
        // A geometry change while not shown is not drawn...
        model().mesh->facets.clear();
        // Type 2 is drawn blue and type 5 yellow, so a blue pixel would betray a draw made while
        // not shown.
        AddCube(*model().mesh, {0, 0, 0}, 0.1, 2);
        const int before = advances;
        view_->OnDraw();
        EXPECT_EQ(advances - before, 1);
        EXPECT_TRUE(view_->timerArmed());
        EXPECT_GE(RunTicks(3), 3) << "the timer keeps the model advancing";
        EXPECT_EQ(FindColour(ReadPixels(*view_), qRgb(0, 0, 255), 0, kBody).count, 0);
        // ...until the view is back on screen.
        model().mesh->facets.clear();
        // Yellow again before the view returns, so that blue found in the minimised pass cannot
        // stem from this showing.
        AddCube(*model().mesh, {0, 0, 0}, 0.1, 5);
        view_->showNormal();
        ASSERT_TRUE(WaitExposed(*view_));
    }
    // The counter-check: the same blue cube is found once the view is shown, so the zero counts
    // above were not due to a wrong colour or area.
    model().mesh->facets.clear();
    AddCube(*model().mesh, {0, 0, 0}, 0.1, 2);
    EXPECT_GT(FindColour(Frame(), qRgb(0, 0, 255), 0, kBody).count, 1000);
}

}  // namespace
}  // namespace norvanta::test
