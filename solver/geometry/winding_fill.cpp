#include "solver/geometry/winding_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "model/vec_ops.h"
#include "solver/geometry/ray_cast.h"
#include "solver/parallel_for.h"

namespace norvanta {
namespace {

// A line of cell centres along an axis: the cells 0 .. N - 2 that the fills
// scan, of which 1 .. N - 2 are classified when the line's other two indices
// are too.
struct Line {
    size_t first;
    ptrdiff_t step;
    int cells;
    bool classified;
};

struct LineGrid {
    GridView<FluidCell> cells;
    int axis;
    int n[3];
    int rows[2];  // lines along the two other axes: 0 .. N - 2 each

    LineGrid(const GridView<FluidCell>& view, int a) : cells(view), axis(a), n{view.nx, view.ny, view.nz} {
        rows[0] = n[RowAxisU(a)] - 1;
        rows[1] = n[RowAxisV(a)] - 1;
    }
    Line At(int u, int v) const {
        int index[3];
        index[axis] = 0;
        index[RowAxisU(axis)] = u;
        index[RowAxisV(axis)] = v;
        const ptrdiff_t steps[3] = {ptrdiff_t(n[1]) * n[2], n[2], 1};
        const bool classified = u >= 1 && u <= rows[0] - 1 && v >= 1 && v <= rows[1] - 1;
        return {cells.Offset(index[0], index[1], index[2]), steps[axis], n[axis] - 1, classified};
    }
};

// Entering minus leaving hits of a cell's segment to its upper neighbour
// along the axis.
int Net(const CellHits* hits, int axis) { return hits ? hits->hitTotal[axis] - 2 * hits->positiveHits[axis] : 0; }

// The same for cell t of the line, as the classification counts them.
int NetCrossing(const FlowGrid& grid, const Line& line, int t, int layer, int axis) {
    if (!line.classified || t < 1) return 0;
    return Net(grid.Hits(line.first + size_t(t * line.step), layer), axis);
}

// The running count of a line's crossings. It stays within two neighbouring
// values exactly when the crossings alternate, one at a time; a line that
// leaves every surface it entered ends where it began.
struct RunningCount {
    int count = 0, low = 0, high = 0;
    void Add(int net) {
        count += net;
        low = std::min(low, count);
        high = std::max(high, count);
    }
    bool Alternates() const { return high - low <= 1 && count == 0; }
};

bool Alternates(const FlowGrid& grid, const Line& line, int layer, int axis) {
    RunningCount running;
    for (int t = 1; t < line.cells; ++t) running.Add(NetCrossing(grid, line, t, layer, axis));
    return running.Alternates();
}

// The lines of all three axes that do not alternate, counted in two passes
// through the cells in storage order: the lines along y and z plane by plane
// in i, those along x row by row in j.
int CountBrokenLines(const FlowGrid& grid, int layer) {
    const GridView<FluidCell> cells = grid.view();
    const int last[3] = {cells.nx - 2, cells.ny - 2, cells.nz - 2};
    const int alongYAndZ = ParallelCount<int>(1, last[0], [&](int i) {
        std::vector<RunningCount> alongY(size_t(cells.nz));
        int broken = 0;
        for (int j = 1; j <= last[1]; ++j) {
            RunningCount alongZ;
            for (int k = 1; k <= last[2]; ++k) {
                const CellHits* hits = grid.Hits(cells.Offset(i, j, k), layer);
                alongY[size_t(k)].Add(Net(hits, 1));
                alongZ.Add(Net(hits, 2));
            }
            broken += !alongZ.Alternates();
        }
        for (const RunningCount& line : alongY) broken += !line.Alternates();
        return broken;
    });
    const int alongX = ParallelCount<int>(1, last[1], [&](int j) {
        std::vector<RunningCount> alongX(size_t(cells.nz));
        for (int i = 1; i <= last[0]; ++i)
            for (int k = 1; k <= last[2]; ++k) alongX[size_t(k)].Add(Net(grid.Hits(cells.Offset(i, j, k), layer), 0));
        int broken = 0;
        for (const RunningCount& line : alongX) broken += !line.Alternates();
        return broken;
    });
    return alongYAndZ + alongX;
}

// Per cell: bit `axis` the body side along that axis, bit 3 + axis the
// line along that axis does not alternate.
constexpr uint8_t kBrokenBits = 0b111000;

void MarkLine(const FlowGrid& grid, const Line& line, int layer, int axis, FillSide side,
              std::vector<uint8_t>& marks) {
    const bool broken = !Alternates(grid, line, layer, axis);
    // Before any crossing, the enclosure fill is on the body side, the
    // object fill is not.
    const int threshold = side == FillSide::Enclosure ? -1 : 0;
    int count = 0, last = 0;
    for (int t = 0; t < line.cells; ++t) {
        if (t > 0) {
            const int net = NetCrossing(grid, line, t - 1, layer, axis);
            count += net;
            if (net != 0) last = net;
        }
        const bool body = broken || last == 0 ? count > threshold : last > 0;
        uint8_t& mark = marks[line.first + size_t(t * line.step)];
        mark |= uint8_t((body ? 1 : 0) << axis);
        if (broken) mark |= uint8_t(8 << axis);
    }
}

// Generalised winding number of the triangles at p: their signed solid
// angles over 4 pi (van Oosterom and Strackee), about 1 inside a closed
// surface facing out, 0 outside, and in between across a hole.
double WindingNumber(const std::vector<std::array<Vec3, 3>>& triangles, const Vec3& p) {
    double sum = 0;
    for (const std::array<Vec3, 3>& t : triangles) {
        const Vec3 a = Minus(t[0], p), b = Minus(t[1], p), c = Minus(t[2], p);
        const double la = VecLength(a), lb = VecLength(b), lc = VecLength(c);
        const double below = la * lb * lc + Dot(a, b) * lc + Dot(b, c) * la + Dot(c, a) * lb;
        sum += 2 * std::atan2(Dot(a, Cross(b, c)), below);
    }
    return sum / (4 * std::numbers::pi);
}

}  // namespace

std::vector<SettledCell> SettleBrokenLines(const Model& model, int layer, FillSide side) {
    const FlowGrid& grid = model.fluidGrid;
    const GridView<FluidCell> cells = grid.view();
    if (CountBrokenLines(grid, layer) == 0) return {};

    // Each axis marks its own bits; a line's cells belong to that line alone.
    std::vector<uint8_t> marks(cells.size(), 0);
    for (int axis = 0; axis < 3; ++axis) {
        const LineGrid lines(cells, axis);
        ParallelFor(0, lines.rows[0] - 1, [&](int u) {
            for (int v = 0; v < lines.rows[1]; ++v) MarkLine(grid, lines.At(u, v), layer, axis, side, marks);
        });
    }
    // Where the three axes disagree, the surfaces around the cell decide:
    // the enclosure's count is -1 in the fluid.
    const std::vector<std::array<Vec3, 3>>& triangles = grid.castTriangles(layer);
    const double bodyAbove = side == FillSide::Enclosure ? -0.5 : 0.5;
    std::vector<std::vector<SettledCell>> planes(size_t(std::max(cells.nx - 1, 0)));
    ParallelFor(0, cells.nx - 2, [&](int i) {
        for (int j = 0; j < cells.ny - 1; ++j)
            for (int k = 0; k < cells.nz - 1; ++k) {
                const size_t o = cells.Offset(i, j, k);
                if (!(marks[o] & kBrokenBits)) continue;
                const int votes = (marks[o] & 1) + (marks[o] >> 1 & 1) + (marks[o] >> 2 & 1);
                const bool body = votes == 0 || votes == 3 ? votes == 3
                                                            : WindingNumber(triangles, cells.data[o].centre) > bodyAbove;
                planes[size_t(i)].push_back({o, body});
            }
    });
    std::vector<SettledCell> settled;
    for (const std::vector<SettledCell>& plane : planes) settled.insert(settled.end(), plane.begin(), plane.end());
    return settled;
}

}  // namespace norvanta
