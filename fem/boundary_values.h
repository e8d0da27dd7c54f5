#pragma once
// Boundary values of the potential and thermal problems, gathered from the
// regions into the nodes before a solve.
#include "fem/fem_outcome.h"
#include "model/model.h"

namespace norvanta {

// Triangle meshes: every marked boundary edge gives its two nodes a value,
// and each fixed node merges its values by a least-squares fit. Gate:
// plasma or an Electronics control.
FemOutcome SetFemBoundaryValues2D(Model& model);

// Tetrahedron meshes: every exposed face of a region (2 or higher) with the
// problem's control fixes its nodes at the region's voltage (electric
// problem, with an Electronics control) or temperature (thermal problem);
// a node takes the first such face met. Names the problem and the display
// quantity. Gate: plasma, an Electronics or a Temperature control.
FemOutcome SetFemBoundaryValues3D(Model& model);

}  // namespace norvanta
