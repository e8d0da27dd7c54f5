#include "model/iso_surface.h"

#include <cstdlib>
#include <type_traits>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace norvanta {
namespace {

// ---------------------------------------------------------------------------
// Case tables, derived from the corner and edge numbering.
//
// On each cube face the cut edges are joined in pairs by segments of the
// surface's boundary. A face whose inside corners lie on a diagonal has four
// cut edges; the segments then cut off each inside corner on its own. That
// choice depends on the face's four corners only, so the two cubes that share
// a face always join its cut edges alike and the surface has no cracks.
// Every segment is directed so that, with the inside on its left seen from
// outside the cube, the segments chain into loops around the surface pieces;
// each loop is cut into a fan of triangles.

struct CubeTables {
    std::array<uint16_t, 256> edges{};
    std::array<std::array<uint8_t, 16>, 256> triangles{};
    bool consistent = true;  // segments close into loops and every row fits
};

using Int3 = std::array<int, 3>;

constexpr Int3 Sub(const Int3& a, const Int3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
constexpr Int3 Cross(const Int3& a, const Int3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
constexpr int Dot(const Int3& a, const Int3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

constexpr int EdgeBetween(int a, int b) {
    for (int e = 0; e < 12; ++e) {
        if ((kCubeEdges[e][0] == a && kCubeEdges[e][1] == b) ||
            (kCubeEdges[e][0] == b && kCubeEdges[e][1] == a))
            return e;
    }
    return -1;
}

// Twice the edge's midpoint, so that it stays on integers.
constexpr Int3 EdgeMidpoint2(int e) {
    const Int3& a = kCubeCorners[kCubeEdges[e][0]];
    const Int3& b = kCubeCorners[kCubeEdges[e][1]];
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

struct Face {
    std::array<int, 4> corners{};  // in cyclic order
    Int3 outward{};
};

constexpr std::array<Face, 6> MakeFaces() {
    std::array<Face, 6> faces{};
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            Face& face = faces[2 * axis + side];
            face.outward[axis] = side ? 1 : -1;
            constexpr int cycle[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int n = 0; n < 4; ++n) {
                for (int c = 0; c < 8; ++c) {
                    const Int3& o = kCubeCorners[c];
                    if (o[axis] == side && o[u] == cycle[n][0] && o[v] == cycle[n][1])
                        face.corners[n] = c;
                }
            }
        }
    }
    return faces;
}

// Whether triangle (a, b, c) of cut edges, taken through the edge midpoints,
// has its winding normal towards the inside corners of its edges.
constexpr bool FacesInside(int code, int a, int b, int c) {
    const Int3 p = EdgeMidpoint2(a), q = EdgeMidpoint2(b), r = EdgeMidpoint2(c);
    const Int3 normal = Cross(Sub(q, p), Sub(r, p));
    int towardsInside = 0;
    for (int e : {a, b, c}) {
        const int from = kCubeEdges[e][0], to = kCubeEdges[e][1];
        const Int3 d = Sub(kCubeCorners[to], kCubeCorners[from]);
        towardsInside += (code >> to & 1) ? Dot(normal, d) : -Dot(normal, d);
    }
    return towardsInside > 0;
}

constexpr bool FanFacesInside(int code, const std::array<int, 12>& loop, int length, int first) {
    for (int t = 1; t + 1 < length; ++t)
        if (!FacesInside(code, loop[first], loop[(first + t) % length],
                         loop[(first + t + 1) % length]))
            return false;
    return true;
}

constexpr CubeTables MakeCubeTables() {
    constexpr std::array<Face, 6> faces = MakeFaces();
    CubeTables tables{};
    for (int code = 0; code < 256; ++code) {
        auto inside = [code](int c) { return (code >> c & 1) != 0; };
        uint16_t mask = 0;
        for (int e = 0; e < 12; ++e)
            if (inside(kCubeEdges[e][0]) != inside(kCubeEdges[e][1])) mask |= uint16_t(1u << e);
        tables.edges[code] = mask;

        std::array<int, 12> next{};
        next.fill(-1);
        for (const Face& face : faces) {
            std::array<int, 4> edge{};
            int cuts = 0;
            for (int n = 0; n < 4; ++n) {
                edge[n] = EdgeBetween(face.corners[n], face.corners[(n + 1) % 4]);
                cuts += mask >> edge[n] & 1;
            }
            // Segments as (first edge, second edge, an inside corner on its side).
            std::array<std::array<int, 3>, 2> segments{};
            int count = 0;
            if (cuts == 2) {
                int first = -1, second = -1, corner = -1;
                for (int n = 0; n < 4; ++n) {
                    if (mask >> edge[n] & 1) (first < 0 ? first : second) = edge[n];
                    if (inside(face.corners[n])) corner = face.corners[n];
                }
                segments[count++] = {first, second, corner};
            } else if (cuts == 4) {
                for (int n = 0; n < 4; ++n)
                    if (inside(face.corners[n]))
                        segments[count++] = {edge[(n + 3) % 4], edge[n], face.corners[n]};
            }
            for (int s = 0; s < count; ++s) {
                const auto [first, second, corner] = segments[s];
                const Int3 a = EdgeMidpoint2(first), b = EdgeMidpoint2(second);
                const Int3& c = kCubeCorners[corner];
                const Int3 towardsInside = {4 * c[0] - a[0] - b[0], 4 * c[1] - a[1] - b[1],
                                            4 * c[2] - a[2] - b[2]};
                const bool forward = Dot(Sub(b, a), Cross(towardsInside, face.outward)) > 0;
                const int from = forward ? first : second, to = forward ? second : first;
                if (next[from] != -1) tables.consistent = false;
                next[from] = to;
            }
        }

        int written = 0;
        uint16_t visited = 0;
        for (int start = 0; start < 12; ++start) {
            if (!(mask >> start & 1) || (visited >> start & 1)) continue;
            std::array<int, 12> loop{};
            int length = 0;
            for (int e = start; e >= 0 && !(visited >> e & 1); e = next[e]) {
                visited |= uint16_t(1u << e);
                loop[length++] = e;
            }
            // A loop must close, and a row keep room for its end marker.
            if (length < 3 || next[loop[length - 1]] != start || written + 3 * (length - 2) > 15) {
                tables.consistent = false;
                continue;
            }
            // The fan starts where each of its triangles faces the inside; a
            // triangle lying in a cube face, which the neighbour across that
            // face could repeat, faces neither way and is so avoided.
            int first = 0;
            while (first < length && !FanFacesInside(code, loop, length, first)) ++first;
            if (first == length) {
                tables.consistent = false;
                continue;
            }
            for (int t = 1; t + 1 < length; ++t) {
                tables.triangles[code][written++] = uint8_t(loop[first]);
                tables.triangles[code][written++] = uint8_t(loop[(first + t) % length]);
                tables.triangles[code][written++] = uint8_t(loop[(first + t + 1) % length]);
            }
        }
        for (int n = written; n < 16; ++n) tables.triangles[code][n] = kTriangleEnd;
    }
    return tables;
}

constexpr CubeTables kTables = MakeCubeTables();
static_assert(kTables.consistent, "the boundary segments of a case do not close into loops");

// ---------------------------------------------------------------------------
// Edge sharing: a cube makes the vertices of edges 5, 4 and 9 (slots 0, 1, 2),
// which meet at its corner 5; every other edge of a cube is one of those of a
// cube below it along one or more axes.

constexpr std::array<int, 3> kOwnEdges = {5, 4, 9};

struct EdgeOwner {
    Int3 delta{};  // owning cube relative to this one
    int slot = 0;
};

constexpr int EdgeAxis(int e) {
    const Int3 d = Sub(kCubeCorners[kCubeEdges[e][1]], kCubeCorners[kCubeEdges[e][0]]);
    return d[0] != 0 ? 0 : d[1] != 0 ? 1 : 2;
}

constexpr Int3 EdgeLowerEnd(int e) {
    const Int3& a = kCubeCorners[kCubeEdges[e][0]];
    const Int3& b = kCubeCorners[kCubeEdges[e][1]];
    return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2])};
}

