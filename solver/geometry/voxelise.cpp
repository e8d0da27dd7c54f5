#include "solver/geometry/voxelise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "model/vec_ops.h"
#include "solver/geometry/cut_slots.h"
#include "solver/geometry/ray_cast.h"
#include "solver/geometry/winding_fill.h"
#include "solver/parallel_for.h"

namespace norvanta {
namespace {

bool ValidLayer(int layer) { return layer >= 0 && layer < kLayers; }



Status NoMemory() { return Status::Fail("the ray hits do not fit in memory"); }

// A facet of the model's mesh that the surface check found turned against
// the rest of its part.
bool ReversedForCast(const Model& model, const MeshElement& triangle) {
    const std::vector<uint32_t>& reversed = model.surfaceCheck.reversedForCast;
    if (reversed.empty() || !model.mesh) return false;
    const std::vector<MeshElement>& facets = model.mesh->facets;
    const std::less<const MeshElement*> before;
    if (before(&triangle, facets.data()) || !before(&triangle, facets.data() + facets.size())) return false;
    return std::binary_search(reversed.begin(), reversed.end(), uint32_t(&triangle - facets.data()));
}

// The cell after (i, j, k) along the axis.
FluidCell& Next(const GridView<FluidCell>& cells, int i, int j, int k, int axis) {
    return cells(i + (axis == 0), j + (axis == 1), k + (axis == 2));
}

// Runs scan(first cell, step between cells, cell count) for every line along
// the axis whose other two indices are each in 0 .. N - 2, in parallel over
// the line's first other index (i, or j for lines along x).
template <class Scan>
void ForEachLine(const GridView<FluidCell>& cells, int axis, Scan scan) {
    const int n[3] = {cells.nx, cells.ny, cells.nz};
    const ptrdiff_t step[3] = {ptrdiff_t(cells.ny) * cells.nz, cells.nz, 1};
    const int outer = axis == 0 ? 1 : 0;
    const int inner = 3 - axis - outer;
    ParallelFor(0, n[outer] - 2, [&](int o) {
        for (int p = 0; p < n[inner] - 1; ++p) {
            int index[3] = {0, 0, 0};
            index[outer] = o;
            index[inner] = p;
            scan(&cells(index[0], index[1], index[2]), step[axis], n[axis]);
        }
    });
}

bool SurfaceOnly(const Model& model, int region) {
    const RegionRecord* record = Region(model, region);
    return record && record->geometryApplied;
}

// One line of the enclosure fill. The cell after a leaving crossing starts
// a run of fill values that an entering crossing ends; that cell is left as
// it was, and so is the last cell of the line.
void FillEnclosureLine(FluidCell* line, ptrdiff_t step, int n, int axis, int layer, bool surfaceOnly,
                       int region, int fillValue) {
    const int entering = CrossingSlot(axis, Crossing::Entering);
    const int leaving = CrossingSlot(axis, Crossing::Leaving);
    auto at = [&](int t) -> FluidCell& { return line[t * step]; };
    for (int t = 0; t < n - 1; ++t) {
        if (surfaceOnly) {
            if (at(t).faceCrossed[layer][leaving]) at(t).regionId = region;
            if (at(t).faceCrossed[layer][entering]) {
                ++t;
                if (t < n - 1) at(t).regionId = region;
            }
            continue;
        }
        at(t).regionId = region;
        if (!at(t).faceCrossed[layer][leaving]) continue;
        for (++t; t < n - 1 && !at(t).faceCrossed[layer][entering]; ++t) at(t).regionId = fillValue;
    }
}

// One line of the object fill: only cells inside the layer's surfaces are
// written, from the cell after an entering crossing up to the next leaving
// one.
void FillObjectLine(FluidCell* line, ptrdiff_t step, int n, int axis, int layer, bool surfaceOnly,
                    int region) {
    const int entering = CrossingSlot(axis, Crossing::Entering);
    const int leaving = CrossingSlot(axis, Crossing::Leaving);
    auto at = [&](int t) -> FluidCell& { return line[t * step]; };
    for (int t = 0; t < n - 1; ++t) {
        if (at(t).faceCrossed[layer][entering]) {
            if (++t >= n - 1) break;
            if (surfaceOnly) {
                at(t).regionId = region;
            } else {
                for (; t < n - 1; ++t) {
                    at(t).regionId = region;
                    if (at(t).faceCrossed[layer][leaving]) break;
                }
                continue;
            }
        }
        if (surfaceOnly && at(t).faceCrossed[layer][leaving]) at(t).regionId = region;
    }
}

// The lines along y, then x, then z; each pass sees the cells that the one
// before has written.
template <class FillLine>
void FillThreePasses(Model& model, FillLine fill) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    for (int axis : {1, 0, 2})
        ForEachLine(cells, axis, [&](FluidCell* line, ptrdiff_t step, int n) { fill(line, step, n, axis); });
}

void FillObjectParallel(Model& model, int layer, int region) {
    const bool surfaceOnly = SurfaceOnly(model, region);
    const std::vector<SettledCell> settled =
        surfaceOnly ? std::vector<SettledCell>{} : SettleBrokenLines(model, layer, FillSide::Object);
    FluidCell* cells = model.fluidGrid.view().data;
    std::vector<int32_t> before(settled.size());
    for (size_t n = 0; n < settled.size(); ++n) before[n] = cells[settled[n].offset].regionId;
    FillThreePasses(model, [&](FluidCell* line, ptrdiff_t step, int n, int axis) {
        FillObjectLine(line, step, n, axis, layer, surfaceOnly, region);
    });
    for (size_t n = 0; n < settled.size(); ++n)
        cells[settled[n].offset].regionId = settled[n].body ? region : before[n];
}

struct CrossingAt {
    int i, j, k, axis;
    Crossing crossing;
};

// Applies one crossing of the segment from cell A to its upper neighbour B.
void ApplyCrossing(Model& model, const CrossingAt& c, int layer) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    FluidCell& a = cells(c.i, c.j, c.k);
    FluidCell& b = Next(cells, c.i, c.j, c.k, c.axis);
    const double d = model.cellSize[size_t(c.axis)];
    const double smallest = d / 10;
    const int slot = CrossingSlot(c.axis, c.crossing);
    a.faceCrossed[layer][slot] = 1;
    if (c.crossing == Crossing::Entering) {
        b.hitNormal = a.hitNormal;
        b.cutCell[layer] = 1;
    } else {
        // Distance from B's centre to the plane of the wall A's distance
        // belongs to.
        b.wallDistance = std::fabs(std::fabs(Dot(a.hitNormal, Minus(a.centre, b.centre))) - a.wallDistance);
        a.cutCell[layer] = 1;
    }
    const double wall = c.crossing == Crossing::Entering ? a.wallDistance : b.wallDistance;
    const double cut = wall > smallest ? wall : smallest;
    // Along x every slot holds the arc length, the radial metric times the
    // grid distance, as the uncut slots do.
    // A grid the lattice has not laid out yet has no metric.
    const double metric = c.axis == 0 && a.radialMetric > 0 ? a.radialMetric : 1.0;
    a.cutDistance[layer][slot] = metric * cut;
    // The solvers divide by the complement on the body side: it gets the
    // floor the cut distance has.
    if (layer == 0) a.complementDistance[slot] = metric * (d - cut > smallest ? d - cut : smallest);
}

