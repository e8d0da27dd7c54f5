#pragma once
// The boundary values imposed at every step attempt on the cells the
// patches marked.
#include "model/model.h"

namespace norvanta {

// In order: the plasma option from the regions' MHD controls, with the
// field grid made and seeded on demand; over the cells with i, j, k in
// 2 .. N - 3, the plasma density from the species, the patch velocities and
// temperatures ramped over stepsToInput x dt0 (with the Riemann-invariant
// inflow state in compressible runs), the Temperature controls and the
// compressible inflow temperature; then over the obstacle-side cells the
// jets of regions with Pressure and Velocity controls, the free-outflow
// copies and the slip walls. Fails, with the plasma option set, when the
// field grid cannot be made.
Status ApplyFlowBoundaryConditions(Model& model);

}  // namespace norvanta
