#pragma once
// The fluid's stress at the cut cells, its force and moment on the current
// region's body surface, and the mean pressure at the inflow patches.
#include "model/model.h"

namespace norvanta {

// FluidCell.surfaceStress of every cut cell (layer 0) with indices 2 .. N - 3:
// the kernel-weighted mean of the fluid neighbours' stress tensors, in the
// upper-left 3 x 3 block; zero elsewhere. With the k-epsilon model only
// near-wall neighbours count, each with its wall-shear gradient, which it
// keeps. Does nothing without a flow grid.
void ComputeSurfaceStress(Model& model);

// Integrates the surface stress over the triangles of Model.bodySurface that
// belong to the input panel's current region into Model.force and, with a
// rotation, Model.moment about the region's rotation centre, and copies both
// into the region's record. Zero, and no record touched, without a current
// region of 1 .. regionCount - 1; nothing at all without a flow grid.
void ComputeBodyForce(Model& model);

// Mean pressure over the inflow cells, each the mean of its fluid corners'
// pressures, times the density of the region of the last fluid cell read; in
// compressible runs the gauge pressure. 0 without inflow cells.
double MeanPatchPressure(const Model& model);

}  // namespace norvanta
