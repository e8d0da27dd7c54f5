#pragma once
// Steady Laplace solve of one scalar on linear tetrahedra: the electric
// potential or the temperature, as the boundary set-up named the problem.
#include "fem/fem_outcome.h"
#include "fem/sparse_system.h"
#include "model/model.h"

namespace norvanta {

// The magnetic constant, H/m.
constexpr double kMagneticConstant = 1.2566370614359173e-6;

// Fixed nodes keep their boundary values; the others satisfy the discrete
// Laplace equation. Then per tetrahedron the field E = -grad phi, the flux
// (current density sigma E, or heat flux -k grad T in W/m2 with
// k = rho cp alpha of region 1) and the curl of the node vector potentials;
// per region the means over its exposed faces of |flux| and, for the
// electric problem, of E and sigma E. Gate: plasma, an Electronics or a
// Temperature control.
FemOutcome SolveFemPotential3D(Model& model, SolverPath path = SolverPath::Automatic);

}  // namespace norvanta
