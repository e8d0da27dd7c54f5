#pragma once
// Linear-elastic static stress on linear tetrahedra.
#include "fem/fem_outcome.h"
#include "fem/sparse_system.h"
#include "model/model.h"

namespace norvanta {

// Marks the surface nodes, the nodes of Force regions as loaded and those of
// Displacement regions as held at the region's displacement (taken by the
// vertex's own region; the last such visit decides), and selects the von
// Mises display. Leaves the potential problem's fixings alone. Gate: a Force
// or Displacement control.
FemOutcome SetStressBoundaryConditions(Model& model);

// Nodal displacements under gravity, the rotation of rotating regions, the
// forces of Force regions (each region's force spread over its loaded faces
// by area) and the pressures of Pressure regions (pushing into the body),
// with the held nodes at their displacements. E and nu come from the first
// solid material row, the density from region 1. Then per element the
// stress tensor and von Mises stress, and per node the mean von Mises
// stress of its elements. Gate: a Force or Displacement control.
FemOutcome SolveStress(Model& model, SolverPath path = SolverPath::Automatic);

// The von Mises stress of a row-major stress tensor.
double VonMises(const std::array<double, 9>& s);

}  // namespace norvanta
