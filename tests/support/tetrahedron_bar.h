#pragma once
// A bar for the core tests and the benchmarks: nx x ny x nz cubes of side h
// from the origin, each cut into six tetrahedra around its main diagonal,
// all positively oriented, with their shared faces marked.
#include <algorithm>
#include <map>

#include "model/model.h"
#include "model/region_commands.h"
#include "model/vec_ops.h"

namespace norvanta::test {

inline void BuildTetrahedronBar(FemMesh& mesh, int nx, int ny, int nz, double h) {
    auto node = [&](int x, int y, int z) { return uint32_t((z * (ny + 1) + y) * (nx + 1) + x); };
    for (int z = 0; z <= nz; ++z)
        for (int y = 0; y <= ny; ++y)
            for (int x = 0; x <= nx; ++x) mesh.nodeCoordinates.push_back({x * h, y * h, z * h});
    mesh.nodes.assign(mesh.nodeCoordinates.size(), FemNode{});
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    mesh.tetrahedra.reserve(size_t(6 * nx * ny * nz));
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                for (const auto& order : orders) {
                    int p[3] = {x, y, z};
                    uint32_t n[4] = {node(x, y, z), 0, 0, 0};
                    for (int k = 0; k < 3; ++k) {
                        ++p[order[k]];
                        n[k + 1] = node(p[0], p[1], p[2]);
                    }
                    const auto& c = mesh.nodeCoordinates;
                    if (Dot(Cross(Minus(c[n[1]], c[n[0]]), Minus(c[n[2]], c[n[0]])), Minus(c[n[3]], c[n[0]])) < 0)
                        std::swap(n[1], n[2]);
                    MeshElement& t = AppendTetrahedron(mesh, n[0], n[1], n[2], n[3]);
                    for (size_t v = 0; v < 4; ++v) t.vertices[v] = c[n[v]];
                    SetTetrahedronFaces(t);
                }
    std::map<std::array<uint32_t, 3>, int> uses;
    auto key = [](const MeshElement& t, size_t j) {
        std::array<uint32_t, 3> k{};
        for (size_t c = 0; c < 3; ++c) k[c] = t.nodes[size_t(kTetrahedronFaces[j][c])];
        std::sort(k.begin(), k.end());
        return k;
    };
    for (const MeshElement& t : mesh.tetrahedra)
        for (size_t j = 0; j < 4; ++j) ++uses[key(t, j)];
    for (MeshElement& t : mesh.tetrahedra)
        for (size_t j = 0; j < 4; ++j) t.faceShared[j] = uses[key(t, j)] > 1;
    mesh.tetraCount = int32_t(mesh.tetrahedra.size());
}

// An engineering model of the bar with the Enclosure, the Environment and
// Item1, which is current; null when the region records cannot be made.
inline std::unique_ptr<Model> TetrahedronBarModel(int nx, int ny, int nz, double h) {
    auto m = std::make_unique<Model>();
    m->analysisKind = AnalysisKind::FiniteElement;
    m->mesh = std::make_unique<FemMesh>();
    BuildTetrahedronBar(*m->mesh, nx, ny, nz, h);
    m->regionCount = 3;
    if (!CreateRegionRecords(*m)) return nullptr;
    m->panel.currentRegion = 2;
    return m;
}

// The exposed faces whose three nodes lie on the plane x = `plane`, as face ordinals.
inline std::vector<uint32_t> EndFaces(const FemMesh& mesh, double plane) {
    std::vector<uint32_t> faces;
    for (uint32_t t = 0; t < mesh.tetrahedra.size(); ++t)
        for (uint32_t j = 0; j < 4; ++j) {
            if (mesh.tetrahedra[t].faceShared[j]) continue;
            bool end = true;
            for (int c : kTetrahedronFaces[j])
                end &= std::abs(mesh.nodeCoordinates[mesh.tetrahedra[t].nodes[size_t(c)]][0] - plane) < 1e-12;
            if (end) faces.push_back(4 * t + j);
        }
    return faces;
}

}  // namespace norvanta::test
