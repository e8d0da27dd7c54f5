#pragma once
// A scalar field on the nodes of the flow lattice and the triangle surface on
// which it equals a level, extracted by marching cubes. The contour display,
// the body-surface display and the two-fluid interface each keep one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "model/colour.h"
#include "model/grid.h"
#include "model/status.h"
#include "model/vec.h"

namespace norvanta {

// Lattice offset (di, dj, dk) of each cube corner from the cube's node (i, j, k).
inline constexpr std::array<std::array<int, 3>, 8> kCubeCorners = {
    {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}};

// The two corners that each cube edge joins.
inline constexpr std::array<std::array<int, 2>, 12> kCubeEdges = {
    {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};

// Ends the edge triples of a triangle-table row.
inline constexpr uint8_t kTriangleEnd = 255;

// Indexed by cube code (bit c set when corner c is inside, level > value):
// the 12-bit mask of the cut edges, and the cut edges taken three at a time
// as triangles, whose winding (P2 - P1) x (P3 - P1) faces the inside.
extern const std::array<uint16_t, 256> kEdgeTable;
extern const std::array<std::array<uint8_t, 16>, 256> kTriangleTable;

struct IsoVertex {
    Vec3 position{};
    Vec3 normal{};
    Rgb colour{};  // display data of the body surface
    int32_t regionId = 0;
};

// Point on the edge P-Q where the field, a at P and b at Q, equals the level.
Vec3 InterpolateEdge(const Vec3& p, const Vec3& q, double a, double b, double level);

// FillField's quantity codes.
enum ContourQuantity : int {
    kContourPressure = 1,
    kContourTemperature = 3,
    kContourVorticity = 4,
    kContourDensity = 6,
};

// What the contour quantities read from one flow cell.
struct ContourCellValues {
    double fluidFraction = 0;
    double pressure = 0;
    double temperature = 0;
    double vorticity = 0;
    double density = 0;
    double materialDensity = 0;  // density of the cell's material
};

bool IsContourQuantity(int quantity);

// Node value of a contour quantity; cells that are not wholly fluid give 0,
// except for the temperature.
inline double ContourNodeValue(int quantity, bool compressible, const ContourCellValues& c) {
    const bool fluid = c.fluidFraction == 1.0;
    switch (quantity) {
        case kContourPressure:
            return fluid ? (compressible ? c.pressure : c.materialDensity * c.pressure) : 0.0;
        case kContourTemperature: return c.temperature;
        case kContourVorticity: return fluid ? c.vorticity : 0.0;
        case kContourDensity: return fluid ? c.density : 0.0;
        default: return 0.0;
    }
}

template <class T>
using ZeroedArray = std::unique_ptr<T[], FreeDeleter>;

class IsoSurface {
public:
    static constexpr int32_t kVertexCapacity = 500'000;
    static constexpr int32_t kIndexCapacity = 1'500'000;
    static constexpr double kInitialLevel = 0.02;

    // Allocates every array zeroed for nx x ny x nz nodes (each at least 2)
    // and at most 2^24 - 1 vertices, replacing what the record held. On
    // failure the record holds nothing.
    Status Create(int32_t nx, int32_t ny, int32_t nz, int32_t vertexCapacity = kVertexCapacity,
                  int32_t indexCapacity = kIndexCapacity);
    void Destroy();
    bool Created() const { return field_ != nullptr; }

    std::array<int32_t, 3> NodeCounts() const { return nodes_; }
    int32_t VertexCapacity() const { return vertexCapacity_; }
    int32_t IndexCapacity() const { return indexCapacity_; }
    int32_t VertexCount() const { return vertexCount_; }
    int32_t TriangleCount() const { return triangleCount_; }
    double Level() const { return level_; }
    // Bytes the record's arrays span (zero pages count in full).
    uint64_t AllocatedBytes() const;

    double& FieldAt(int i, int j, int k) { return field_[FieldIndex(i, j, k)]; }
    double FieldAt(int i, int j, int k) const { return field_[FieldIndex(i, j, k)]; }

    // Sets the field at the nodes i < nx, j < ny, k < nz from cellAt(i, j, k),
    // which returns the ContourCellValues of flow cell (i, j, k).
    template <class CellAt>
    Status FillField(int nx, int ny, int nz, const CellAt& cellAt, int quantity, bool compressible);

    // Extracts the surface at the level; positions are relative to node
    // (0, 0, 0). Fails on a record not created, on a spacing that is not
    // positive, or when the capacities are reached, keeping what was made.
    Status Polygonise(const Vec3& spacing, double level);

    // One cube: makes the vertices of its edges 4, 5 and 9, and unless it is a
    // boundary cube, appends the triangles of its code with the vertices that
    // the cubes below it made. Edges with a non-finite end get no vertex and
    // triangles that need one are left out.
    Status MakeCubeVertices(const std::array<Vec3, 8>& corners, const std::array<double, 8>& values,
                            bool boundary, const std::array<int32_t, 3>& cube, unsigned code,
                            double level);

    // Unit normal at the lattice node nearest to p, against the field's
    // gradient; zero where the gradient is zero or not finite.
    Vec3 GradientNormal(const Vec3& p, const Vec3& spacing) const;

    // Normals of all vertices, then positions shifted by -offset.
    void FinishVertices(const Vec3& offset, const Vec3& spacing);

    // Empties the surface; edge-cache entries made before are not used again.
    void Clear();
    // The index of a new vertex at the position, its other data zero; none
    // when the vertex array is full.
    std::optional<uint32_t> AppendVertex(const Vec3& position);
    // False when the index array is full.
    bool AppendTriangle(uint32_t a, uint32_t b, uint32_t c);

    std::span<IsoVertex> Vertices() { return {vertices_.get(), size_t(vertexCount_)}; }
    std::span<const IsoVertex> Vertices() const { return {vertices_.get(), size_t(vertexCount_)}; }
    // Three vertex indices per triangle.
    std::span<const uint32_t> Indices() const {
        return {indices_.get(), 3 * size_t(triangleCount_)};
    }

private:
    // An edge-cache slot packs the vertex index with the extraction that
    // wrote it, which halves the cache's memory traffic.
    using EdgeSlot = uint32_t;
    static constexpr int kStampShift = 24;
    static constexpr uint32_t kSlotVertexMask = (1u << kStampShift) - 1;
    static constexpr uint32_t kLastStamp = 255;

    size_t FieldIndex(int i, int j, int k) const {
        return size_t(i) + size_t(nodes_[0]) * (size_t(j) + size_t(nodes_[1]) * size_t(k));
    }
    size_t CubeIndex(int i, int j, int k) const {
        return size_t(i) + size_t(cubes_[0]) * (size_t(j) + size_t(cubes_[1]) * size_t(k));
    }

    std::array<int32_t, 3> nodes_{};
    std::array<int32_t, 3> cubes_{};  // nodes - 2: cubes i = 0..nx-3
    ZeroedArray<double> field_;
    ZeroedArray<EdgeSlot> edgeCache_;  // three slots per cube: edges 5, 4, 9
    ZeroedArray<IsoVertex> vertices_;
    ZeroedArray<uint32_t> indices_;
    ZeroedArray<uint64_t> planeBits_;  // Polygonise's inside bits of two node planes
    int32_t vertexCapacity_ = 0;
    int32_t indexCapacity_ = 0;
    int32_t vertexCount_ = 0;
    int32_t triangleCount_ = 0;
    uint32_t generation_ = 0;  // stamp of the current extraction, 1..kLastStamp
    double level_ = 0;
};

template <class CellAt>
Status IsoSurface::FillField(int nx, int ny, int nz, const CellAt& cellAt, int quantity,
                             bool compressible) {
    if (!Created()) return Status::Fail("the iso-surface has no field");
    if (nx > nodes_[0] || ny > nodes_[1] || nz > nodes_[2])
        return Status::Fail("more nodes than the iso-surface field holds");
    if (!IsContourQuantity(quantity)) return Status::Fail("not a contour quantity");
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                FieldAt(i, j, k) = ContourNodeValue(quantity, compressible, cellAt(i, j, k));
    return Status::Ok();
}

}  // namespace norvanta
