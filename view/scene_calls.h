#pragma once
// The calls a frame makes into subsystems that are not in the program yet:
// the frame advance, the display ranges and result surfaces, the result
// drawing, the legend, the finite-element solves and the selection groups.
// Each is one named hook that the subsystem sets when it lands; an empty
// hook is skipped, so until then a frame advances, computes and solves
// nothing.
#include <cstdint>
#include <functional>

#include "model/selection_growth.h"
#include "fem/fem_outcome.h"

namespace norvanta {

struct SceneCalls {
    // One time step, or the next stored frame of a replay; true when it
    // advanced a frame in this call.
    std::function<bool()> advanceFrame;

    // Display ranges and result surfaces of a fluid model.
    std::function<void()> computePressureRange;
    std::function<void()> computeSurfaceStress;
    std::function<void()> buildPressureSurfaceAndForce;
    std::function<void()> computeTemperatureRange;
    std::function<void()> buildTemperatureSurface;
    std::function<void()> computeVorticityField;
    std::function<void()> buildVorticitySurface;
    std::function<void()> computeDensityRange;
    std::function<void()> buildDensitySurface;
    std::function<void()> drawFluidResults;
    // Called by the fluid drawing while streamlines are shown.
    std::function<void()> drawStreamlines;

    // Ranges and drawing of finite-element results.
    std::function<void()> computeVoltageRange;
    std::function<void()> computeElectricFieldRange;
    std::function<void()> computeHeatFluxRange;
    std::function<void()> computeDisplacementRange;
    std::function<void()> computeVonMisesRange;
    std::function<void()> drawFemScalarMap;
    std::function<void()> drawFemElectricArrows;
    std::function<void()> drawFemHeatFlowArrows;
    std::function<void()> drawFemDisplacement;

    std::function<void()> drawLegend;

    // Finite-element solves; a solve that runs raises the step count where
    // the frame says so, and one that fails stops the run.
    std::function<FemOutcome()> solveFemPotential2D;
    std::function<FemOutcome()> solveFemPotential3D;
    std::function<FemOutcome()> solveStress;

    // A picked face took selection state `state`: grow or shrink its group;
    // `opened` tells that the pick opened a new group for it. Anything but
    // Done changed nothing, and the pick is taken back.
    std::function<GroupChange(uint32_t ordinal, uint32_t state, bool opened)> updateSelectionGroup;
};

}  // namespace norvanta
