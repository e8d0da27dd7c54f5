#pragma once
// The initial state of a run, set at step 0 after the geometry update.
#include "model/model.h"

namespace norvanta {

// At step 0: the Environment's ideal-gas completion, the regions' cell
// volumes, and for every cell with i, j, k in 0 .. N - 2 the radial metric
// (x slots rescaled to metric times grid distance), its region's controlled
// pressure, temperature and density completed by the ideal-gas law (from
// the species with the plasma option) in compressible runs, the field
// cell's charge densities, energy and enthalpy, solid flag and residuals.
// At every call: the wide-stencil flags of the cells 2 .. N - 3. A cell of
// region id 0 takes the Environment; cells of a region that does not exist
// are left alone.
void InitializeCellsFromMaterials(Model& model);

// For a state loaded from a frame, which does not store them: what the
// step-0 pass derives from the geometry and the materials (the
// Environment's completion, radial metric, solid flags, residuals and cell
// volumes) and the wide-stencil flags. Pressure, temperature, density and
// velocity are left as loaded.
void RebuildCellsFromMaterials(Model& model);

// The fluid and patch cells with i, j, k in 1 .. N - 2: the primary fluid's
// viscosity (laminar runs), the dialog's initial velocity, turned by
// theta = x / R with the cylindrical metric, and otherwise its initial
// temperature where the region has no Temperature or Pressure control.
void InitializeUniformFlow(Model& model);

}  // namespace norvanta
