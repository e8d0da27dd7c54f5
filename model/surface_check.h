#pragma once
// What is wrong with a surface of facets as its file gives it. Vertices are
// the same only where their coordinates are equal, bit for bit after the
// import's scaling: a surface that nearly meets itself is open.
#include <cstdint>
#include <string>
#include <vector>

#include "model/mesh.h"

namespace norvanta {

struct SurfaceCheck {
    int64_t openEdges = 0;         // used by one facet
    int64_t reversedEdges = 0;     // used by two facets in the same direction
    int64_t nonManifoldEdges = 0;  // used by three or more facets
    int64_t zeroAreaFacets = 0;
    int64_t parts = 0;             // facets connected through shared edges
    // Indices, ascending, of the facets that the ray cast turns round so that
    // the facets of each part, joined through edges of exactly two facets,
    // agree with the orientation of most of its area. Empty for a surface
    // without reversed edges; the facets themselves stay as they are.
    std::vector<uint32_t> reversedForCast{};

    bool clean() const { return openEdges == 0 && reversedEdges == 0 && nonManifoldEdges == 0 && zeroAreaFacets == 0; }
    bool operator==(const SurfaceCheck&) const = default;
};

// Runs in time linear in the facets, apart from a sort of their edges.
SurfaceCheck CheckSurface(const std::vector<MeshElement>& facets);

// One line for the status bar naming every defect found; empty for a clean
// surface.
std::string DescribeSurfaceCheck(const SurfaceCheck& check);

}  // namespace norvanta
