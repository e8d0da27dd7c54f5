#pragma once
// What confirming a grid size does to the model: the mesh numbers chosen
// from the request, the release of the grid a new size replaces, and the
// grid box laid around the geometry.
#include <array>
#include <cstdint>

#include "model/model.h"
#include "model/status.h"

namespace norvanta {

constexpr int kMinMeshNumber = 7;
constexpr int kMaxMeshNumber = 10000;

struct MeshRequest {
    bool automatic = false;
    int32_t automaticNumber = 64;      // cells along the longest axis
    std::array<int32_t, 3> numbers{};  // per axis, without automatic
};

// The mesh numbers of a request whose numbers lie in 7..10,000. Automatic
// scales the other axes by their extents, at least one cell each; x wins a
// tie with y or z, y one with z. Refuses a geometry without extent along an
// axis, whose cells would have no size.
Status ChooseMeshNumbers(const Model& model, const MeshRequest& request, std::array<int32_t, 3>& numbers);

// Undoes the grid of an earlier confirmation: the grids and stored frames
// go, the run settings return to their defaults, time and steps to 0 and
// the boundary conditions must be confirmed again. The regions keep their
// controls and the selection groups stay.
void ReleaseGridForNewMesh(Model& model);

// Sizes the grid for the mesh numbers and marks the mesh set.
void SetMesh(Model& model, const std::array<int32_t, 3>& numbers);

}  // namespace norvanta
