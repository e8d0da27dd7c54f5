#pragma once
// Casting a triangle against the rays along one grid axis that run through
// the rows of cell centres. Shared by the voxeliser and the patch markers.
#include <array>
#include <optional>

#include "model/model.h"

namespace norvanta {

// A triangle as it is cast: every coordinate raised by 1e-9, and its unit
// normal (b - a) x (c - a) / |...|. Triangles of zero area have no normal
// and are not cast.
struct CastTriangle {
    std::array<Vec3, 3> vertices;
    Vec3 normal;
};
std::optional<CastTriangle> PrepareCast(const MeshElement& triangle);

// How a ray through an edge or a vertex counts.
enum class EdgeRule {
    // For exactly one of the triangles of a closed surface that share the
    // edge or vertex: as if the ray were moved off it by an infinitesimal
    // step, the same step for every triangle.
    Once,
    // For every triangle that has the edge or vertex.
    Closed,
};

// The other two axes: the ray along `axis` runs through (u, v) on them.
inline int RowAxisU(int axis) { return (axis + 1) % 3; }
inline int RowAxisV(int axis) { return (axis + 2) % 3; }

// Where the ray along `axis` through (u, v) meets the triangle, and from
// which side: +1 when the normal has a positive component along the axis
// (the orientation of the triangle seen along the ray), else -1. The test is
// exact on the vertices as translated to the ray, so rays through shared
// edges and vertices never slip between two triangles.
struct RayCrossing {
    double depth;  // coordinate along the axis
    int side;
};
std::optional<RayCrossing> CrossRay(const CastTriangle& triangle, int axis, double u, double v,
                                    EdgeRule rule);

// Coordinate of the centres of cells with the given index along an axis.
inline double CentreCoordinate(const Model& model, int axis, int index) {
    return model.gridMin[size_t(axis)] + index * model.cellSize[size_t(axis)];
}

// Index of the cell whose segment to its upper neighbour along the axis
// holds the coordinate (0 .. N - 2), or none outside the grid or for a
// coordinate that is not finite.
std::optional<int> SegmentIndex(const Model& model, int axis, double coordinate);

// The rows (index ranges along RowAxisU and RowAxisV, inclusive, within
// 0 .. N - 2) whose rays can meet the triangle; none when no ray can.
struct RowRange {
    int first[2];
    int last[2];
};
std::optional<RowRange> RowsAcross(const Model& model, const CastTriangle& triangle, int axis);

}  // namespace norvanta
