#include "model/surface_check.h"

#include <parallel/algorithm>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <tuple>
#include <utility>

#include "model/vec_ops.h"

namespace norvanta {
namespace {

// -0.0 and +0.0 are one coordinate.
uint64_t CoordinateBits(double value) {
    const double canonical = value == 0 ? 0.0 : value;
    uint64_t bits;
    std::memcpy(&bits, &canonical, sizeof bits);
    return bits;
}

uint64_t Mix(uint64_t h, uint64_t word) {
    h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

bool SameVertex(const Vec3& a, const Vec3& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

bool Before(const Vec3& a, const Vec3& b) {
    for (size_t c = 0; c < 3; ++c)
        if (a[c] != b[c]) return a[c] < b[c];
    return false;
}

// One side of one facet, keyed by its two ends whatever its direction.
struct EdgeUse {
    uint64_t key;
    uint32_t facet;
    uint8_t side;
    uint8_t forward;       // runs from the lower end to the higher
    uint8_t sameAsBefore;  // the same edge as the use before it in key order
};

struct Ends {
    const Vec3* low;
    const Vec3* high;
};

// The corners of every facet side by side, so that the edges, visited in key
// order, are looked up in a small array rather than across whole records.
using Corners = std::array<Vec3, 3>[];

Ends EndsOf(const std::unique_ptr<Corners>& corners, const EdgeUse& use) {
    const auto& v = corners[use.facet];
    const Vec3& a = v[use.side];
    const Vec3& b = v[(use.side + 1) % 3];
    return use.forward ? Ends{&a, &b} : Ends{&b, &a};
}

uint32_t Root(std::vector<uint32_t>& parent, uint32_t f) {
    while (parent[f] != f) f = parent[f] = parent[parent[f]];
    return f;
}

// Facets joined through edges, each join saying whether the two facets
// agree in orientation; every facet knows its orientation relative to its
// part's root.
class OrientedParts {
public:
    explicit OrientedParts(size_t count) : parent_(count), flipped_(count, 0) {
        std::iota(parent_.begin(), parent_.end(), 0u);
    }
    // Joins the parts of a and b, with b turned round relative to a when
    // `turned`. A join that contradicts the ones before (a surface that
    // cannot be oriented) is left out.
    void Join(uint32_t a, uint32_t b, bool turned) {
        const auto [ra, fa] = Find(a);
        const auto [rb, fb] = Find(b);
        if (ra == rb) return;
        parent_[rb] = ra;
        flipped_[rb] = uint8_t(fa ^ fb ^ turned);
    }
    // The root of f's part and whether f is turned round relative to it.
    std::pair<uint32_t, uint8_t> Find(uint32_t f) {
        uint8_t turned = 0;
        uint32_t r = f;
        while (parent_[r] != r) {
            turned ^= flipped_[r];
            r = parent_[r];
        }
        // Path compression, keeping each facet's orientation to the root.
        uint8_t rest = turned;
        while (parent_[f] != f) {
            const uint32_t next = parent_[f];
            const uint8_t own = flipped_[f];
            parent_[f] = r;
            flipped_[f] = rest;
            rest ^= own;
            f = next;
        }
        return {r, turned};
    }

private:
    std::vector<uint32_t> parent_;
    std::vector<uint8_t> flipped_;
};

// The facets to turn round: per part, those whose orientation covers less
// area than the other (on a tie, those turned relative to the part's root).
std::vector<uint32_t> ReversedForCast(OrientedParts& oriented, const std::vector<double>& areas) {
    const size_t count = areas.size();
    std::vector<double> turnedArea(count, 0.0), keptArea(count, 0.0);
    std::vector<uint8_t> turned(count);
    std::vector<uint32_t> root(count);
    for (uint32_t f = 0; f < count; ++f) {
        std::tie(root[f], turned[f]) = oriented.Find(f);
        (turned[f] ? turnedArea : keptArea)[root[f]] += areas[f];
    }
    std::vector<uint32_t> reversed;
    for (uint32_t f = 0; f < count; ++f) {
        const bool turnRoot = turnedArea[root[f]] > keptArea[root[f]];
        if (bool(turned[f]) != turnRoot) reversed.push_back(f);
    }
    return reversed;
}

}  // namespace

SurfaceCheck CheckSurface(const std::vector<MeshElement>& facets) {
    SurfaceCheck check;
    const int64_t count = int64_t(facets.size());
    // Both arrays are written in full by the first pass, on every core.
    const size_t useCount = 3 * facets.size();
    const auto uses = std::make_unique_for_overwrite<EdgeUse[]>(useCount);
    const auto corners = std::make_unique_for_overwrite<Corners>(facets.size());
    int64_t zeroArea = 0;
#pragma omp parallel for schedule(static) reduction(+ : zeroArea)
    for (int64_t f = 0; f < count; ++f) {
        const auto& v = facets[size_t(f)].vertices;
        corners[size_t(f)] = {v[0], v[1], v[2]};
        const Vec3 n = Cross(Minus(v[1], v[0]), Minus(v[2], v[0]));
        zeroArea += n[0] == 0 && n[1] == 0 && n[2] == 0;
        for (uint8_t side = 0; side < 3; ++side) {
            const Vec3& a = v[side];
            const Vec3& b = v[(side + 1) % 3];
            EdgeUse& use = uses[size_t(3 * f + side)];
            use.facet = uint32_t(f);
            use.side = side;
            use.forward = Before(a, b);
            use.sameAsBefore = 0;
            const Vec3& low = use.forward ? a : b;
            const Vec3& high = use.forward ? b : a;
            uint64_t key = 0;
            for (const Vec3* p : {&low, &high})
                for (size_t c = 0; c < 3; ++c) key = Mix(key, CoordinateBits((*p)[c]));
            // A side whose ends coincide is no edge.
            use.key = SameVertex(a, b) ? 0 : key | 1;
        }
    }
    check.zeroAreaFacets = zeroArea;
    __gnu_parallel::sort(uses.get(), uses.get() + useCount, [](const EdgeUse& x, const EdgeUse& y) {
        return x.key != y.key ? x.key < y.key : x.facet != y.facet ? x.facet < y.facet : x.side < y.side;
    });

    // Runs of one key; within a run, the uses of one exact edge follow each
    // other once the run is ordered by its ends (keys rarely collide).
    std::vector<size_t> runs;
    for (size_t u = 0; u < useCount; ++u)
        if (uses[u].key != 0 && (u == 0 || uses[u].key != uses[u - 1].key)) runs.push_back(u);
    runs.push_back(useCount);
    int64_t open = 0, reversed = 0, nonManifold = 0;
    const int64_t runCount = int64_t(runs.size()) - 1;
#pragma omp parallel for schedule(static) reduction(+ : open, reversed, nonManifold)
    for (int64_t r = 0; r < runCount; ++r) {
        EdgeUse* first = uses.get() + runs[size_t(r)];
        EdgeUse* last = uses.get() + runs[size_t(r) + 1];
        auto sameEdge = [&](const EdgeUse& x, const EdgeUse& y) {
            const Ends a = EndsOf(corners, x), b = EndsOf(corners, y);
            return SameVertex(*a.low, *b.low) && SameVertex(*a.high, *b.high);
        };
        if (!std::all_of(first + 1, last, [&](const EdgeUse& u) { return sameEdge(*first, u); }))
            std::sort(first, last, [&](const EdgeUse& x, const EdgeUse& y) {
                const Ends a = EndsOf(corners, x), b = EndsOf(corners, y);
                return Before(*a.low, *b.low) || (SameVertex(*a.low, *b.low) && Before(*a.high, *b.high));
            });
        for (EdgeUse* edge = first; edge != last;) {
            EdgeUse* end = std::find_if(edge + 1, last, [&](const EdgeUse& u) { return !sameEdge(*edge, u); });
            for (EdgeUse* u = edge + 1; u != end; ++u) u->sameAsBefore = 1;
            const long users = end - edge;
            open += users == 1;
            nonManifold += users >= 3;
            reversed += users == 2 && edge->forward == (edge + 1)->forward;
            edge = end;
        }
    }
    check.openEdges = open;
    check.reversedEdges = reversed;
    check.nonManifoldEdges = nonManifold;

    // Facets that share an edge are one part.
    std::vector<uint32_t> parent(facets.size());
    std::iota(parent.begin(), parent.end(), 0u);
    for (size_t u = 1; u < useCount; ++u)
        if (uses[u].sameAsBefore) parent[Root(parent, uses[u].facet)] = Root(parent, uses[u - 1].facet);
    for (uint32_t f = 0; f < parent.size(); ++f) check.parts += Root(parent, f) == f;
    if (check.reversedEdges == 0) return check;

    // Two facets on an edge of their own agree in orientation when they run
    // along it in opposite directions.
    OrientedParts oriented(facets.size());
    for (size_t u = 1; u < useCount; ++u) {
        const bool pair = uses[u].sameAsBefore && !uses[u - 1].sameAsBefore &&
                          (u + 1 == useCount || !uses[u + 1].sameAsBefore);
        if (pair) oriented.Join(uses[u - 1].facet, uses[u].facet, uses[u].forward == uses[u - 1].forward);
    }
    std::vector<double> areas(facets.size());
    for (size_t f = 0; f < facets.size(); ++f) areas[f] = FacetArea(facets[f]);
    check.reversedForCast = ReversedForCast(oriented, areas);
    return check;
}

std::string DescribeSurfaceCheck(const SurfaceCheck& check) {
    if (check.clean()) return {};
    std::string defects;
    auto add = [&](int64_t n, const char* one, const char* many) {
        if (n == 0) return;
        if (!defects.empty()) defects += ", ";
        defects += std::to_string(n) + " " + (n == 1 ? one : many);
    };
    add(check.openEdges, "open edge", "open edges");
    add(check.reversedEdges, "reversed edge", "reversed edges");
    add(check.nonManifoldEdges, "edge of more than two facets", "edges of more than two facets");
    add(check.zeroAreaFacets, "facet of zero area", "facets of zero area");
    return (check.openEdges > 0 ? "The body is not closed: " : "The body's surface is faulty: ") + defects + ".";
}

}  // namespace norvanta
