#pragma once
// What confirming the boundary conditions of an engineering model prepares.
#include "model/model.h"

namespace norvanta {

// The lattice when the Environment has a material, the boundary values of
// the potential or thermal problem, the stress conditions of a tetrahedron
// mesh, and a display quantity with its panel choice that names a problem
// the run will solve: the voltage with an Electronics control, else the
// temperature with a Temperature control, and the von Mises stress over
// either with a Force control on tetrahedra. Sets boundarySet unless a
// set-up refused, whose reason is returned.
Status ConfirmFemBoundary(Model& model);

}  // namespace norvanta