constexpr std::array<EdgeOwner, 12> MakeEdgeOwners() {
    std::array<EdgeOwner, 12> owners{};
    for (int e = 0; e < 12; ++e) {
        for (int slot = 0; slot < 3; ++slot) {
            const int own = kOwnEdges[slot];
            if (EdgeAxis(own) != EdgeAxis(e)) continue;
            owners[e] = {Sub(EdgeLowerEnd(e), EdgeLowerEnd(own)), slot};
        }
    }
    return owners;
}

constexpr std::array<EdgeOwner, 12> kEdgeOwners = MakeEdgeOwners();

// Cube code from the inside bits of its two node columns along x: bit
// dj + 2 dk of the low nibble for the nodes at x = i, of the high nibble for
// those at x = i + 1.
constexpr std::array<uint8_t, 256> MakeCodeOfColumns() {
    std::array<uint8_t, 256> codes{};
    for (unsigned columns = 0; columns < 256; ++columns)
        for (int c = 0; c < 8; ++c) {
            const Int3& o = kCubeCorners[c];
            if (columns >> (4 * o[0] + o[1] + 2 * o[2]) & 1) codes[columns] |= uint8_t(1u << c);
        }
    return codes;
}

constexpr std::array<uint8_t, 256> kCodeOfColumns = MakeCodeOfColumns();