// Axis bits (x 1, y 2, z 4) of the cells that have a crossing flag of that
// axis in the layer.
std::vector<uint8_t> CrossedAxes(const Model& model, int layer) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    std::vector<uint8_t> axes(cells.size());
    ParallelFor(0, cells.nx - 1, [&](int i) {
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) {
                const FluidCell& c = cells(i, j, k);
                uint8_t bits = 0;
                for (int axis = 0; axis < 3; ++axis)
                    if (Crossed(c, axis, Crossing::Entering, layer) ||
                        Crossed(c, axis, Crossing::Leaving, layer))
                        bits |= uint8_t(1 << axis);
                axes[cells.Offset(i, j, k)] = bits;
            }
    });
    return axes;
}

// The twelve edges of the dual cube whose lower corner is C, as (offset of
// the edge's lower cell from C, axis of the edge), in the order their
// surface points are gathered.
struct DualEdge {
    int di, dj, dk, axis;
};
constexpr DualEdge kDualEdges[12] = {
    {0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 0}, {1, 0, 0, 2}, {1, 0, 0, 1}, {1, 1, 0, 2},
    {1, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 2}, {0, 1, 1, 0},
};

struct GatheredPoints {
    size_t cell;
    int count;
    Vec3 points[kSurfacePoints];
};

