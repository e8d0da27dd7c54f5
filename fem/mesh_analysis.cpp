/*
 * Guards the mesh solvers against bad indices and sorts the nodes of a tetrahedron mesh into
 * connected parts. The index checks come first, since the geometry and the union-find read arrays
 * by the elements' node numbers without further tests. Parts are joined through shared nodes of
 * elements with non-zero volume, then numbered in a final pass over the nodes.
 */
#include "fem/mesh_analysis.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <string>

namespace norvanta {
namespace {

// Follows parents to the root and points visited nodes at their grandparents, which keeps later
// walks short. With the chain 3, 2, 1, 0, a search from 3 links 3 to 1 and ends at 0.
uint32_t Root(std::vector<uint32_t>& parent, uint32_t n) {
    while (parent[n] != n) n = parent[n] = parent[parent[n]];
    return n;
}

// Every corner of every element names a node of arrays that match the node count.
Status CheckNodeIndices(const Model& model, const std::vector<MeshElement>& elements, size_t corners,
                        const char* kind) {
    const FemMesh& mesh = *model.mesh;
    // A negative node count is treated as zero, so any element then fails the index test.
    const size_t n = size_t(std::max(mesh.nodeCount, 0));
    if (mesh.nodeCoordinates.size() != n || mesh.nodes.size() != n)
        return Status::Fail("the mesh's node arrays do not match its node count");
    for (size_t e = 0; e < elements.size(); ++e)
        for (size_t k = 0; k < corners; ++k)
            if (elements[e].nodes[k] >= n)
                return Status::Fail(std::string(kind) + " " + std::to_string(e + 1) + " names node " +
                                    std::to_string(elements[e].nodes[k]) + " of " + std::to_string(n));
    return Status::Ok();
}

}  // namespace

Status CheckTetrahedronIndices(const Model& model) {
    if (!model.mesh || model.mesh->tetrahedra.empty()) return Status::Fail("the model has no tetrahedron mesh");
    return CheckNodeIndices(model, model.mesh->tetrahedra, 4, "tetrahedron");
}

Status CheckTriangleIndices(const Model& model) {
    if (!model.mesh || model.mesh->facets.empty()) return Status::Fail("the model has no triangle mesh");
    return CheckNodeIndices(model, model.mesh->facets, 3, "triangle");
}

Status AnalyseTetrahedronMesh(const Model& model, MeshAnalysis& analysis) {
    if (Status s = CheckTetrahedronIndices(model); !s) return s;
    const FemMesh& mesh = *model.mesh;
    for (const Vec3& p : mesh.nodeCoordinates)
        for (double c : p)
            if (!std::isfinite(c)) return Status::Fail("a node coordinate is not a finite number");
    try {
        const size_t n = mesh.nodes.size();
        // Clears results of an earlier call. The failures above return before this and leave the
        // caller's analysis as it was.
        analysis = MeshAnalysis{};
        analysis.geometry.reserve(mesh.tetrahedra.size());
        analysis.inElement.assign(n, 0);
        std::vector<uint32_t> parent(n);
        std::iota(parent.begin(), parent.end(), 0u);
        for (size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
            const MeshElement& e = mesh.tetrahedra[t];
            // Flat tetrahedra get an entry too, so that geometry can be indexed by tetrahedron
            // number.
            analysis.geometry.push_back(GeometryOf(CornersOf(mesh, e)));
            // An element of zero volume neither marks nor joins its nodes, so it cannot connect
            // two parts.
            if (analysis.geometry.back().det == 0.0) continue;
            analysis.solidElements.push_back(t);
            analysis.solidElementNodes.push_back(e.nodes);
            for (uint32_t node : e.nodes) {
                analysis.inElement[node] = 1;
                // Links the node's root to the root of corner 0. One shared node is enough to
                // merge two elements into one part.
                parent[Root(parent, node)] = Root(parent, e.nodes[0]);
            }
        }
        analysis.partOf.assign(n, -1);
        std::vector<int32_t> partOfRoot(n, -1);
        for (uint32_t node = 0; node < n; ++node) {
            if (!analysis.inElement[node]) continue;
            int32_t& part = partOfRoot[Root(parent, node)];
            // Parts are numbered by their lowest node. If nodes 0 to 3 and 5 to 8 form two
            // tetrahedra, they get parts 0 and 1, and node 4 keeps -1.
            if (part < 0) part = analysis.partCount++;
            analysis.partOf[node] = part;
        }
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory to analyse the mesh");
    }
    return Status::Ok();
}

}  // namespace norvanta