// Words of 64 bits for a row of n nodes.
constexpr size_t RowWords(int n) { return (size_t(n) + 63) / 64; }

constexpr uint32_t kNoVertex = std::numeric_limits<uint32_t>::max();

// Zero pages come lazily, so the large vertex and index arrays cost memory
// only as far as a surface fills them.
template <class T>
ZeroedArray<T> CallocArray(size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    return ZeroedArray<T>(static_cast<T*>(std::calloc(count, sizeof(T))));
}

// Product of the counts, or none when it does not fit the bytes of a T array.
template <class T>
std::optional<size_t> ArrayLength(std::initializer_list<size_t> counts) {
    size_t length = 1;
    const size_t limit = size_t(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
    for (size_t c : counts) {
        if (c != 0 && length > limit / c) return std::nullopt;
        length *= c;
    }
    return length;
}

}  // namespace

constinit const std::array<uint16_t, 256> kEdgeTable = kTables.edges;
constinit const std::array<std::array<uint8_t, 16>, 256> kTriangleTable = kTables.triangles;

Vec3 InterpolateEdge(const Vec3& p, const Vec3& q, double a, double b, double level) {
    constexpr double eps = 1e-6;
    if (std::abs(level - a) < eps) return p;
    if (std::abs(level - b) < eps) return q;
    double denominator = b - a;
    if (std::abs(a - b) < eps) denominator = b > a ? (a + eps) - a : (a - eps) - a;
    const double mu = (level - a) / denominator;
    return {p[0] + mu * (q[0] - p[0]), p[1] + mu * (q[1] - p[1]), p[2] + mu * (q[2] - p[2])};
}

bool IsContourQuantity(int quantity) {
    return quantity == kContourPressure || quantity == kContourTemperature ||
           quantity == kContourVorticity || quantity == kContourDensity;
}

