#pragma once
// Geometry of a linear tetrahedron: its orientation and the gradients of its
// four barycentric coordinates.
#include <array>

#include "model/mesh.h"
#include "model/vec.h"

namespace norvanta {

using TetrahedronCorners = std::array<Vec3, 4>;

struct TetrahedronGeometry {
    double det = 0;     // (P1 - P0) . ((P2 - P0) x (P3 - P0)); negative when reversed
    double volume = 0;  // |det| / 6
    // Gradient of the linear function that is 1 at corner a and 0 at the
    // others; all zero when det is 0.
    std::array<Vec3, 4> gradients{};
};

TetrahedronGeometry GeometryOf(const TetrahedronCorners& p);

// Corners from the mesh's node coordinates; the caller has checked the
// element's node indices.
TetrahedronCorners CornersOf(const FemMesh& mesh, const MeshElement& tetrahedron);

}  // namespace norvanta
