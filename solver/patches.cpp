/*
 * Stamps boundary conditions from surface triangles onto the fluid cells. CastPatch casts a
 * triangle along the grid axes it faces and hands the two cells that straddle each hit to the
 * marker's function, which sets the fields of its condition. Markers can overwrite a cell kind set
 * earlier, but the periodic one takes only interior cells, so the order of calls decides what a
 * shared cell becomes.
 */
#include "solver/patches.h"

#include "model/boundary_kinds.h"
#include "solver/ray_cast.h"

namespace norvanta {
namespace {

// The squares of a unit normal sum to 1, so at most two axes pass: the slope (0.707, 0.707, 0)
// gives 0.5 twice and is cast along both x and y.
constexpr double kFacingAxis = 0.49;  // squared normal component

// Calls mark(cell, axis) for the two cells on each side of the face.
template <class Mark>
void CastPatch(Model& model, const MeshElement& triangle, Mark mark) {
    if (!model.fluidGrid.allocated()) return;
    const std::optional<CastTriangle> t = PrepareCast(triangle);
    if (!t) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    for (int axis = 0; axis < 3; ++axis) {
        const double n = t->normal[size_t(axis)];
        if (n * n < kFacingAxis) continue;
        const std::optional<RowRange> rows = RowsAcross(model, *t, axis);
        if (!rows) continue;
        const int ua = RowAxisU(axis), va = RowAxisV(axis);
        for (int ru = rows->first[0]; ru <= rows->last[0]; ++ru)
            for (int rv = rows->first[1]; rv <= rows->last[1]; ++rv) {
                const double u = CentreCoordinate(model, ua, ru), v = CentreCoordinate(model, va, rv);
                // With Closed, a ray through an edge shared by two triangles hits both, so no row
                // is missed between them; a cell may then be marked more than once.
                const std::optional<RayCrossing> crossing = CrossRay(*t, axis, u, v, EdgeRule::Closed);
                if (!crossing) continue;
                const std::optional<int> along = SegmentIndex(model, axis, crossing->depth);
                if (!along) continue;
                int index[3];
                index[ua] = ru;
                index[va] = rv;
                for (int side = 0; side < 2; ++side) {
                    index[axis] = *along + side;
                    mark(cells(index[0], index[1], index[2]), axis);
                }
            }
    }
}

bool RegionVelocityPatch(const Model& model, int region) {
    const RegionRecord* r = Region(model, region);
    return r && r->velocityControl && !r->pressureControl;
}

}  // namespace

void MarkVelocityPatch(Model& model, const Vec3& velocity, const MeshElement& triangle) {
    const int32_t type = triangle.surfaceType;
    const bool regionVelocity = RegionVelocityPatch(model, triangle.ownerRegion);
    CastPatch(model, triangle, [&](FluidCell& c, int) {
        c.patchVelocity = velocity;
        if (type == kSurfaceInflow || type == kSurfaceOutflow) c.cellKind = type;
        // Comes last so that a velocity-controlled region overrides the inflow or outflow kind.
        if (regionVelocity) c.cellKind = kCellRegionVelocity;
    });
}

void MarkOutflowPatch(Model& model, const MeshElement& triangle) {
    const uint8_t opening = triangle.surfaceType == kSurfaceFreeOutflow ? 0 : 1;
    CastPatch(model, triangle, [&](FluidCell& c, int axis) {
        c.cellKind = kCellFreeOutflow;
        c.outflowFace[axis] = 1;
        c.openingFlag = opening;
    });
}

void MarkSlipPatch(Model& model, const MeshElement& triangle) {
    CastPatch(model, triangle, [](FluidCell& c, int axis) {
        c.cellKind = kCellSlipWall;
        c.outflowFace[axis] = 1;
    });
}

void MarkPeriodicPatch(Model& model, MeshElement& triangle) {
    triangle.periodicMapped = 1;
    CastPatch(model, triangle, [](FluidCell& c, int axis) {
        // A cell that is already periodic fails this test too, so it keeps only the face flag of
        // the axis that reached it first.
        if (c.cellKind != kCellInterior) return;
        c.cellKind = kCellPeriodic;
        c.periodicFace[axis] = 1;
    });
}

}  // namespace norvanta
