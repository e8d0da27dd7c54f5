/*
 * Picks seed cells on the flow grid and follows the field shown on the current result tab from
 * each cell's centre, producing one polyline per seed. Trace collects the seeds first, makes room
 * for their lines and then runs TraceFrom in parallel, which samples the field through
 * InterpolateStreamField. A zero sample is the common stop signal: it stands for a point outside
 * the grid, a field that is not available or a field that vanishes. The greatest speed met on any
 * line is gathered along the way.
 */
#include "view/display/streamlines.h"

#include <algorithm>
#include <cmath>

#include "model/boundary_kinds.h"
#include "model/vec_ops.h"
#include "solver/parallel_for.h"

namespace norvanta {
namespace {

using Index = std::array<int, 3>;

// The counts must agree because the field grid is read with indices worked out for the flow grid.
bool FieldTab(const Model& m) {
    return (m.resultTab == 3 || m.resultTab == 4) && m.fieldGridAllocated &&
           m.fieldGrid.counts() == m.fluidGrid.counts();
}

Vec3 CellField(const Model& m, int i, int j, int k) {
    switch (m.resultTab) {
        case 0:
        case 1:
        case 2: return m.fluidGrid(i, j, k).velocity;
        case 3: return FieldTab(m) ? m.fieldGrid(i, j, k).electricField : Vec3{};
        case 4: return FieldTab(m) ? m.fieldGrid(i, j, k).magneticField : Vec3{};
        default: return {};
    }
}

// Tab 0 seeds at cells with a material that feed or drive the flow, tabs 3 and 4 at layer 0 cut
// cells of regions with mhdControl set. Other tabs have no candidates and so no lines, although
// CellField knows a velocity for tabs 1 and 2.
bool IsSeedCandidate(const Model& m, const FluidCell& c) {
    if (m.resultTab == 0) return c.materialRow != 0 && (c.cellKind == kCellInflow || c.cellKind == kCellRegionVelocity || c.openingFlag);
    if (m.resultTab == 3 || m.resultTab == 4) {
        const RegionRecord* region = Region(m, c.regionId);
        return region && region->mhdControl && c.cutCell[0];
    }
    return false;
}

// The first candidate reaching the smallest centre coordinate, per axis.
bool FindReferenceIndices(const Model& m, Index& lowest) {
    const CellCounts n = m.fluidGrid.counts();
    bool found = false;
    Vec3 least{};
    for (int i = 0; i < n[0] - 1; ++i)
        for (int j = 0; j < n[1] - 1; ++j)
            for (int k = 0; k < n[2] - 1; ++k) {
                const FluidCell& c = m.fluidGrid(i, j, k);
                if (!IsSeedCandidate(m, c)) continue;
                const Index at{i, j, k};
                // The axes are treated separately, so the result may combine several cells and
                // need not be a candidate itself: (5, 2, 7) and (3, 4, 7) give (3, 2, 7) when
                // centres grow with the index. The strict comparison keeps the first cell on a
                // tie.
                for (size_t a = 0; a < 3; ++a)
                    if (!found || c.centre[a] < least[a]) {
                        least[a] = c.centre[a];
                        lowest[a] = at[a];
                    }
                found = true;
            }
    return found;
}

bool MultipleOf(int offset, int interval) { return offset % interval == 0; }

// Seeds come either from a regular lattice through the volume or from the chosen section planes.
// In both cases the reference indices are the lower bounds of the search, and without a candidate
// there are no seeds.
std::vector<Index> SeedCells(const Model& m) {
    std::vector<Index> seeds;
    Index low{};
    if (!FindReferenceIndices(m, low)) return seeds;
    const CellCounts n = m.fluidGrid.counts();
    auto candidate = [&](int i, int j, int k) { return IsSeedCandidate(m, m.fluidGrid(i, j, k)); };
    if (!m.streamlinesOnSection) {
        const int interval = m.streamlineInterval;
        // Zero has to be caught here, since MultipleOf takes the remainder by the interval.
        if (interval == 0) return seeds;
        for (size_t a = 0; a < 3; ++a)
            if (low[a] <= 0 || low[a] >= n[a] - 1) return seeds;
        // The lattice is anchored at the reference indices: low 4 and interval 3 try the indices
        // 4, 7, 10 and so on, and keep those cells that are candidates.
        for (int i = low[0]; i < n[0] - 1; ++i)
            for (int j = low[1]; j < n[1] - 1; ++j)
                for (int k = low[2]; k < n[2] - 1; ++k)
                    if (MultipleOf(i - low[0], interval) && MultipleOf(j - low[1], interval) &&
                        MultipleOf(k - low[2], interval) && candidate(i, j, k))
                        seeds.push_back({i, j, k});
        return seeds;
    }
    // Sections use every candidate and ignore the interval. A cell where two shown planes cross
    // can be seeded once for each.
    for (size_t plane = 0; plane < 3; ++plane) {
        const int slice = m.sliceIndex[plane];
        if (!m.sectionArrows[plane] || slice < 0 || slice >= n[plane]) continue;
        // The plane's two in-plane axes, outer first.
        const size_t u = plane == 0 ? 1 : 0, v = plane == 2 ? 1 : 2;
        for (int a = low[u]; a < n[u] - 1; ++a)
            for (int b = low[v]; b < n[v] - 1; ++b) {
                Index at{};
                at[plane] = slice;
                at[u] = a;
                at[v] = b;
                if (candidate(at[0], at[1], at[2])) seeds.push_back(at);
            }
    }
    return seeds;
}

StreamSegment SegmentAt(const Model& m, const Vec3& p) {
    const FieldSample s = InterpolateStreamField(m, p);
    return {p, s.vector, s.speed};
}

// A unit vector, or false when the vector has no finite length to divide by.
bool MakeUnit(Vec3& v) {
    const double length = VecLength(v);
    if (!(length > 0) || !std::isfinite(length)) return false;
    v = Scale(v, 1 / length);
    return true;
}

// Explicit Euler steps of length h along the unit field direction until the
// field vanishes or the segment limit is reached.
float TraceFrom(const Model& m, const Vec3& start, std::vector<StreamSegment>& line) {
    // Half the cell diagonal: a cell of 1 x 2 x 2 has the diagonal 3 and gives h = 1.5.
    const double h = VecLength(m.cellSize) / 2;
    line.clear();
    line.push_back(SegmentAt(m, start));
    float fastest = line[0].speed;
    // Both branches add a second segment, so a line has at least two; a seed without a field gets
    // two at the same point.
    if (line[0].speed > 0 && MakeUnit(line[0].direction))
        line.push_back(SegmentAt(m, Add(start, Scale(line[0].direction, h))));
    else
        line.push_back(SegmentAt(m, start));
    while (int(line.size()) < kStreamlineSegments) {
        // Taken anew on each turn, because push_back may move the segments and leave the reference
        // dangling. The direction becomes a unit vector in place, while speed keeps the field's
        // original length.
        StreamSegment& last = line.back();
        fastest = std::max(fastest, last.speed);
        if (!MakeUnit(last.direction)) {
            last.direction = {};
            break;
        }
        line.push_back(SegmentAt(m, Add(last.position, Scale(last.direction, h))));
    }
    // At the segment limit the last segment has not been through the loop, so its speed and
    // direction are settled here; after a break this changes nothing.
    StreamSegment& end = line.back();
    fastest = std::max(fastest, end.speed);
    if (!MakeUnit(end.direction)) end.direction = {};
    return fastest;
}

}  // namespace

FieldSample InterpolateStreamField(const Model& m, const Vec3& p) {
    const FieldSample none{{}, 0.0f};
    if (!m.fluidGrid.allocated()) return none;
    const CellCounts n = m.fluidGrid.counts();
    Index cell{};
    Vec3 weight{};
    for (size_t a = 0; a < 3; ++a) {
        // Shifts the centred coordinate to start at 0. With half extent 1 and cell size 0.5, p =
        // 0.2 gives q = 1.2 and scaled = 2.4, hence cell 2 and weight 0.4. The negated tests also
        // turn away NaN before the cast to int.
        const double q = p[a] + m.halfExtent[a];
        if (!(q > 0) || !(q < 2 * m.halfExtent[a]) || !(m.cellSize[a] > 0)) return none;
        const double scaled = q / m.cellSize[a];
        cell[a] = int(scaled);
        if (cell[a] + 1 >= n[a]) return none;
        weight[a] = scaled - cell[a];
    }
    Vec3 sum{};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int e = 0; e < 2; ++e) {
                // Trilinear weights of the eight surrounding cells, which add up to 1; with weight
                // 0.4 the nearer cell counts 0.6 on that axis.
                const double w = (a ? weight[0] : 1 - weight[0]) * (b ? weight[1] : 1 - weight[1]) *
                                 (e ? weight[2] : 1 - weight[2]);
                sum = Add(sum, Scale(CellField(m, cell[0] + a, cell[1] + b, cell[2] + e), w));
            }
    const double speed = VecLength(sum);
    if (!std::isfinite(speed)) return none;
    return {sum, float(speed)};
}

// Speeds are not negative, so the starting value -10 gives way to the first traced line and
// remains when there is no grid. The line store only grows and keeps its buffers between calls, so
// lineCount_ tells how many lines are current. It must be resized before the parallel part, where
// each seed writes only to its own line.
void Streamlines::Trace(const Model& m) {
    lineCount_ = 0;
    speedMax_ = -10;
    if (!m.fluidGrid.allocated()) return;
    const std::vector<Index> seeds = SeedCells(m);
    if (lines_.size() < seeds.size()) lines_.resize(seeds.size());
    lineCount_ = seeds.size();
    speedMax_ = ParallelMax(0, int(seeds.size()) - 1, speedMax_, [&](int s) {
        const Index& at = seeds[size_t(s)];
        return double(TraceFrom(m, m.fluidGrid(at[0], at[1], at[2]).centre, lines_[size_t(s)]));
    });
}

}  // namespace norvanta
