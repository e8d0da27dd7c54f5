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
// The same triangle with its corners in the other order: every ray meets it
// where it met it before, from the other side.
void TurnRound(CastTriangle& triangle);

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

// One grid ray that crosses a triangle: along `axis` through the cell
// centres (u, v) of the other two axes; `index` is the cell below the
// crossing.
struct GridCrossing {
    int axis;
    std::array<int, 3> index;
    double u, v;
    RayCrossing crossing;
};

// Visits every grid ray along the axes that `useAxis` accepts and that
// crosses the triangle, until `visit` returns false; false when stopped.
template <class UseAxis, class Visit>
bool ForEachGridCrossing(const Model& model, const CastTriangle& t, EdgeRule rule, UseAxis useAxis,
                         Visit visit) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!useAxis(axis)) continue;
        const std::optional<RowRange> rows = RowsAcross(model, t, axis);
        if (!rows) continue;
        const int ua = RowAxisU(axis), va = RowAxisV(axis);
        for (int ru = rows->first[0]; ru <= rows->last[0]; ++ru)
            for (int rv = rows->first[1]; rv <= rows->last[1]; ++rv) {
                const double u = CentreCoordinate(model, ua, ru), v = CentreCoordinate(model, va, rv);
                const std::optional<RayCrossing> crossing = CrossRay(t, axis, u, v, rule);
                if (!crossing) continue;
                const std::optional<int> along = SegmentIndex(model, axis, crossing->depth);
                if (!along) continue;
                GridCrossing at{axis, {}, u, v, *crossing};
                at.index[size_t(axis)] = *along;
                at.index[size_t(ua)] = ru;
                at.index[size_t(va)] = rv;
                if (!visit(at)) return false;
            }
    }
    return true;
}

}  // namespace norvanta
