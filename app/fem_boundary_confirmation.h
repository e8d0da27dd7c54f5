#pragma once
// What confirming the boundary conditions of a finite-element model does:
// the set-ups of the problems its controls call for, and the display
// quantity and choice of the problem that will be solved.
#include "model/model.h"

namespace norvanta {

// Sets boundarySet when every set-up it ran succeeded.
Status ConfirmFemBoundarySetUp(Model& model);

}  // namespace norvanta
