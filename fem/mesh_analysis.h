#pragma once
// What both tetrahedron solves learn about a mesh before they assemble: that
// it can be indexed, its element geometry, which nodes lie in an element of
// non-zero volume, and the connected parts those elements form.
#include <array>
#include <cstdint>
#include <vector>

#include "fem/tetrahedron.h"
#include "model/model.h"

namespace norvanta {

// Fails unless the model has a mesh with tetrahedra whose node arrays match
// its node count and whose elements name nodes within it.
Status CheckTetrahedronIndices(const Model& model);
// The same for the triangles of a two-dimensional mesh.
Status CheckTriangleIndices(const Model& model);

struct MeshAnalysis {
    std::vector<TetrahedronGeometry> geometry;  // per tetrahedron, in list order
    std::vector<size_t> solidElements;          // tetrahedra of non-zero volume
    std::vector<std::array<uint32_t, 4>> solidElementNodes;
    std::vector<uint8_t> inElement;  // per node: lies in a solid element
    std::vector<int32_t> partOf;     // per node: its connected part, -1 when in none
    int32_t partCount = 0;
};

// Checks the indices and that every node coordinate is finite, then analyses.
Status AnalyseTetrahedronMesh(const Model& model, MeshAnalysis& analysis);

}  // namespace norvanta
