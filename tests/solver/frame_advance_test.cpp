// The frame advance: the order of a step's calls, retries, restarts with a
// smaller time increment, the frame output schedule, the bound on failing
// steps, the start check and the time-increment rule.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "model/lattice.h"
#include "solver/advance/frame_advance.h"

namespace norvanta {
namespace {

using Calls = std::vector<std::string>;

// Set as primaryFluid by StartRun, so it is the 2 in the expected entries "laminar 2" and
// "periodic 2". Those entries are literal text and have to change together with this value.
constexpr int kFluid = 2;

// Records every call by name; the pressure step answers from `pressure`
// (true once it runs out), the end of the step adds dt to the time as the
// solver's does.
struct Recorder {
    explicit Recorder(Model& m) : model(m) {}

    // A reference, not a copy: the model has to outlive the recorder, and changes made by a test
    // between calls are seen by the recorded functions.
    Model& model;
    Calls calls;
    // One answer is taken from the front per pressure step, so {false, false} means two failed
    // attempts followed by success.
    std::deque<bool> pressure;
    // Checked before the queue, so while it is set no queued answer is used up.
    bool alwaysFail = false;
    // The status fields are handed back on every call until a test changes them; output serves
    // both the restart file and the appended frame.
    Status geometry = Status::Ok();
    bool framesFit = true;
    Status conditions = Status::Ok();
    Status output = Status::Ok();