Status IsoSurface::Create(int32_t nx, int32_t ny, int32_t nz, int32_t vertexCapacity,
                          int32_t indexCapacity) {
    Destroy();
    if (nx < 2 || ny < 2 || nz < 2)
        return Status::Fail("an iso-surface needs at least 2 nodes per axis");
    if (vertexCapacity < 0 || indexCapacity < 0 || uint32_t(vertexCapacity) > kSlotVertexMask)
        return Status::Fail("iso-surface capacity out of range");
    const auto nodeCount = ArrayLength<double>({size_t(nx), size_t(ny), size_t(nz)});
    const auto slotCount =
        ArrayLength<EdgeSlot>({size_t(nx - 2), size_t(ny - 2), size_t(nz - 2), 3});
    if (!nodeCount || !slotCount) return Status::Fail("iso-surface lattice too large");

    auto field = CallocArray<double>(*nodeCount);
    auto edgeCache = CallocArray<EdgeSlot>(*slotCount);
    auto vertices = CallocArray<IsoVertex>(size_t(vertexCapacity));
    auto indices = CallocArray<uint32_t>(size_t(indexCapacity));
    auto planeBits = CallocArray<uint64_t>(2 * size_t(ny) * RowWords(nx));
    if (!field || !edgeCache || !vertices || !indices || !planeBits)
        return Status::Fail("out of memory for the iso-surface");

    nodes_ = {nx, ny, nz};
    cubes_ = {nx - 2, ny - 2, nz - 2};
    field_ = std::move(field);
    edgeCache_ = std::move(edgeCache);
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    planeBits_ = std::move(planeBits);
    vertexCapacity_ = vertexCapacity;
    indexCapacity_ = indexCapacity;
    // Zeroed slots carry stamp 0, which no extraction uses.
    generation_ = 1;
    level_ = kInitialLevel;
    return Status::Ok();
}

uint64_t IsoSurface::AllocatedBytes() const {
    if (!Created()) return 0;
    const uint64_t nodes = uint64_t(nodes_[0]) * uint64_t(nodes_[1]) * uint64_t(nodes_[2]);
    const uint64_t slots = 3 * uint64_t(cubes_[0]) * uint64_t(cubes_[1]) * uint64_t(cubes_[2]);
    return nodes * sizeof(double) + slots * sizeof(EdgeSlot) +
           uint64_t(vertexCapacity_) * sizeof(IsoVertex) + uint64_t(indexCapacity_) * sizeof(uint32_t) +
           2 * uint64_t(nodes_[1]) * RowWords(nodes_[0]) * sizeof(uint64_t);
}

void IsoSurface::Destroy() { *this = IsoSurface(); }

void IsoSurface::Clear() {
    vertexCount_ = 0;
    triangleCount_ = 0;
    if (++generation_ > kLastStamp) {
        const size_t slots = 3 * size_t(cubes_[0]) * size_t(cubes_[1]) * size_t(cubes_[2]);
        std::fill_n(edgeCache_.get(), slots, EdgeSlot{0});
        generation_ = 1;
    }
}

std::optional<uint32_t> IsoSurface::AppendVertex(const Vec3& position) {
    if (vertexCount_ >= vertexCapacity_) return std::nullopt;
    IsoVertex& v = vertices_[size_t(vertexCount_)];
    for (int a = 0; a < 3; ++a) v.position[a] = position[a];
    v.normal = {};
    v.colour = {};
    v.regionId = 0;
    return uint32_t(vertexCount_++);
}

bool IsoSurface::AppendTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const size_t at = 3 * size_t(triangleCount_);
    if (at + 3 > size_t(indexCapacity_)) return false;
    indices_[at] = a;
    indices_[at + 1] = b;
    indices_[at + 2] = c;
    ++triangleCount_;
    return true;
}