// Phase 2: each dual cube collects the first hit of every crossed edge. The
// points are found in parallel over i and stored in i, j, k order, so the
// hit records come out the same for any number of threads.
Status GatherSurfacePoints(Model& model, int layer) {
    FlowGrid& grid = model.fluidGrid;
    const GridView<FluidCell> cells = grid.view();
    const std::vector<uint8_t> crossed = CrossedAxes(model, layer);
    const int last[3] = {cells.nx - 5, cells.ny - 5, cells.nz - 5};
    if (last[0] < 3 || last[1] < 3 || last[2] < 3) return Status::Ok();
    std::vector<std::vector<GatheredPoints>> planes(size_t(last[0] + 1));
    ParallelFor(3, last[0], [&](int i) {
        for (int j = 3; j <= last[1]; ++j)
            for (int k = 3; k <= last[2]; ++k) {
                GatheredPoints gathered{cells.Offset(i, j, k), 0, {}};
                for (const DualEdge& e : kDualEdges) {
                    const size_t lower = cells.Offset(i + e.di, j + e.dj, k + e.dk);
                    if (!(crossed[lower] & (1 << e.axis))) continue;
                    const CellHits* hits = grid.Hits(lower, layer);
                    if (!hits) continue;
                    gathered.points[gathered.count++] = hits->rayHits[e.axis][0];
                    if (gathered.count == kSurfacePoints) break;
                }
                if (gathered.count > 0) planes[size_t(i)].push_back(gathered);
            }
    });
    for (const std::vector<GatheredPoints>& plane : planes)
        for (const GatheredPoints& gathered : plane) {
            CellHits* hits = grid.HitsForWrite(gathered.cell, layer);
            if (!hits) return NoMemory();
            FluidCell& c = cells.data[gathered.cell];
            for (int p = 0; p < gathered.count && c.surfacePointCount[layer] < kSurfacePoints; ++p) {
                const int slot = c.surfacePointCount[layer]++;
                hits->surfacePoints[slot] = gathered.points[p];
                c.surfacePointFlags[slot] = c.wallDistance != 0;
            }
        }
    return Status::Ok();
}

}  // namespace

Status VoxelizeTriangle(Model& model, const MeshElement& triangle, int layer) {
    FlowGrid& grid = model.fluidGrid;
    if (!ValidLayer(layer)) return Status::Fail("there is no intersection layer " + std::to_string(layer));
    if (!grid.allocated()) return Status::Fail("there is no flow grid to voxelise into");
    std::optional<CastTriangle> t = PrepareCast(triangle);
    if (!t) return Status::Ok();
    if (ReversedForCast(model, triangle)) TurnRound(*t);
    const GridView<FluidCell> cells = grid.view();
    const bool stored = ForEachGridCrossing(model, *t, EdgeRule::Once, [](int) { return true; }, [&](const GridCrossing& at) {
        const int axis = at.axis;
        const size_t offset = cells.Offset(at.index[0], at.index[1], at.index[2]);
        CellHits* hits = grid.HitsForWrite(offset, layer);
        if (!hits) return false;
        ++hits->hitTotal[axis];
        if (at.crossing.side > 0) ++hits->positiveHits[axis];
        FluidCell& c = cells.data[offset];
        int32_t& count = c.hitCount[layer][axis];
        if (count >= kHitsPerAxis) return true;
        Vec3 point;
        point[size_t(axis)] = at.crossing.depth;
        point[size_t(RowAxisU(axis))] = at.u;
        point[size_t(RowAxisV(axis))] = at.v;
        hits->rayHits[axis][count] = point;
        hits->hitNormals[axis][count] = t->normal;
        ++count;
        c.wallDistance = std::fabs(Dot(Minus(t->vertices[0], c.centre), t->normal));
        c.hitNormal = t->normal;
        return true;
    });
    return stored && grid.AddCastTriangle(layer, t->vertices) ? Status::Ok() : NoMemory();
}

void MarkCrossingFacesParallel(Model& model, int layer) {
    if (!ValidLayer(layer) || !model.fluidGrid.allocated()) return;
    const FlowGrid& grid = model.fluidGrid;
    const GridView<FluidCell> cells = grid.view();
    std::vector<std::vector<CrossingAt>> planes(size_t(std::max(cells.nx, 0)));
    ParallelFor(1, cells.nx - 2, [&](int i) {
        for (int j = 1; j < cells.ny - 1; ++j)
            for (int k = 1; k < cells.nz - 1; ++k) {
                const CellHits* hits = grid.Hits(cells.Offset(i, j, k), layer);
                if (!hits) continue;
                for (int axis = 0; axis < 3; ++axis) {
                    // An even count, such as a thin plate crossed twice, is
                    // no net crossing.
                    const int total = hits->hitTotal[axis];
                    if (total % 2 == 0) continue;
                    const int positive = hits->positiveHits[axis];
                    const Crossing crossing =
                        total - positive > positive ? Crossing::Entering : Crossing::Leaving;
                    planes[size_t(i)].push_back({i, j, k, axis, crossing});
                }
            }
    });
    for (const std::vector<CrossingAt>& plane : planes)
        for (const CrossingAt& c : plane) ApplyCrossing(model, c, layer);
}