    // Every function in the table captures this recorder's address. The recorder must therefore
    // stay alive and in place while the table is used, and clearing calls or changing an answer
    // takes effect without building a new table.
    AdvanceCalls Table() {
        AdvanceCalls t;
        t.loadFrame = [this](size_t index) {
            calls.push_back("load " + std::to_string(index));
            return framesFit;
        };
        // The name is copied into the inner function because the parameter is gone once note
        // returns; a capture by reference would dangle.
        auto note = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        auto noteFluid = [this](std::string name) {
            return [this, name](int fluid) { calls.push_back(name + " " + std::to_string(fluid)); };
        };
        t.updateGeometryForStep = [this] {
            calls.push_back("geometry");
            // The time increment is chosen here, ahead of the rest of the step, so the finish
            // entry adds the new increment to the time and not the one from the step before.
            AdaptTimeIncrement(model);
            return geometry;
        };
        t.initializeCellsFromMaterials = note("cells");
        t.initializeUniformFlow = note("uniform");
        t.rebuildCellsFromMaterials = note("rebuild");
        t.updateCutCellNormals = note("normals");
        t.applyFlowBoundaryConditions = [this] {
            calls.push_back("conditions");
            return conditions;
        };
        t.stepLaminarFlow = noteFluid("laminar");
        t.stepPressure = [this] {
            calls.push_back("pressure");
            if (alwaysFail) return false;
            // An empty queue means success, so a test lists answers only as far as its last
            // failure.
            if (pressure.empty()) return true;
            const bool ok = pressure.front();
            pressure.pop_front();
            return ok;
        };
        t.applyPeriodicBoundaries = noteFluid("periodic");
        t.applySurfaceTension = note("surface tension");
        t.finishIncompressibleStep = [this] {
            calls.push_back("finish");
            // The recorder moves the time nowhere else. An attempt whose pressure step fails never
            // gets here, which is why retries leave the time unchanged.
            model.time += model.timeIncrement;
        };
        t.saveRestartFile = [this] {
            calls.push_back("restart file");
            return output;
        };
        // The argument is ignored; only the fact that a frame was appended and its place in the
        // order are recorded.
        t.appendFrame = [this](int64_t) {
            calls.push_back("append frame");
            return output;
        };
        t.resetModel = [this](unsigned flags) { calls.push_back("reset " + std::to_string(flags)); };
        t.centerDomainBox = note("center");
        return t;
    }
};

// A running laminar run of the first fluid row without temperature or
// automatic adjustment; no grid is touched, only the flag that one exists.
void StartRun(Model& m, double dt0) {
    m.gridAllocated = true;
    m.running = true;
    m.solveVelocity = true;
    m.hasTemperature = m.solveTemperature = false;
    m.autoAdjust = false;
    m.primaryFluid = kFluid;
    m.baseTimeIncrement = m.timeIncrement = dt0;
    // Large against the increments of about 0.01 used here, so a few steps cause no output. Tests
    // of the output lower it after calling StartRun.
    m.saveInterval = 1.0;
}

// Matches the whole entry, so calls recorded with a number need it in the name, as in "reset 15";
// "reset" alone would find nothing. An empty result shows that the call was not made.
Calls Entries(const Calls& calls, const std::string& name) {
    Calls found;
    for (const std::string& c : calls)
        if (c == name) found.push_back(c);
    return found;
}

// Cells, uniform flow and normals are set up between the geometry and the boundary conditions, and
// only in the first step. The periodic copy comes after finish in both lists.
const Calls kFirstStep = {"geometry", "cells", "uniform", "normals", "conditions",
                          "laminar 2", "pressure", "finish", "periodic 2"};
const Calls kLaterStep = {"geometry", "conditions", "laminar 2", "pressure", "finish", "periodic 2"};

TEST(AdvanceFrame, FirstStepSetsInitialConditionsLaterStepsDoNot) {
    Model m;
    StartRun(m, 0.01);
    Recorder r(m);
    const AdvanceCalls t = r.Table();
    EXPECT_TRUE(AdvanceFrame(m, t));
    EXPECT_EQ(r.calls, kFirstStep);
    r.calls.clear();
    EXPECT_TRUE(AdvanceFrame(m, t));
    EXPECT_EQ(r.calls, kLaterStep);
    EXPECT_EQ(m.stepCount, 2);
    // Two steps of 0.01, which also shows that the first step advances the time like any other.
    EXPECT_DOUBLE_EQ(m.time, 0.02);
    EXPECT_TRUE(m.running);
}

TEST(AdvanceFrame, OptionsChooseTheCallsOfALaterStep) {
    struct Case {
        const char* name;
        void (*set)(Model&);
        Calls expected;
    };
    // Temperature adds "laminar 0" ahead of the fluid's own step only if it is both present and
    // solved; either flag alone leaves the plain later step. A moving body brings the normals back
    // in each step, and without velocity only the pressure step drops out.
    const Case cases[] = {
        {"solid temperature", [](Model& m) { m.hasTemperature = m.solveTemperature = true; },
         {"geometry", "conditions", "laminar 0", "laminar 2", "pressure", "finish", "periodic 2"}},
        {"temperature not solved", [](Model& m) { m.hasTemperature = true; }, kLaterStep},
        {"no temperature", [](Model& m) { m.solveTemperature = true; }, kLaterStep},
        {"moving body", [](Model& m) { m.movingGeometry = true; },
         {"geometry", "normals", "conditions", "laminar 2", "pressure", "finish", "periodic 2"}},
        {"no velocity", [](Model& m) { m.solveVelocity = false; },
         {"geometry", "conditions", "laminar 2", "finish", "periodic 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        StartRun(m, 0.01);
        // Any count above zero makes this a later step, so the initial cell and flow setup is not
        // expected in the lists.
        m.stepCount = 5;
        c.set(m);
        Recorder r(m);
        EXPECT_TRUE(AdvanceFrame(m, r.Table()));
        EXPECT_EQ(r.calls, c.expected);
        EXPECT_EQ(m.stepCount, 6);
    }
}

TEST(AdvanceFrame, WithoutAutomaticAdjustAFailedAttemptIsRetriedFromItsState) {
    Model m;
    StartRun(m, 0.01);
    m.stepCount = 3;
    m.time = 0.03;
    Recorder r(m);
    // The third attempt finds the queue empty and succeeds, all within one call. That gives three
    // pressure entries but a single finish, so the step and the time of 0.03 + 0.01 count once.
    r.pressure = {false, false};
    EXPECT_TRUE(AdvanceFrame(m, r.Table()));
    EXPECT_EQ(Entries(r.calls, "pressure").size(), 3u);
    EXPECT_TRUE(Entries(r.calls, "reset 15").empty());
    EXPECT_EQ(Entries(r.calls, "finish").size(), 1u);
    EXPECT_EQ(m.stepCount, 4);
    EXPECT_DOUBLE_EQ(m.time, 0.04);
    EXPECT_EQ(m.restartCount, 0);
}

TEST(AdvanceFrame, AutomaticAdjustRestartsAFailedFirstStepWithATenthOfDt) {
    Model m;
    StartRun(m, 0.01);
    m.autoAdjust = true;
    // Below the reduced increment of 0.001, so the very first successful step is already due for
    // output.
    m.saveInterval = 0.0005;
    Recorder r(m);
    r.pressure = {false};
    EXPECT_TRUE(AdvanceFrame(m, r.Table()));
    // The failed attempt ends at the pressure step, then the model is reset and centred and the
    // whole first step runs again within the same call. Cells and uniform flow appear twice
    // because the restart puts the step count back to zero.
    const Calls expected = {"geometry", "cells", "uniform", "normals", "conditions", "laminar 2",
                            "pressure", "reset 15", "center",
                            "geometry", "cells", "uniform", "normals", "conditions", "laminar 2",
                            "pressure", "finish", "periodic 2", "restart file"};
    EXPECT_EQ(r.calls, expected);
    EXPECT_EQ(m.stepCount, 1);
    EXPECT_DOUBLE_EQ(m.time, 0.001);
    EXPECT_DOUBLE_EQ(m.baseTimeIncrement, 0.001);
    EXPECT_EQ(m.restartCount, 1);
    // A restart asks for a new result file, so the first output is written as a restart file.
    // Writing it clears the flag, and the next output is appended as a frame.
    EXPECT_FALSE(m.newResultFile);
    r.calls.clear();
    EXPECT_TRUE(AdvanceFrame(m, r.Table()));
    EXPECT_EQ(r.calls.back(), "append frame");
}

TEST(AdvanceFrame, FirstFrameOutputAtTheThirdStepAndTheAccumulatorStartsAgainAtZero) {
    Model m;
    StartRun(m, 0.004);
    // The accumulator goes 0.004, 0.008, 0.012 and passes 0.01 at step 3. It then drops to zero
    // and does not keep the 0.002 left over, so the next output comes three steps later, at step
    // 6; keeping the rest would bring it to about 0.010 at step 5.
    m.saveInterval = 0.01;
    Recorder r(m);
    const AdvanceCalls t = r.Table();
    std::vector<int> outputSteps;
    for (int step = 1; step <= 6; ++step) {
        r.calls.clear();
        ASSERT_TRUE(AdvanceFrame(m, t));
        if (!Entries(r.calls, "append frame").empty()) outputSteps.push_back(step);
        if (step == 3) {
            EXPECT_EQ(m.timeSinceSave, 0.0);
        }
        if (step == 4) {
            EXPECT_DOUBLE_EQ(m.timeSinceSave, 0.004);
        }
    }
    EXPECT_EQ(outputSteps, (std::vector<int>{3, 6}));
}

TEST(AdvanceFrame, AStepThatKeepsFailingReturnsWithinTheBoundThenStopsTheRun) {
    Model m;
    StartRun(m, 0.01);
    Recorder r(m);
    r.alwaysFail = true;
    const AdvanceCalls t = r.Table();
    // Each failing call gives up after kStepAttemptsPerCall attempts, so the caller gets control
    // back. The run stays on through the earlier calls and is switched off by the last one.
    for (int call = 1; call <= kFailedCallsBeforeStop; ++call) {
        r.calls.clear();
        EXPECT_FALSE(AdvanceFrame(m, t));
        EXPECT_EQ(Entries(r.calls, "pressure").size(), size_t(kStepAttemptsPerCall));
        EXPECT_EQ(m.stepCount, 0);
        EXPECT_EQ(m.running, call < kFailedCallsBeforeStop);
    }
    EXPECT_FALSE(m.runStopReason.empty());
    r.calls.clear();
    // A stopped run returns at once, without even the geometry call.
    EXPECT_FALSE(AdvanceFrame(m, t));
    EXPECT_TRUE(r.calls.empty());
}

TEST(AdvanceFrame, ASucceedingStepClearsTheCountOfFailedCalls) {
    Model m;
    StartRun(m, 0.01);
    Recorder r(m);
    // Just enough failures for one call fewer than the limit, so the next call finds the queue
    // empty and succeeds.
    r.pressure.assign(size_t(kStepAttemptsPerCall) * (kFailedCallsBeforeStop - 1), false);
    const AdvanceCalls t = r.Table();
    for (int call = 1; call < kFailedCallsBeforeStop; ++call) EXPECT_FALSE(AdvanceFrame(m, t));
    EXPECT_TRUE(AdvanceFrame(m, t));
    // One more failing call. If the success had not cleared the count, this would be failure
    // number kFailedCallsBeforeStop and would stop the run.
    r.pressure.assign(size_t(kStepAttemptsPerCall), false);
    EXPECT_FALSE(AdvanceFrame(m, t));
    EXPECT_TRUE(m.running);
}

TEST(AdvanceFrame, RestartsStopTheRunAtTheSmallestTimeIncrement) {
    Model m;
    // A tenth of this is half the smallest allowed increment, so the restart is refused and the
    // run stops. The base increment keeps its old value, and there is one pressure attempt because
    // automatic adjustment restarts instead of retrying.
    StartRun(m, 5 * kSmallestBaseTimeIncrement);
    m.autoAdjust = true;
    Recorder r(m);
    r.alwaysFail = true;
    EXPECT_FALSE(AdvanceFrame(m, r.Table()));
    EXPECT_FALSE(m.running);
    EXPECT_FALSE(m.runStopReason.empty());
    EXPECT_EQ(m.baseTimeIncrement, 5 * kSmallestBaseTimeIncrement);
    EXPECT_EQ(Entries(r.calls, "pressure").size(), 1u);
}

TEST(AdvanceFrame, FailedOutputOrConditionsStopTheRunWithTheirReason) {
    {
        Model m;
        StartRun(m, 0.01);
        m.saveInterval = 0.005;
        Recorder r(m);
        r.output = Status::Fail("disk full");
        // The step itself is complete when its output fails, so the call returns true and the step
        // counts, yet the run stops. The reason is searched for the text, not compared with it, so
        // it may hold more than the status message.
        EXPECT_TRUE(AdvanceFrame(m, r.Table()));
        EXPECT_EQ(m.stepCount, 1);
        EXPECT_FALSE(m.running);
        EXPECT_NE(m.runStopReason.find("disk full"), std::string::npos);
    }
    {
        Model m;
        StartRun(m, 0.01);
        Recorder r(m);
        r.conditions = Status::Fail("no field grid");
        // Failed conditions end the attempt before the pressure step and are not retried; the
        // status message becomes the stop reason unchanged.
        EXPECT_FALSE(AdvanceFrame(m, r.Table()));
        EXPECT_TRUE(Entries(r.calls, "pressure").empty());
        EXPECT_EQ(m.stepCount, 0);
        EXPECT_FALSE(m.running);
        EXPECT_EQ(m.runStopReason, "no field grid");
    }
    {
        Model m;
        StartRun(m, 0.01);
        Recorder r(m);
        r.geometry = Status::Fail("the ray hits do not fit in memory");
        EXPECT_FALSE(AdvanceFrame(m, r.Table()));
        EXPECT_EQ(r.calls, (Calls{"geometry"}));
        EXPECT_FALSE(m.running);
        EXPECT_EQ(m.runStopReason, "the ray hits do not fit in memory");
    }
}

TEST(AdvanceFrame, GuardsMakeNoCalls) {
    struct Case {
        const char* name;
        void (*set)(Model&);
        bool refused;  // the run stops with a reason
    };
    const Case cases[] = {
        {"no grid", [](Model& m) { m.gridAllocated = false; m.resultsLoaded = true; }, false},
        {"not running", [](Model& m) { m.running = false; }, false},
        {"k-epsilon", [](Model& m) { m.turbulenceModel = 1; }, true},
        {"compressible", [](Model& m) { m.compressible = true; }, true},
        {"two fluids", [](Model& m) { m.twoFluid = true; }, true},
        {"plasma", [](Model& m) { m.plasma = true; }, true},
        {"MHD region",
         [](Model& m) {
             // The count has to include index 1 for the region to be part of the model; the record
             // starts from the defaults so that mhdControl is the only setting changed.
             m.regionCount = 2;
             m.regions[1] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, 1));
             m.regions[1]->mhdControl = 1;
         },
         true},
        {"no grid while replaying",
         [](Model& m) {
             m.gridAllocated = false;
             m.running = false;
             m.resultsLoaded = true;
             m.frames.emplace_back();
         },
         false},
        {"cylinder radius 0", [](Model& m) { m.cylindrical = true; m.cylinderRadius = 0; }, true},
        {"cylinder radius below 0", [](Model& m) { m.cylindrical = true; m.cylinderRadius = -1; }, true},
        {"cells on the axis",
         [](Model& m) {
             // The radius is positive here, unlike in the two rows above, so the refusal has to
             // come from the grid, which starts at -0.5 in the second coordinate against a radius
             // of 0.5.
             m.cylindrical = true;
             m.cylinderRadius = 0.5;
             m.cellCount = {8, 8, 8};
             m.cellSize = {0.1, 0.1, 0.1};
             m.gridMin = {0, -0.5, 0};
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        StartRun(m, 0.01);
        c.set(m);
        // Read after the case has changed the model, since some rows switch running off
        // themselves.
        const bool wasRunning = m.running;
        Recorder r(m);
        EXPECT_FALSE(AdvanceFrame(m, r.Table()));
        EXPECT_TRUE(r.calls.empty());
        EXPECT_EQ(m.stepCount, 0);
        EXPECT_EQ(CheckStartCalculation(m).ok(), !c.refused);
        EXPECT_EQ(m.runStopReason.empty(), !c.refused);
        // A missing grid also ends the run, but silently: "no grid" is not refused and gives no
        // reason, yet running turns false.
        EXPECT_EQ(m.running, wasRunning && !c.refused && m.gridAllocated);
        EXPECT_FALSE(m.resultsLoaded);
    }
}

// A replay (not running) of frames with these times, step 10 x (index + 1).
void StartReplay(Model& m, const std::vector<double>& times) {
    m.gridAllocated = true;
    m.resultsLoaded = true;
    m.replayPaused = false;
    for (size_t f = 0; f < times.size(); ++f) {
        m.frames.emplace_back();
        m.frames.back().time = times[f];
        // Steps 10, 20, 30 differ from the frame indices, so a test can tell a stored step from a
        // counted one.
        m.frames.back().step = int32_t(10 * (f + 1));
    }
}

TEST(AdvanceFrame, ReplayShowsTheFramesInOrderAndStartsAgainAtTheFirst) {
    Model m;
    StartReplay(m, {0.01, 0.02, 0.03});
    Recorder r(m);
    const AdvanceCalls t = r.Table();
    ASSERT_TRUE(AdvanceFrame(m, t));
    EXPECT_EQ(r.calls, (Calls{"load 0", "geometry", "cells", "normals"}));
    // After a frame is shown, the model already holds the time and step of the next one: loading
    // frame 0 leaves 0.02 and step 20. Only the first call sets up cells and normals.
    EXPECT_EQ(m.time, 0.02);
    EXPECT_EQ(m.stepCount, 20);
    const double nextTimes[] = {0.03, 0.01, 0.02};
    const int nextSteps[] = {30, 10, 20};
    // The calls load frames 1, 2 and 0. Loading the last frame leaves the time and step of the
    // first, 0.01 and 10, which is where the replay wraps round.
    for (int call = 0; call < 3; ++call) {
        r.calls.clear();
        ASSERT_TRUE(AdvanceFrame(m, t));
        EXPECT_EQ(r.calls, (Calls{"load " + std::to_string((call + 1) % 3), "geometry"}));
        EXPECT_EQ(m.time, nextTimes[call]);
        EXPECT_EQ(m.stepCount, nextSteps[call]);
    }
    // Four calls in all; the count of shown frames does not start again when the replay does.
    EXPECT_EQ(m.replayFrameCount, 4);
}

TEST(AdvanceFrame, ReplayMovesOnPastFramesOfEqualTime) {
    Model m;
    // Frames 0 and 1 share a time, so choosing the next frame by time alone could repeat one or
    // skip the other. Three calls have to show each once and end back at frame 0.
    StartReplay(m, {0.01, 0.01, 0.02});
    Recorder r(m);
    const AdvanceCalls t = r.Table();
    for (int call = 0; call < 3; ++call) ASSERT_TRUE(AdvanceFrame(m, t));
    EXPECT_EQ(Entries(r.calls, "load 1").size(), 1u);
    EXPECT_EQ(Entries(r.calls, "load 2").size(), 1u);
    EXPECT_EQ(m.currentFrame, 0u);
}

TEST(AdvanceFrame, AReplayWhoseGeometryFailsEndsWithTheReason) {
    Model m;
    StartReplay(m, {0.01, 0.02});
    Recorder r(m);
    r.geometry = Status::Fail("the ray hits do not fit in memory");
    EXPECT_FALSE(AdvanceFrame(m, r.Table()));
    EXPECT_EQ(r.calls, (Calls{"load 0", "geometry"}));
    // A failing geometry ends the replay for good rather than pausing it, so the next call does
    // not try the same frame again.
    EXPECT_FALSE(m.resultsLoaded);
    EXPECT_EQ(m.runStopReason, "the ray hits do not fit in memory");
}

TEST(AdvanceFrame, AStartOverStoredFramesContinuesFromTheLast) {
    struct Case {
        const char* name;
        std::vector<double> times;
        bool fits;
        Calls expected;
        int32_t stepCount;  // after the call
        double time;
    };
    // The last stored frame, step 20 at 0.02, continues at count 21 and ends the step at 22 and
    // 0.03. A single frame at time 0 counts as a fresh start, with cells and uniform flow set and
    // the count ending at 1. A frame that does not fit leaves the step 7 and time 0.5 untouched.
    const Case cases[] = {
        {"frames written after steps", {0.01, 0.02}, true,
         {"load 1", "geometry", "rebuild", "normals", "conditions", "laminar 2", "pressure",
          "finish", "periodic 2"},
         22, 0.03},
        {"the frame Save writes before any step", {0.0}, true,
         {"load 0", "geometry", "cells", "uniform", "normals", "conditions", "laminar 2", "pressure",
          "finish", "periodic 2"},
         1, 0.01},
        {"a frame that does not fit the grid", {0.01}, false, {"load 0"}, 7, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        StartReplay(m, c.times);
        StartRun(m, 0.01);
        m.resultsLoaded = true;
        // What a replay leaves: the next frame's time and step.
        m.time = 0.5;
        m.stepCount = 7;
        // A stale value that must not survive: after a continuation only the new step's 0.01 has
        // accumulated.
        m.timeSinceSave = 0.3;
        Recorder r(m);
        r.framesFit = c.fits;
        EXPECT_EQ(AdvanceFrame(m, r.Table()), c.fits);
        EXPECT_EQ(r.calls, c.expected);
        EXPECT_EQ(m.stepCount, c.stepCount);
        EXPECT_DOUBLE_EQ(m.time, c.time);
        EXPECT_TRUE(m.replayPaused);
        EXPECT_EQ(m.running, c.fits);
        EXPECT_EQ(m.resultsLoaded, !c.fits) << "a refused continuation leaves the replay paused";
        EXPECT_EQ(m.runStopReason.empty(), c.fits);
        if (c.fits) {
            EXPECT_DOUBLE_EQ(m.timeSinceSave, 0.01) << "the last frame was the last output";
        }
    }
}

TEST(AdvanceFrame, TheStepAfterAStoredFrameIsCountedWithoutOverflow) {
    // A file can store any count; the continued count stays at 1 or more.
    const std::pair<int32_t, int32_t> storedAndAfterStep[] = {{INT32_MAX, INT32_MAX}, {-5, 2}};
    for (const auto& [stored, afterStep] : storedAndAfterStep) {
        SCOPED_TRACE(stored);
        Model m;
        StartReplay(m, {0.01});
        m.frames[0].step = stored;
        StartRun(m, 0.01);
        Recorder r(m);
        EXPECT_TRUE(AdvanceFrame(m, r.Table()));
        EXPECT_EQ(m.stepCount, afterStep);
        EXPECT_TRUE(Entries(r.calls, "cells").empty()) << "the loaded state is kept";
    }
}

TEST(AdvanceFrame, NoReplayWithoutFramesOrWhilePaused) {
    Model m;
    StartReplay(m, {});
    Recorder r(m);
    EXPECT_FALSE(AdvanceFrame(m, r.Table()));
    // Without frames the replay is ended, whereas a paused one keeps resultsLoaded so that it can
    // go on later.
    EXPECT_FALSE(m.resultsLoaded);
    Model paused;
    StartReplay(paused, {0.01});
    paused.replayPaused = true;
    Recorder p(paused);
    EXPECT_FALSE(AdvanceFrame(paused, p.Table()));
    EXPECT_TRUE(paused.resultsLoaded);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_TRUE(p.calls.empty());
}

TEST(CheckStartCalculation, AcceptsALaminarRunAndAUsableCylinder) {
    Model m;
    EXPECT_TRUE(CheckStartCalculation(m).ok());
    m.cylindrical = true;
    m.cylinderRadius = 1000;
    // Makes sure the cylinder settings really apply, so the check below is not passed merely
    // because they were ignored.
    EXPECT_TRUE(UsesCylindricalMetric(m));
    EXPECT_TRUE(CheckStartCalculation(m).ok());
}

TEST(RestartAfterFailure, ReturnsTheRunToTimeZeroWithATenthOfDt0) {
    Model m;
    StartRun(m, 0.02);
    m.time = 0.5;
    m.stepCount = 25;
    m.timeSinceSave = 0.3;
    m.geometryReady = true;
    m.adaptCounter = 4;
    Recorder r(m);
    // The result is false although the run goes on; whether it still runs has to be read from
    // m.running.
    EXPECT_FALSE(RestartAfterFailure(m, r.Table()));
    EXPECT_EQ(r.calls, (Calls{"reset 15", "center"}));
    EXPECT_EQ(m.restartCount, 1);
    // Each restart raises this counter, and AdaptTimeIncrement reduces the increment only once it
    // is above 10.
    EXPECT_EQ(m.adaptCounter, 5);
    EXPECT_TRUE(m.freshGeometry);
    EXPECT_FALSE(m.geometryReady);
    EXPECT_TRUE(m.newResultFile);
    EXPECT_EQ(m.time, 0.0);
    EXPECT_EQ(m.stepCount, 0);
    EXPECT_EQ(m.timeSinceSave, 0.0);
    EXPECT_DOUBLE_EQ(m.baseTimeIncrement, 0.002);
    EXPECT_DOUBLE_EQ(m.timeIncrement, 0.002);
    // The inverse is kept in step with the increment: 1 / 0.002 = 500.
    EXPECT_DOUBLE_EQ(m.inverseTimeIncrement, 500);
    EXPECT_TRUE(m.running);
}

TEST(AdaptTimeIncrement, ReducesDtByHowFastThePressureMaximumChanges) {
    struct Case {
        const char* name;
        bool autoAdjust;
        int adaptCounter;
        double pressureMax, pressureMin, lastPressureMax;
        double dtFactor;
        int rampFactor;
        int counterAfter;
    };
    // The change of the maximum is compared with the range: from 80 to 100 over a range of 100 is
    // 0.2, above a tenth, so dt is divided by 8 and the ramp lengthened by 8. Changes of 0.05 and
    // 0.005 give 4 and 2, and 0.0005 gives none. The last two rows have an inverted and a zero
    // range, which must leave dt alone.
    const Case cases[] = {
        {"a tenth of the range", true, 11, 100, 0, 80, 0.125, 8, 0},
        {"a hundredth", true, 11, 100, 0, 95, 0.25, 4, 0},
        {"a thousandth", true, 11, 100, 0, 99.5, 0.5, 2, 0},
        {"less", true, 11, 100, 0, 99.95, 1, 1, 0},
        {"ten restarts", true, 10, 100, 0, 0, 1, 1, 10},
        {"not adjusting", false, 50, 100, 0, 0, 1, 1, 50},
        {"no pressure display", true, 11, 100, 0, 100, 1, 1, 0},
        {"constructor seeds", true, 11, -1e7, 1e7, -1e7, 1, 1, 0},
        {"no range", true, 11, 5, 5, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        m.baseTimeIncrement = 0.01;
        // Deliberately unlike the base increment, so the results show that dt is worked out from
        // the base and not from its previous value.
        m.timeIncrement = 0.5;
        m.stepsToInput = 10;
        m.autoAdjust = c.autoAdjust;
        m.adaptCounter = c.adaptCounter;
        m.pressureMax = c.pressureMax;
        m.pressureMin = c.pressureMin;
        m.lastPressureMax = c.lastPressureMax;
        AdaptTimeIncrement(m);
        EXPECT_DOUBLE_EQ(m.timeIncrement, 0.01 * c.dtFactor);
        EXPECT_DOUBLE_EQ(m.inverseTimeIncrement, 1 / (0.01 * c.dtFactor));
        EXPECT_EQ(m.stepsToInput, 10 * c.rampFactor);
        EXPECT_EQ(m.adaptCounter, c.counterAfter);
        // Holds in every row, also without adjustment, so the next comparison is against the
        // latest maximum.
        EXPECT_EQ(m.lastPressureMax, c.pressureMax);
    }
}

TEST(AdaptTimeIncrement, AfterElevenRestartsOneStepUsesAnEighthThenDt0Again) {
    Model m;
    StartRun(m, 0.01);
    m.autoAdjust = true;
    m.stepsToInput = 10;
    m.adaptCounter = 11;
    m.pressureMin = 0;
    m.pressureMax = 100;
    m.lastPressureMax = 50;
    Recorder r(m);
    const AdvanceCalls t = r.Table();
    ASSERT_TRUE(AdvanceFrame(m, t));
    // The maximum moved by 50 of 100, so this step uses 0.00125 and the counter returns to zero.
    EXPECT_DOUBLE_EQ(m.time, 0.01 / 8);
    EXPECT_EQ(m.stepsToInput, 80);
    // Again a large change, 100 of a range of 200, but with the counter at zero it is not acted
    // on: the full 0.01 is used and the ramp stays at 80.
    m.pressureMax = 200;
    ASSERT_TRUE(AdvanceFrame(m, t));
    EXPECT_DOUBLE_EQ(m.time, 0.01 / 8 + 0.01);
    EXPECT_EQ(m.stepsToInput, 80);
}

TEST(AdaptTimeIncrement, TheRampLengthSaturates) {
    Model m;
    m.baseTimeIncrement = 0.01;
    m.autoAdjust = true;
    m.adaptCounter = 11;
    // Eight times this is about twice INT32_MAX and would overflow. A factor of 4 would give
    // INT32_MAX - 3, so the exact limit expected below also shows that the largest factor was
    // used.
    m.stepsToInput = INT32_MAX / 4;
    m.pressureMin = 0;
    m.pressureMax = 100;
    AdaptTimeIncrement(m);
    EXPECT_EQ(m.stepsToInput, INT32_MAX);
}

}  // namespace
}  // namespace norvanta