Status IsoSurface::MakeCubeVertices(const std::array<Vec3, 8>& corners,
                                    const std::array<double, 8>& values, bool boundary,
                                    const std::array<int32_t, 3>& cube, unsigned code,
                                    double level) {
    if (!Created()) return Status::Fail("the iso-surface has no field");
    for (int a = 0; a < 3; ++a)
        if (cube[a] < 0 || cube[a] >= cubes_[a]) return Status::Fail("cube outside the lattice");
    if (code > 255) return Status::Fail("not a cube code");
    const unsigned mask = kEdgeTable[code];
    std::array<uint32_t, 12> vertex;
    vertex.fill(kNoVertex);

    EdgeSlot* own = &edgeCache_[3 * CubeIndex(cube[0], cube[1], cube[2])];
    for (int slot = 0; slot < 3; ++slot) {
        const int e = kOwnEdges[slot];
        if (!(mask >> e & 1)) continue;
        const int a = kCubeEdges[e][0], b = kCubeEdges[e][1];
        if (!std::isfinite(values[a]) || !std::isfinite(values[b])) continue;
        const auto index =
            AppendVertex(InterpolateEdge(corners[a], corners[b], values[a], values[b], level));
        if (!index) return Status::Fail("iso-surface vertex capacity reached");
        own[slot] = *index | generation_ << kStampShift;
        vertex[e] = *index;
    }
    if (boundary) return Status::Ok();

    for (int e = 0; e < 12; ++e) {
        if (!(mask >> e & 1) || vertex[e] != kNoVertex) continue;
        const EdgeOwner& owner = kEdgeOwners[e];
        const int i = cube[0] + owner.delta[0], j = cube[1] + owner.delta[1],
                  k = cube[2] + owner.delta[2];
        if (i < 0 || j < 0 || k < 0) continue;
        const EdgeSlot slot = edgeCache_[3 * CubeIndex(i, j, k) + size_t(owner.slot)];
        if (slot >> kStampShift == generation_) vertex[e] = slot & kSlotVertexMask;
    }

    const std::array<uint8_t, 16>& row = kTriangleTable[code];
    for (int t = 0; row[t] != kTriangleEnd; t += 3) {
        const uint32_t a = vertex[row[t]], b = vertex[row[t + 1]], c = vertex[row[t + 2]];
        if (a == kNoVertex || b == kNoVertex || c == kNoVertex) continue;
        if (!AppendTriangle(a, b, c)) return Status::Fail("iso-surface index capacity reached");
    }
    return Status::Ok();
}

Status IsoSurface::Polygonise(const Vec3& spacing, double level) {
    if (!Created()) return Status::Fail("the iso-surface has no field");
    for (double d : spacing)
        if (!(d > 0) || !std::isfinite(d)) return Status::Fail("iso-surface spacing not positive");
    Clear();
    level_ = level;

    const size_t sx = size_t(nodes_[0]), sxy = sx * size_t(nodes_[1]);
    std::array<size_t, 8> offset{};
    for (int c = 0; c < 8; ++c)
        offset[c] = size_t(kCubeCorners[c][0]) + sx * size_t(kCubeCorners[c][1]) +
                    sxy * size_t(kCubeCorners[c][2]);

    // Inside bits of the node rows of planes k and k + 1, 64 nodes a word, so
    // that whole runs of cubes away from the surface are passed over at once.
    const int cubesX = cubes_[0], cubesY = cubes_[1], cubesZ = cubes_[2];
    const size_t words = RowWords(nodes_[0]);
    auto fillPlane = [&](int k, uint64_t* bits) {
        for (int j = 0; j <= cubesY; ++j) {
            const double* row = &field_[FieldIndex(0, j, k)];
            for (size_t w = 0; w < words; ++w) {
                uint64_t word = 0;
                const size_t end = std::min(sx, 64 * (w + 1));
                for (size_t i = 64 * w; i < end; ++i)
                    word |= uint64_t(level > row[i]) << (i - 64 * w);
                bits[size_t(j) * words + w] = word;
            }
        }
    };
    uint64_t* planes[2] = {planeBits_.get(), planeBits_.get() + size_t(nodes_[1]) * words};
    fillPlane(0, planes[0]);

    std::array<double, 8> values{};
    std::array<Vec3, 8> corners{};
    for (int k = 0; k < cubesZ; ++k) {
        fillPlane(k + 1, planes[(k + 1) & 1]);
        for (int j = 0; j < cubesY; ++j) {
            // Node rows (j, k), (j + 1, k), (j, k + 1), (j + 1, k + 1): bits 0..3
            // of a column's nibble, the low nibble of a cube's code index.
            const uint64_t* rows[4] = {planes[k & 1] + size_t(j) * words,
                                       planes[k & 1] + size_t(j + 1) * words,
                                       planes[(k + 1) & 1] + size_t(j) * words,
                                       planes[(k + 1) & 1] + size_t(j + 1) * words};
            const double* row = &field_[FieldIndex(0, j, k)];
            for (size_t w = 0; w < words; ++w) {
                std::array<uint64_t, 4> here{}, next{};  // columns i and i + 1 at bit i - 64 w
                for (int r = 0; r < 4; ++r) {
                    here[r] = rows[r][w];
                    next[r] = here[r] >> 1 | (w + 1 < words ? rows[r][w + 1] << 63 : 0);
                }
                const uint64_t any =
                    here[0] | here[1] | here[2] | here[3] | next[0] | next[1] | next[2] | next[3];
                const uint64_t all =
                    here[0] & here[1] & here[2] & here[3] & next[0] & next[1] & next[2] & next[3];
                uint64_t mixed = any & ~all;
                const size_t first = 64 * w;
                const size_t cubesHere =
                    std::min<size_t>(64, size_t(cubesX) - std::min(first, size_t(cubesX)));
                if (cubesHere < 64) mixed &= (uint64_t(1) << cubesHere) - 1;
                // The slots of these cubes were last touched an extraction ago.
                for (uint64_t m = mixed; m != 0; m &= m - 1)
                    __builtin_prefetch(
                        &edgeCache_[3 * CubeIndex(int(first) + std::countr_zero(m), j, k)], 1);
                for (; mixed != 0; mixed &= mixed - 1) {
                    const int b = std::countr_zero(mixed);
                    const int i = int(first) + b;
                    unsigned columns = 0;
                    for (int r = 0; r < 4; ++r) {
                        columns |= unsigned(here[r] >> b & 1) << r;
                        columns |= unsigned(next[r] >> b & 1) << (r + 4);
                    }
                    const unsigned code = kCodeOfColumns[columns];
                    for (int c = 0; c < 8; ++c) {
                        const Int3& o = kCubeCorners[c];
                        values[c] = row[size_t(i) + offset[c]];
                        corners[c] = {(i + o[0]) * spacing[0], (j + o[1]) * spacing[1],
                                      (k + o[2]) * spacing[2]};
                    }
                    const bool boundary = i == 0 || j == 0 || k == 0;
                    Status made =
                        MakeCubeVertices(corners, values, boundary, {i, j, k}, code, level);
                    if (!made) return made;
                }
            }
        }
    }
    return Status::Ok();
}

