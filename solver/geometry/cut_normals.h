#pragma once
// Unit surface normals of the cells next to a surface: in layer 0 from a
// least-squares plane through the surface points gathered around the cell,
// in the fluid layers 1 and 2 from the gradient of the interface density.
#include "model/model.h"

namespace norvanta {

// Writes the normal of cell (i, j, k), which lies at least one cell inside
// the grid, for the layer. Layer 0: false, leaving the normal as it was,
// when no cell of the 3 x 3 x 3 block around it has a surface point or the
// fit is singular; the normal keeps the orientation of the triangles, into
// the fluid. Layers 1 and 2 read the interface density, the field of the
// interface surface: false when that surface has not been made or does not
// reach the cell's neighbours.
bool EstimateSurfaceNormal(Model& model, int i, int j, int k, int layer);

// Refreshes the layer-0 normals, copied into layers 1 and 2, of the lower
// corners of every dual cube that has a cut cell as a corner and whose
// corners are not all of one material; a corner whose fit fails takes its
// last hit normal.
void UpdateCutCellNormals(Model& model);

}  // namespace norvanta
