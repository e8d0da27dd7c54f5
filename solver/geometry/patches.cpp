/*
 * Casts one boundary face along the grid axes it faces and writes boundary data into the two cells
 * that straddle each crossing. The public markers share a single casting routine and differ only
 * in the callback that edits a cell. They write straight into the model's flow grid, so the result
 * for a cell touched by several faces depends on call order.
 */
#include "solver/geometry/patches.h"

#include "model/boundary_kinds.h"
#include "solver/geometry/ray_cast.h"

namespace norvanta {
namespace {

// A normal midway between two axes has 0.5 on both, so the face is cast along both; one equally
// inclined to all three has 1/3 on each and is cast along none.
constexpr double kFacingAxis = 0.49;  // squared normal component

// Calls mark(cell, axis) for the two cells on each side of the face.
template <class Mark>
void CastPatch(Model& model, const MeshElement& triangle, Mark mark) {
    if (!model.fluidGrid.allocated()) return;
    const std::optional<CastTriangle> t = PrepareCast(triangle);
    if (!t) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const auto facesAxis = [&](int axis) { return t->normal[size_t(axis)] * t->normal[size_t(axis)] >= kFacingAxis; };
    // Closed counts a ray through a shared edge for both triangles, so no row is missed along the
    // seam; marking a cell twice with the same values does no harm.
    ForEachGridCrossing(model, *t, EdgeRule::Closed, facesAxis, [&](const GridCrossing& at) {
        std::array<int, 3> index = at.index;
        for (int side = 0; side < 2; ++side) {
            // The crossing index is at most N - 2, so the upper cell is still inside the grid.
            index[size_t(at.axis)] = at.index[size_t(at.axis)] + side;
            mark(cells(index[0], index[1], index[2]), at.axis);
        }
        return true;
    });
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
        // Comes last so that the region's kind replaces the one taken from the face type.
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
    // Set before the cast, so it holds even when no cell is marked.
    triangle.periodicMapped = 1;
    CastPatch(model, triangle, [](FluidCell& c, int axis) {
        if (c.cellKind != kCellInterior) return;
        c.cellKind = kCellPeriodic;
        c.periodicFace[axis] = 1;
    });
}

}  // namespace norvanta
