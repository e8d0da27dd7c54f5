#pragma once
// Tetrahedral meshes of Gmsh (version 2 ASCII) and Z88 structure files:
// node coordinates in metres and linear tetrahedra by 0-based node index.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/status.h"
#include "model/vec.h"

namespace norvanta {

struct TetraMesh {
    std::vector<Vec3> nodes;
    std::vector<std::array<uint32_t, 4>> tetrahedra;
};

// Both refuse, with a reason, a file that does not describe at least one
// tetrahedron over finite nodes that exist.
Status ParseGmsh(std::string_view text, TetraMesh& mesh);
Status ParseZ88(std::string_view text, TetraMesh& mesh);

}  // namespace norvanta
