#pragma once
#include <vector>

#include "model/mesh.h"

namespace norvanta {

// Sets MeshElement.faceShared for every face that another tetrahedron lists
// with the same nodes in the reversed cyclic order. Faces listed in the same
// order (inconsistent orientation) do not match. The flags equal those of
// comparing every pair of tetrahedra, found in linear time.
void MarkSharedFaces(std::vector<MeshElement>& tetrahedra);

}  // namespace norvanta
