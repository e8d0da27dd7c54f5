#pragma once
// Life cycle of the flow grids: allocation per mesh, lattice set-up after a
// mesh change, and the one routine that releases every grid.
#include "model/model.h"

namespace norvanta {

// Allocates the flow and pressure-gradient grids (and the display surfaces)
// for cellCount, zero-filled. Keeps grids of the same counts; on failure
// nothing is left allocated.
Status AllocateCellGrid(Model& model);

// Lattice defaults, index bounds and cell centres after a mesh change.
// Refuses, changing nothing, a time increment that is not finite and
// positive, or a cylindrical grid that reaches the axis.
Status InitializeLattice(Model& model);

// Frees every grid that exists, the interface markers and the stored
// frames, and clears the allocation flags.
void ReleaseGrids(Model& model);

// Frees the grids that AllocateCellGrid makes and clears their flag.
void ReleaseFlowGrids(Model& model);

// The cylindrical metric (R + y) / R applies: the option is on, R > 0 and
// every centre the cells hold (without a grid: that the lattice would lay
// out) lies off the axis, R + y > 0.
bool UsesCylindricalMetric(const Model& model);

// The grids and lattice a new mesh needs: flow grids, the field grid of a
// plasma model, and the lattice once boundary conditions are set.
Status SetUpGridsAfterMesh(Model& model);

// The mesh numbers "Automatic" makes of the single number n: n along the
// longest extent, the others in proportion, truncated.
std::array<int32_t, 3> AutomaticMeshNumbers(const Vec3& geometryExtent, int n);

// The grid box the mesh dialog lays around the geometry: the domain box
// grown by three and a half cells on every side, N = mesh number + 7 cells
// per axis, their spacing with its multiples, and the half extents.
void LayGridAroundGeometry(Model& model, const std::array<int32_t, 3>& meshNumbers);
// The same mesh number on every axis.
void LayGridAroundGeometry(Model& model, int meshNumber);

// Domain box symmetric about the origin from the geometry extents; the
// forcing amplitude takes the boundary acceleration.
void CenterDomainBox(Model& model);

}  // namespace norvanta
