#include "solver/geometry/ray_cast.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/vec_ops.h"
#include "solver/geometry/exact_sign.h"

namespace norvanta {
namespace {

constexpr double kVertexShift = 1e-9;



// A vertex translated to the ray, in the plane across it.
struct Planar {
    double u, v;
};

// Side of the ray on the edge p -> q: the sign of p x q, which is the same
// expression, negated, for the triangle that has the edge as q -> p.
// A ray exactly on the edge line is moved by (eps, eps^2): the sign of
// p x q then is that of eps (p - q)_v - eps^2 (p - q)_u, decided by exact
// comparisons, so it too is opposite for the two triangles.
int EdgeSide(const Planar& p, const Planar& q, EdgeRule rule) {
    const int side = DeterminantSign(p.u, p.v, q.u, q.v);
    if (side != 0 || rule == EdgeRule::Closed) return side;
    if (p.v != q.v) return p.v > q.v ? 1 : -1;
    if (p.u != q.u) return q.u > p.u ? 1 : -1;
    return 0;  // both ends on the ray: the triangle is seen edge-on
}

}  // namespace

std::optional<CastTriangle> PrepareCast(const MeshElement& triangle) {
    CastTriangle t;
    for (size_t n = 0; n < 3; ++n)
        for (size_t c = 0; c < 3; ++c) {
            t.vertices[n][c] = triangle.vertices[n][c] + kVertexShift;
            if (!std::isfinite(t.vertices[n][c])) return std::nullopt;
        }
    const Vec3 n = Cross(Minus(t.vertices[1], t.vertices[0]), Minus(t.vertices[2], t.vertices[0]));
    const double length = VecLength(n);
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    t.normal = {n[0] / length, n[1] / length, n[2] / length};
    return t;
}

void TurnRound(CastTriangle& t) {
    std::swap(t.vertices[1], t.vertices[2]);
    for (double& c : t.normal) c = -c;
}

std::optional<RayCrossing> CrossRay(const CastTriangle& t, int axis, double u, double v, EdgeRule rule) {
    const size_t a = size_t(axis), ua = size_t(RowAxisU(axis)), va = size_t(RowAxisV(axis));
    Planar p[3];
    for (size_t n = 0; n < 3; ++n) p[n] = {t.vertices[n][ua] - u, t.vertices[n][va] - v};
    // Edge n is the one opposite vertex n; its value weighs that vertex.
    int sides[3];
    double weights[3];
    for (size_t n = 0; n < 3; ++n) {
        const Planar& from = p[(n + 1) % 3];
        const Planar& to = p[(n + 2) % 3];
        sides[n] = EdgeSide(from, to, rule);
        weights[n] = from.u * to.v - from.v * to.u;
    }
    int side = 0;
    for (int s : sides) {
        if (s == 0) {
            if (rule == EdgeRule::Once) return std::nullopt;
            continue;
        }
        if (side == 0) side = s;
        if (s != side) return std::nullopt;
    }
    if (side == 0) return std::nullopt;

    // The crossing as a convex combination of the vertices; the weights are
    // the edge values, which the exact signs have shown to agree.
    double sum = 0, depth = 0, low = t.vertices[0][a], high = low;
    for (size_t n = 0; n < 3; ++n) {
        const double w = std::max(0.0, side * weights[n]);
        sum += w;
        depth += w * t.vertices[n][a];
        low = std::min(low, t.vertices[n][a]);
        high = std::max(high, t.vertices[n][a]);
    }
    depth = sum > 0 ? depth / sum : (t.vertices[0][a] + t.vertices[1][a] + t.vertices[2][a]) / 3;
    return RayCrossing{std::clamp(depth, low, high), side};
}

std::optional<int> SegmentIndex(const Model& model, int axis, double coordinate) {
    const int n = model.fluidGrid.counts()[size_t(axis)];
    const double q = (coordinate - model.gridMin[size_t(axis)]) / model.cellSize[size_t(axis)];
    if (!(q >= 0 && q < n - 1)) return std::nullopt;  // NaN too
    return int(q);
}

std::optional<RowRange> RowsAcross(const Model& model, const CastTriangle& t, int axis) {
    RowRange rows;
    const int rowAxes[2] = {RowAxisU(axis), RowAxisV(axis)};
    for (int r = 0; r < 2; ++r) {
        const int c = rowAxes[r];
        const size_t a = size_t(c);
        const double low = std::min({t.vertices[0][a], t.vertices[1][a], t.vertices[2][a]});
        const double high = std::max({t.vertices[0][a], t.vertices[1][a], t.vertices[2][a]});
        const double spacing = model.cellSize[a];
        const int lastRow = model.fluidGrid.counts()[a] - 2;
        if (!(spacing > 0) || lastRow < 0) return std::nullopt;
        // The rows whose centre lies in [low, high]; only they can meet the
        // triangle. The estimate, a row wider on each side, is made exact
        // against the centres.
        const double first = std::floor((low - model.gridMin[a]) / spacing) - 1;
        const double last = std::ceil((high - model.gridMin[a]) / spacing) + 1;
        if (!(first <= lastRow && last >= 0)) return std::nullopt;  // NaN too
        int from = int(std::max(first, 0.0)), to = int(std::min(last, double(lastRow)));
        while (from <= to && CentreCoordinate(model, c, from) < low) ++from;
        while (to >= from && CentreCoordinate(model, c, to) > high) --to;
        if (from > to) return std::nullopt;
        rows.first[r] = from;
        rows.last[r] = to;
    }
    return rows;
}

}  // namespace norvanta
