#pragma once
// The driver of a fluid run: one successful time step per call while the
// run is on, its frame output, the restart of a diverged run with a smaller
// time increment and the per-step time-increment rule. Every call into the
// physics and the file goes through AdvanceCalls, so the order is testable
// and steps not in the program yet are added as hooks.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "model/model.h"
#include "model/status.h"

namespace norvanta {

class Data;

struct AdvanceCalls {
    std::function<bool(size_t index)> loadFrame;
    std::function<Status()> updateGeometryForStep;
    std::function<void()> initializeCellsFromMaterials;
    std::function<void()> initializeUniformFlow;
    std::function<void()> rebuildCellsFromMaterials;
    std::function<void()> updateCutCellNormals;
    std::function<Status()> applyFlowBoundaryConditions;
    std::function<void(int fluid)> stepLaminarFlow;
    std::function<bool()> stepPressure;
    std::function<void(int fluid)> applyPeriodicBoundaries;
    std::function<void()> applySurfaceTension;  // two-fluid runs, first of the incompressible end
    std::function<void()> finishIncompressibleStep;
    std::function<Status()> saveRestartFile;
    std::function<Status(int64_t position)> appendFrame;
    std::function<void(unsigned flags)> resetModel;
    std::function<void()> centerDomainBox;
};

// Step attempts within one call; a call that runs out returns without a
// step so the user interface stays live and the next tick goes on.
constexpr int kStepAttemptsPerCall = 4;
// Calls in a row without a step after which the run stops.
constexpr int kFailedCallsBeforeStop = 5;
// Restarts never take dt0 below this.
constexpr double kSmallestBaseTimeIncrement = 1e-12;

// The calls on `model` with the solver's steps and `data`'s frame output.
AdvanceCalls SolverAdvanceCalls(Model& model, Data& data);

// Whether a run of this model can start: refuses, with the reason, the
// steps this program cannot make yet and a cylindrical option whose metric
// does not apply.
Status CheckStartCalculation(const Model& model);

// True when the call completed a time step or showed the next stored frame
// of a replay, which runs through the frames in order and wraps. A run
// started over stored frames continues from the last one, at the step after
// the one it stores (at step 0 from a frame at time 0). Clears running, with
// the reason in runStopReason, when there is no grid, the start check
// refuses, the last frame does not fit the grid, the geometry, the boundary
// conditions or the frame output fail, or steps keep failing; a replay whose
// geometry fails ends the same way.
bool AdvanceFrame(Model& model, const AdvanceCalls& calls);

// Back to time zero with dt0 / 10; stops the run when that would fall below
// kSmallestBaseTimeIncrement. Always false: the step has not succeeded.
bool RestartAfterFailure(Model& model, const AdvanceCalls& calls);

// This step's dt: dt0, reduced while pressure changes fast after more than
// ten restarts (which also lengthens the start-up ramp for good).
void AdaptTimeIncrement(Model& model);

}  // namespace norvanta
