#include "files/shared_faces.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace norvanta {
namespace {

using Triple = std::array<uint32_t, 3>;

Triple FaceNodes(const MeshElement& t, int f) {
    const auto& corners = kTetrahedronFaces[size_t(f)];
    return {t.nodes[size_t(corners[0])], t.nodes[size_t(corners[1])], t.nodes[size_t(corners[2])]};
}

bool ReversedCyclic(const Triple& a, const Triple& b) {
    const auto [p, q, r] = a;
    return b == Triple{q, p, r} || b == Triple{r, q, p} || b == Triple{p, r, q};
}

struct TripleHash {
    size_t operator()(const Triple& t) const {
        uint64_t h = t[0];
        h = h * 0x9E3779B97F4A7C15ull ^ t[1];
        h = h * 0x9E3779B97F4A7C15ull ^ t[2];
        return size_t(h ^ (h >> 29));
    }
};

// The pairwise rule for one pair t before u: each face of t marks itself and
// the first face of u that lists it reversed.
void MatchPair(MeshElement& t, MeshElement& u) {
    for (int f = 0; f < 4; ++f) {
        const Triple face = FaceNodes(t, f);
        for (int g = 0; g < 4; ++g) {
            if (ReversedCyclic(face, FaceNodes(u, g))) {
                t.faceShared[size_t(f)] = 1;
                u.faceShared[size_t(g)] = 1;
                break;
            }
        }
    }
}

}  // namespace

void MarkSharedFaces(std::vector<MeshElement>& tetrahedra) {
    // Only tetrahedra with a face on the same node set can match, so the
    // pairwise rule runs on the pairs that a hash of sorted triples finds.
    std::unordered_map<Triple, std::vector<uint32_t>, TripleHash> byNodeSet;
    byNodeSet.reserve(tetrahedra.size() * 4);
    for (size_t t = 0; t < tetrahedra.size(); ++t)
        for (int f = 0; f < 4; ++f) {
            Triple key = FaceNodes(tetrahedra[t], f);
            std::sort(key.begin(), key.end());
            std::vector<uint32_t>& owners = byNodeSet[key];
            if (owners.empty() || owners.back() != uint32_t(t)) owners.push_back(uint32_t(t));
        }
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (const auto& [key, owners] : byNodeSet)
        for (size_t a = 0; a < owners.size(); ++a)
            for (size_t b = a + 1; b < owners.size(); ++b) pairs.emplace_back(owners[a], owners[b]);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [t, u] : pairs) MatchPair(tetrahedra[t], tetrahedra[u]);
}

}  // namespace norvanta
