#include "solver/geometry/winding_fill.h"

#include <algorithm>
#include <cstdint>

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
        rows[0] = n[(a + 1) % 3] - 1;
        rows[1] = n[(a + 2) % 3] - 1;
    }
    Line At(int u, int v) const {
        int index[3];
        index[axis] = 0;
        index[(axis + 1) % 3] = u;
        index[(axis + 2) % 3] = v;
        const ptrdiff_t steps[3] = {ptrdiff_t(n[1]) * n[2], n[2], 1};
        const bool classified = u >= 1 && u <= n[(axis + 1) % 3] - 2 && v >= 1 && v <= n[(axis + 2) % 3] - 2;
        return {cells.Offset(index[0], index[1], index[2]), steps[axis], n[axis] - 1, classified};
    }
};

// Entering minus leaving hits of the segment from cell t of the line to the
// next, as the classification counts them.
int NetCrossing(const FlowGrid& grid, const Line& line, int t, int layer, int axis) {
    if (!line.classified || t < 1) return 0;
    const CellHits* hits = grid.Hits(line.first + size_t(t * line.step), layer);
    return hits ? hits->hitTotal[axis] - 2 * hits->positiveHits[axis] : 0;
}

// The running count stays within two neighbouring values exactly when the
// crossings alternate, one at a time; a line that leaves every surface it
// entered ends where it began.
bool Alternates(const FlowGrid& grid, const Line& line, int layer, int axis) {
    int count = 0, low = 0, high = 0;
    for (int t = 1; t < line.cells; ++t) {
        count += NetCrossing(grid, line, t, layer, axis);
        low = std::min(low, count);
        high = std::max(high, count);
        if (high - low > 1) return false;
    }
    return count == 0;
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

}  // namespace

std::vector<SettledCell> SettleBrokenLines(const Model& model, int layer, FillSide side) {
    const FlowGrid& grid = model.fluidGrid;
    const GridView<FluidCell> cells = grid.view();
    int brokenLines = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const LineGrid lines(cells, axis);
        brokenLines += ParallelCount<int>(0, lines.rows[0] - 1, [&](int u) {
            int broken = 0;
            for (int v = 0; v < lines.rows[1]; ++v) broken += !Alternates(grid, lines.At(u, v), layer, axis);
            return broken;
        });
    }
    if (brokenLines == 0) return {};

    // Each axis marks its own bits; a line's cells belong to that line alone.
    std::vector<uint8_t> marks(cells.size(), 0);
    for (int axis = 0; axis < 3; ++axis) {
        const LineGrid lines(cells, axis);
        ParallelFor(0, lines.rows[0] - 1, [&](int u) {
            for (int v = 0; v < lines.rows[1]; ++v) MarkLine(grid, lines.At(u, v), layer, axis, side, marks);
        });
    }
    std::vector<std::vector<SettledCell>> planes(size_t(std::max(cells.nx - 1, 0)));
    ParallelFor(0, cells.nx - 2, [&](int i) {
        for (int j = 0; j < cells.ny - 1; ++j)
            for (int k = 0; k < cells.nz - 1; ++k) {
                const size_t o = cells.Offset(i, j, k);
                if (!(marks[o] & kBrokenBits)) continue;
                const int votes = (marks[o] & 1) + (marks[o] >> 1 & 1) + (marks[o] >> 2 & 1);
                planes[size_t(i)].push_back({o, votes >= 2});
            }
    });
    std::vector<SettledCell> settled;
    for (const std::vector<SettledCell>& plane : planes) settled.insert(settled.end(), plane.begin(), plane.end());
    return settled;
}

}  // namespace norvanta
