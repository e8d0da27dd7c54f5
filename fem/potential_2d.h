#pragma once
// Relaxation of the electric potential and the in-plane vector field on a
// mesh of triangles, continued from the node values the last call left.
#include "fem/fem_outcome.h"
#include "model/model.h"

namespace norvanta {

constexpr int kMaxRelaxationSweeps = 100;
// A sweep whose squared changes sum to at most this is the call's last.
constexpr double kRelaxationStop = 1.0e-4;

// Each sweep gives every node that is not yet updated in it, in triangle
// order: a free node the potential that solves its linear-triangle equation
// over all its triangles; then, from its first triangle, the magnetic field,
// the conduction current of a fixed node and the vector values v and w that
// satisfy that triangle's relations. The boundary values follow each sweep.
// A sum of squared changes that is no number also ends the call. `sweeps`,
// when given, receives the number of sweeps made. Gate: plasma or an
// Electronics control.
FemOutcome SolveFemPotential2D(Model& model, int* sweeps = nullptr);

}  // namespace norvanta
