#pragma once
// Embedding the bodies' triangulated surfaces into the flow grid: rays along
// the three grid axes through the lines of cell centres record where each
// triangle crosses them, per cell, axis and intersection layer; the
// classification turns the crossings into face flags, cut distances,
// cut-cell flags and surface points, and fills region ids into the cells
// that the surfaces enclose. Cut data is read through solver/geometry/cut_slots.h.
#include "model/model.h"

namespace norvanta {

// Records the crossings of one triangle with every ray along x, y and z in
// the layer. A ray through an edge or a vertex that triangles of a closed
// surface share counts for exactly one of them; a triangle seen edge-on
// along a ray, and one of zero area, records nothing. Past five hits in a
// cell, axis and layer a hit is counted but not kept. Fails for a layer
// outside 0..2, without a grid, or when the hit records do not fit in
// memory (what was recorded before stays).
Status VoxelizeTriangle(Model& model, const MeshElement& triangle, int layer);

// Classifies the crossings of the layer, gathers the surface points and
// fills region ids: for layer 0 the enclosure fill with the Environment (1)
// between a leaving and the next entering crossing and `object` elsewhere;
// for another layer and object >= 1 the object fill, which writes `object`
// into the cells inside the layer's surfaces; otherwise no fill. Fails as
// VoxelizeTriangle does.
Status ClassifyCutCells(Model& model, int layer, int object);

// The classification pass of ClassifyCutCells, for the cells with i, j, k in
// 1 .. N - 2. Each crossing cell writes into its upper neighbours what their
// own classification reads, so the result is that of visiting the cells in
// increasing i, j, k: the crossings are found in parallel over i and then
// applied in that order.
void MarkCrossingFacesParallel(Model& model, int layer);

// The enclosure fill of ClassifyCutCells: passes along y, x and z, each over
// every line of the axis in parallel, each rewriting the cells it scans; the
// last cell of a line is never written. A region whose surfaces were applied
// (surface only) gets only the body-side cells next to its crossings.
void FillRegionsParallel(Model& model, int fillValue, int layer, int region);

// Returns the layer of every cell to the empty state: full spacings as cut
// distances, no hits, flags or surface points (and no surface-point flags,
// which the layers share).
void ClearLayerCutData(Model& model, int layer);

// Copies the ray hits of layer 0, with their counts, into the layer for
// every cell; surface points, cut distances and flags stay for
// ClassifyCutCells to derive. Fails when the records do not fit in memory.
Status CopyLayerZeroHits(Model& model, int layer);

}  // namespace norvanta
