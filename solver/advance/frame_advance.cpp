#include "solver/advance/frame_advance.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "files/data.h"
#include "model/lattice.h"
#include "model/reset.h"
#include "solver/advance/geometry_update.h"
#include "solver/flow_conditions/boundary_conditions.h"
#include "solver/flow_conditions/initial_conditions.h"
#include "solver/geometry/cut_normals.h"
#include "solver/incompressible/finish_step.h"
#include "solver/incompressible/laminar_step.h"
#include "solver/incompressible/pressure_step.h"
#include "solver/periodic/periodic_links.h"

namespace norvanta {

namespace {

void StopRun(Model& model, std::string reason) {
    model.running = false;
    model.runStopReason = std::move(reason);
}

bool AnyRegionWithMhd(const Model& model) {
    for (int r = 0; r < model.regionCount; ++r) {
        const RegionRecord* region = Region(model, r);
        if (region && region->mhdControl) return true;
    }
    return false;
}

int32_t SaturatingTimes(int32_t count, int32_t factor) {
    return count > INT32_MAX / factor ? INT32_MAX : count * factor;
}

// A count read from a file may already be the largest.
int32_t StepAfter(int32_t count) { return count < INT32_MAX ? count + 1 : count; }

// One attempt at the step; false when the step did not succeed (the run may
// have been stopped as well). A continued state keeps its loaded fields, but
// what the initial conditions derive from the geometry is made again.
bool AttemptStep(Model& model, const AdvanceCalls& calls, bool continued) {
    if (const Status geometry = calls.updateGeometryForStep(); !geometry) {
        StopRun(model, geometry.reason());
        return false;
    }
    const bool rebuild = continued && model.stepCount != 0;
    if (model.stepCount == 0) {
        calls.initializeCellsFromMaterials();
        calls.initializeUniformFlow();
    } else if (rebuild) {
        calls.rebuildCellsFromMaterials();
    }
    if (model.movingGeometry || model.stepCount == 0 || rebuild) calls.updateCutCellNormals();
    if (const Status conditions = calls.applyFlowBoundaryConditions(); !conditions) {
        StopRun(model, conditions.reason());
        return false;
    }
    if (model.hasTemperature && model.solveTemperature) calls.stepLaminarFlow(0);
    calls.stepLaminarFlow(model.primaryFluid);
    return model.solveVelocity ? calls.stepPressure() : true;
}

// The time advance, periodic links, the frame output and the step count.
// The links copy the step's final state: copied before the end of the step
// they would miss its body acceleration and pressure correction, and a
// driven periodic flow would lose that much momentum through them at every
// step.
void EndStep(Model& model, const AdvanceCalls& calls) {
    if (model.twoFluid) calls.applySurfaceTension();
    calls.finishIncompressibleStep();
    calls.applyPeriodicBoundaries(model.primaryFluid);
    model.timeSinceSave += model.timeIncrement;
    if (model.timeSinceSave >= model.saveInterval) {
        Status output = Status::Ok();
        if (model.newResultFile) {
            output = calls.saveRestartFile();
            model.newResultFile = false;
        } else {
            output = calls.appendFrame(model.endTagPos);
        }
        model.timeSinceSave = 0;
        // The state stays in memory, so the user can still save it.
        if (!output) StopRun(model, "The result frame could not be written: " + output.reason());
    }
    model.stepCount = StepAfter(model.stepCount);
}

// The state of the last stored frame, counted as the frame counted it: it
// was written before its step was added, or by Save before any step when
// its time is 0. False, with the run stopped, when it does not fit the grid.
bool ContinueFromLastFrame(Model& model, const AdvanceCalls& calls) {
    model.replayPaused = true;
    const size_t last = model.frames.size() - 1;
    if (!calls.loadFrame(last)) {
        StopRun(model, "The last stored frame does not fit the grid; the calculation cannot continue from it.");
        return false;
    }
    const ResultFrame& frame = model.frames[last];
    model.time = frame.time;
    model.stepCount = frame.time == 0 ? 0 : StepAfter(std::max(frame.step, 0));
    // The last frame is the last output.
    model.timeSinceSave = 0;
    return true;
}

// Shows frame currentFrame and makes the one after it (the first after the
// last) the next, with its time and step.
bool ShowNextStoredFrame(Model& model, const AdvanceCalls& calls) {
    if (model.frames.empty()) {
        model.resultsLoaded = false;
        return false;
    }
    if (model.currentFrame >= model.frames.size()) model.currentFrame = 0;
    const size_t shown = model.currentFrame;
    // A frame that does not fit the grid leaves the fields as they are; the
    // replay still moves on so that the others are shown.
    static_cast<void>(calls.loadFrame(shown));
    model.time = model.frames[shown].time;
    if (const Status geometry = calls.updateGeometryForStep(); !geometry) {
        model.resultsLoaded = false;
        model.runStopReason = geometry.reason();
        return false;
    }
    if (model.replayFrameCount == 0) {
        calls.initializeCellsFromMaterials();
        calls.updateCutCellNormals();
    }
    ++model.replayFrameCount;
    const size_t next = (shown + 1) % model.frames.size();
    model.currentFrame = next;
    model.time = model.frames[next].time;
    model.stepCount = model.frames[next].step;
    return true;
}

}  // namespace

AdvanceCalls SolverAdvanceCalls(Model& model, Data& data) {
    AdvanceCalls calls;
    calls.loadFrame = [&model](size_t index) { return LoadFrame(model, index); };
    calls.updateGeometryForStep = [&model, geometry = SolverGeometryCalls(model)] {
        return UpdateGeometryForStep(model, geometry);
    };
    calls.initializeCellsFromMaterials = [&model] { InitializeCellsFromMaterials(model); };
    calls.initializeUniformFlow = [&model] { InitializeUniformFlow(model); };
    calls.rebuildCellsFromMaterials = [&model] { RebuildCellsFromMaterials(model); };
    calls.updateCutCellNormals = [&model] { UpdateCutCellNormals(model); };
    calls.applyFlowBoundaryConditions = [&model] { return ApplyFlowBoundaryConditions(model); };
    calls.stepLaminarFlow = [&model](int fluid) { StepLaminarFlow(model, fluid); };
    calls.stepPressure = [&model] { return StepPressure(model); };
    calls.applyPeriodicBoundaries = [&model](int fluid) { ApplyPeriodicBoundaries(model, fluid); };
    // Comes with the two-fluid interface; two-fluid runs do not start before.
    calls.applySurfaceTension = [] {};
    calls.finishIncompressibleStep = [&model] { FinishIncompressibleStep(model); };
    calls.saveRestartFile = [&model, &data] {
        return model.projectFileExists ? data.SaveDsfRestart(model) : Status::Ok();
    };
    calls.appendFrame = [&model, &data](int64_t position) {
        return model.projectFileExists ? data.AppendDsfFrame(model, position) : Status::Ok();
    };
    calls.resetModel = [&model](unsigned flags) { ResetModel(model, flags); };
    calls.centerDomainBox = [&model] { CenterDomainBox(model); };
    return calls;
}

Status CheckStartCalculation(const Model& model) {
    if (model.turbulenceModel == 1)
        return Status::Fail("The k-epsilon turbulence model cannot be calculated yet.");
    if (model.compressible) return Status::Fail("Compressible flow cannot be calculated yet.");
    if (model.twoFluid) return Status::Fail("Two-fluid flow cannot be calculated yet.");
    if (model.plasma || AnyRegionWithMhd(model))
        return Status::Fail("Plasma (MHD) fields cannot be calculated yet.");
    if (model.cylindrical && !UsesCylindricalMetric(model))
        return Status::Fail(
            "The cylindrical option needs a radius above 0 and every cell centre off the axis.");
    return Status::Ok();
}

bool AdvanceFrame(Model& model, const AdvanceCalls& calls) {
    if (!model.gridAllocated) {
        model.running = false;
        model.resultsLoaded = false;
        return false;
    }
    if (!model.running)
        return model.resultsLoaded && !model.replayPaused && ShowNextStoredFrame(model, calls);
    if (const Status start = CheckStartCalculation(model); !start) {
        StopRun(model, start.reason());
        return false;
    }
    const bool continued = model.resultsLoaded && !model.frames.empty();
    if (continued && !ContinueFromLastFrame(model, calls)) return false;
    model.resultsLoaded = false;
    for (int attempt = 0; attempt < kStepAttemptsPerCall && model.running; ++attempt) {
        if (AttemptStep(model, calls, continued)) {
            model.failedAdvanceCalls = 0;
            EndStep(model, calls);
            return true;
        }
        if (model.running && model.autoAdjust) RestartAfterFailure(model, calls);
    }
    if (model.running && ++model.failedAdvanceCalls >= kFailedCallsBeforeStop)
        StopRun(model, "The calculation stopped: the time step kept failing.");
    return false;
}

bool RestartAfterFailure(Model& model, const AdvanceCalls& calls) {
    if (model.baseTimeIncrement / 10 < kSmallestBaseTimeIncrement) {
        StopRun(model, "The calculation stopped: it diverged even at the smallest time increment.");
        return false;
    }
    ++model.restartCount;
    model.freshGeometry = true;
    model.time = 0;
    model.stepCount = 0;
    model.timeSinceSave = 0;
    model.newResultFile = true;
    calls.resetModel(kResetGeometryFlags | kResetFlowFields | kResetThermalState |
                     kResetNormalsAndMarkers);
    ++model.adaptCounter;
    model.geometryReady = false;
    calls.centerDomainBox();
    model.baseTimeIncrement /= 10;
    model.timeIncrement = model.baseTimeIncrement;
    model.inverseTimeIncrement = 1 / model.baseTimeIncrement;
    return false;
}

void AdaptTimeIncrement(Model& model) {
    const double change = std::fabs(model.pressureMax - model.lastPressureMax);
    model.lastPressureMax = model.pressureMax;
    const double dt0 = model.baseTimeIncrement;
    model.timeIncrement = dt0;
    if (model.autoAdjust && model.adaptCounter > 10) {
        const double range = model.pressureMax - model.pressureMin;
        // No range (the constructor's seeds, or no pressure display yet)
        // gives no reason to reduce.
        if (range > 0) {
            if (change > range / 10) {
                model.timeIncrement = 0.125 * dt0;
                model.stepsToInput = SaturatingTimes(model.stepsToInput, 8);
            } else if (change > range / 100) {
                model.timeIncrement = 0.25 * dt0;
                model.stepsToInput = SaturatingTimes(model.stepsToInput, 4);
            } else if (change > range / 1000) {
                model.timeIncrement = 0.5 * dt0;
                model.stepsToInput = SaturatingTimes(model.stepsToInput, 2);
            }
        }
        model.adaptCounter = 0;
    }
    model.inverseTimeIncrement = 1 / model.timeIncrement;
}

}  // namespace norvanta
