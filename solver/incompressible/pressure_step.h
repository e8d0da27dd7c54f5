#pragma once
// The pressure projection of an incompressible step: ghost pressures in
// the bodies next to immersed walls, the pressure Poisson solve of each
// fluid and the pressure gradient that the velocity correction applies.
// Pressures are kinematic (p / rho).
#include "model/model.h"

namespace norvanta {

// Ghost extrapolation, the solves of the primary and (two-fluid) the second
// fluid, the velocity check and the gradient. False when a ghost change is
// not finite, a solve fails or a velocity component is not within 1e21.
bool StepPressure(Model& model);

// The ghost pressure and vorticity of the cut body cells, fitted so that
// the pressure's derivative along the wall normal is the forcing along it,
// in place, until the largest squared change of a pass is at most 1e-4 or
// iterationNumber passes have run. False at a non-finite change.
bool ExtrapolateGhostPressure(Model& model);

// Gauss-Seidel sweeps until the largest squared change of a sweep is at
// most 1e-4 or iterationNumber sweeps have run; true iff that change is
// below 1e21. Any non-finite new pressure fails.
bool SolvePressurePoisson(Model& model, int fluid);

// One sweep over the cells of the fluid with i, j, k in 3 .. N - 5 split
// into at most `blocks` blocks of at least two contiguous k planes, one per
// thread: each block sweeps its planes but the last, then, after a barrier,
// its last plane, so no thread reads a plane that another writes. Returns
// the largest squared change of the counted cells (cut cells of the primary
// fluid's layer are not counted), infinite when a new pressure is not
// finite.
double PressureSweepParallel(Model& model, int fluid, int blocks);

// The thread count of the runtime's parallel regions.
int DefaultSweepBlocks();

}  // namespace norvanta
