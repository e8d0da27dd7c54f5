#pragma once
// The display ranges: each function recomputes the extremes and the range
// (max - min) of its quantity into the Model. Extremes start from the first
// value counted; a set with nothing to count leaves them as they were. The
// flow-grid functions count the cells 2 .. N - 4 of every axis that lie in a
// region, and do nothing without a flow grid.
#include "model/model.h"

namespace norvanta {

// Plain pair of the stored pressure, physical pair of density x pressure
// (the plain pair in compressible runs), over the cells with fluid.
void ComputePressureRange(Model& model);
// FluidCell.vorticity of the wholly fluid and the cut cells, then its extremes.
void ComputeVorticityField(Model& model);
// Cell temperatures of a fluid model, node temperatures of an engineering one.
void ComputeTemperatureRange(Model& model);
void ComputeDensityRange(Model& model);
// Magnitudes over the element list: tetrahedra of an engineering model,
// surface triangles of a fluid one.
void ComputeHeatFluxRange(Model& model);
void ComputeElectricFieldRange(Model& model);
// Over the finite-element nodes.
void ComputeVoltageRange(Model& model);
void ComputeDisplacementRange(Model& model);
void ComputeVonMisesRange(Model& model);

}  // namespace norvanta