void FillRegionsParallel(Model& model, int fillValue, int layer, int region) {
    if (!ValidLayer(layer) || !model.fluidGrid.allocated()) return;
    const bool surfaceOnly = SurfaceOnly(model, region);
    const std::vector<SettledCell> settled =
        surfaceOnly ? std::vector<SettledCell>{} : SettleBrokenLines(model, layer, FillSide::Enclosure);
    FillThreePasses(model, [&](FluidCell* line, ptrdiff_t step, int n, int axis) {
        FillEnclosureLine(line, step, n, axis, layer, surfaceOnly, region, fillValue);
    });
    FluidCell* cells = model.fluidGrid.view().data;
    for (const SettledCell& c : settled) cells[c.offset].regionId = c.body ? region : fillValue;
}

Status ClassifyCutCells(Model& model, int layer, int object) {
    if (!ValidLayer(layer)) return Status::Fail("there is no intersection layer " + std::to_string(layer));
    if (!model.fluidGrid.allocated()) return Status::Fail("there is no flow grid to classify");
    MarkCrossingFacesParallel(model, layer);
    if (Status s = GatherSurfacePoints(model, layer); !s) return s;
    if (layer == 0)
        FillRegionsParallel(model, 1, 0, object);
    else if (object >= 1)
        FillObjectParallel(model, layer, object);
    return Status::Ok();
}

void ClearLayerCutData(Model& model, int layer) {
    FlowGrid& grid = model.fluidGrid;
    if (!ValidLayer(layer) || !grid.allocated()) return;
    const GridView<FluidCell> cells = grid.view();
    const Vec3 d = model.cellSize;
    ParallelFor(0, cells.nx - 1, [&](int i) {
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) {
                FluidCell& c = cells(i, j, k);
                const double dx = c.radialMetric * d[0];
                const double full[6] = {dx, dx, d[1], d[1], d[2], d[2]};
                std::copy(std::begin(full), std::end(full), c.cutDistance[layer]);
                std::fill(std::begin(c.hitCount[layer]), std::end(c.hitCount[layer]), 0);
                c.surfacePointCount[layer] = 0;
                c.cutCell[layer] = 0;
                std::fill(std::begin(c.faceCrossed[layer]), std::end(c.faceCrossed[layer]), uint8_t(0));
                std::fill(std::begin(c.surfacePointFlags), std::end(c.surfacePointFlags), uint8_t(0));
            }
    });
    grid.ClearHits(layer);
}

Status CopyLayerZeroHits(Model& model, int layer) {
    FlowGrid& grid = model.fluidGrid;
    if (!ValidLayer(layer)) return Status::Fail("there is no intersection layer " + std::to_string(layer));
    if (!grid.allocated() || layer == 0) return Status::Ok();
    const GridView<FluidCell> cells = grid.view();
    // Only cells with records in either layer have anything to copy or to
    // clear: a hit count is never set without one.
    for (size_t offset = 0; offset < cells.size(); ++offset) {
        const CellHits* from = grid.Hits(offset, 0);
        CellHits* to = from ? grid.HitsForWrite(offset, layer) : grid.Hits(offset, layer);
        if (from && !to) return NoMemory();
        if (!to) continue;
        FluidCell& c = cells.data[offset];
        for (int axis = 0; axis < 3; ++axis) {
            c.hitCount[layer][axis] = from ? c.hitCount[0][axis] : 0;
            to->hitTotal[axis] = from ? from->hitTotal[axis] : 0;
            to->positiveHits[axis] = from ? from->positiveHits[axis] : 0;
            for (int h = 0; h < kHitsPerAxis; ++h) {
                to->rayHits[axis][h] = from ? from->rayHits[axis][h] : Vec3{};
                to->hitNormals[axis][h] = from ? from->hitNormals[axis][h] : Vec3{};
            }
        }
    }
    return Status::Ok();
}

}  // namespace norvanta
