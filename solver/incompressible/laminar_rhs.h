#pragma once
// The explicit right-hand sides of one incompressible fluid: velocity
// gradients, the pressure Poisson source and the convection of temperature
// and momentum, for the interior cells (kind 0) with i, j, k in 3 .. N - 4
// of the fluid's material row. Diffusion and body forces are not part of
// them.
#include "model/model.h"

namespace norvanta {

// Fills FluidCell.velocityGradient (fluid cells), poissonRhs, energyRhs and
// momentumRhs (fluid cells) from the current velocity and temperature, in
// parallel over k planes; each cell writes only itself, so the result does
// not depend on the thread count. With the cylindrical metric x is the arc
// R theta, y the radius minus R and z the axis.
void StepLaminarFlowParallel(int fluid, int layer, Model& model);

}  // namespace norvanta
