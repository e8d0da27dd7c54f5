#include "files/shared_faces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <tuple>
#include <vector>

namespace norvanta {
namespace {

using Triple = std::array<uint32_t, 3>;

struct Face {
    Triple sorted;         // the face's nodes in ascending order
    uint32_t tetrahedron;  // index in the list
    uint8_t face;          // 0..3
    bool even;             // listed as a rotation of the ascending order
};

using Nodes = std::array<uint32_t, 4>;

Face MakeFace(const Nodes& n, uint32_t index, int f) {
    const auto& corners = kTetrahedronFaces[size_t(f)];
    const uint32_t x = n[size_t(corners[0])], y = n[size_t(corners[1])], z = n[size_t(corners[2])];
    const uint32_t lo = std::min({x, y, z}), hi = std::max({x, y, z});
    const Triple sorted{lo, x ^ y ^ z ^ lo ^ hi, hi};
    // For distinct nodes exactly the rotations of the ascending order have
    // two ascending steps out of three.
    const bool even = int(x < y) + int(y < z) + int(z < x) == 2;
    return {sorted, index, uint8_t(f), even};
}

// One group: all faces on the same node set, sorted by tetrahedron and face.
// The pairwise rule (for t before u, each face (p, q, r) of t matches the
// first face of u listed (q, p, r), (r, q, p) or (p, r, q)) reduces to:
// - three distinct nodes: a listing matches exactly the listings of the
//   opposite orientation, and a tetrahedron has at most one face of each
//   orientation on a node set; so a face is shared when another tetrahedron
//   lists the set the other way round;
// - a repeated node: every listing matches every other, so a face of t is
//   marked by any later tetrahedron in the group, and an earlier one marks
//   only the first face of t in the group.
void MarkGroup(const Face* first, const Face* last, std::vector<std::array<uint8_t, 4>>& shared) {
    const Triple& s = first->sorted;
    if (s[0] != s[1] && s[1] != s[2]) {
        size_t evenCount = 0;
        for (const Face* f = first; f != last; ++f) evenCount += f->even;
        const size_t oddCount = size_t(last - first) - evenCount;
        for (const Face* f = first; f != last; ++f) {
            // The tetrahedron's own face of the other orientation, if any, is
            // its neighbour in the sorted group.
            size_t own = 0;
            if (f != first && (f - 1)->tetrahedron == f->tetrahedron && (f - 1)->even != f->even) ++own;
            if (f + 1 != last && (f + 1)->tetrahedron == f->tetrahedron && (f + 1)->even != f->even) ++own;
            if ((f->even ? oddCount : evenCount) > own) shared[f->tetrahedron][f->face] = 1;
        }
        return;
    }
    const uint32_t lowest = first->tetrahedron, highest = (last - 1)->tetrahedron;
    for (const Face* f = first; f != last; ++f) {
        const bool firstOfItsTetrahedron = f == first || (f - 1)->tetrahedron != f->tetrahedron;
        if (highest > f->tetrahedron || (firstOfItsTetrahedron && lowest < f->tetrahedron))
            shared[f->tetrahedron][f->face] = 1;
    }
}

}  // namespace

void MarkSharedFaces(std::vector<MeshElement>& tetrahedra) {
    // Only faces on the same node set can match. The faces are grouped with a
    // counting sort by their smallest node, whose counters fit in the cache
    // for a mesh's node numbers, then sorted within each bucket; each group
    // of equal node sets is decided in one pass. Compact copies of the nodes
    // and flags keep the passes off the large elements.
    const size_t n = tetrahedra.size();
    std::vector<Nodes> nodes(n);
    std::vector<std::array<uint8_t, 4>> shared(n);
    uint32_t largest = 0;
    for (size_t t = 0; t < n; ++t) {
        nodes[t] = tetrahedra[t].nodes;
        shared[t] = tetrahedra[t].faceShared;
        for (uint32_t v : nodes[t]) largest = std::max(largest, v);
    }
    const size_t faceCount = 4 * n;
    const size_t buckets = std::bit_ceil(std::min<size_t>(size_t(largest) + 1, std::max<size_t>(faceCount, 1)));
    std::vector<uint32_t> start(buckets + 1, 0);
    for (size_t t = 0; t < n; ++t)
        for (int f = 0; f < 4; ++f) ++start[(MakeFace(nodes[t], 0, f).sorted[0] & (buckets - 1)) + 1];
    for (size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    std::vector<Face> faces(faceCount);
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (size_t t = 0; t < n; ++t)
            for (int f = 0; f < 4; ++f) {
                const Face face = MakeFace(nodes[t], uint32_t(t), f);
                faces[next[face.sorted[0] & (buckets - 1)]++] = face;
            }
    }
    for (size_t b = 0; b < buckets; ++b) {
        Face* first = faces.data() + start[b];
        Face* last = faces.data() + start[b + 1];
        if (last - first < 2) continue;  // a lone face is never shared
        std::sort(first, last, [](const Face& x, const Face& y) {
            return std::tie(x.sorted, x.tetrahedron, x.face) < std::tie(y.sorted, y.tetrahedron, y.face);
        });
        for (Face* group = first; group != last;) {
            Face* end = group;
            while (end != last && end->sorted == group->sorted) ++end;
            MarkGroup(group, end, shared);
            group = end;
        }
    }
    for (size_t t = 0; t < n; ++t) tetrahedra[t].faceShared = shared[t];
}

}  // namespace norvanta