Vec3 IsoSurface::GradientNormal(const Vec3& p, const Vec3& spacing) const {
    std::array<int, 3> node{};
    for (int a = 0; a < 3; ++a) {
        // Nearest node by the truncated quotient and the remainder; positions
        // off the lattice take its nearest border node.
        const double q = p[a] / spacing[a];
        if (!(q >= 0)) {
            node[a] = 0;
        } else if (q >= nodes_[a] - 1) {
            node[a] = nodes_[a] - 1;
        } else {
            node[a] = int(q);
            node[a] += int(p[a] - node[a] * spacing[a] > spacing[a] / 2);
        }
    }
    const size_t at = FieldIndex(node[0], node[1], node[2]);
    const std::array<size_t, 3> stride = {1, size_t(nodes_[0]),
                                          size_t(nodes_[0]) * size_t(nodes_[1])};
    Vec3 g{};
    for (int a = 0; a < 3; ++a) {
        // One-sided differences on the outer layer keep the stencil inside.
        const size_t lo = node[a] > 0 ? at - stride[a] : at;
        const size_t hi = node[a] < nodes_[a] - 1 ? at + stride[a] : at;
        const double width = (lo == at || hi == at) ? spacing[a] : 2 * spacing[a];
        g[a] = (field_[hi] - field_[lo]) / width;
    }
    const double length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    if (!(length > 0) || !std::isfinite(length)) return {};
    const double scale = -1 / length;
    return {g[0] * scale, g[1] * scale, g[2] * scale};
}

void IsoSurface::FinishVertices(const Vec3& offset, const Vec3& spacing) {
    for (IsoVertex& v : Vertices()) {
        v.normal = GradientNormal(v.position, spacing);
        for (int a = 0; a < 3; ++a) v.position[a] -= offset[a];
    }
}

}  // namespace norvanta
