#pragma once
// The boundary role of a picked surface triangle (MeshElement.surfaceType)
// and the boundary kind of a flow cell (FluidCell.cellKind). Both are stored
// as 32-bit integers; these are all the values the program gives them.
#include <cstdint>

namespace norvanta {

enum SurfaceType : int32_t {
    kSurfaceVolumePick = -1,  // picked for a volume region
    kSurfaceNone = 0,
    kSurfaceInflow = 1,
    kSurfaceOutflow = 2,
    kSurfaceFreeOutflow = 3,  // "Where fluid can flow inertially"
    kSurfaceSlipWall = 4,
    kSurfacePeriodic = 5,       // "Where volume is connected periodically"
    kSurfaceApplied = 100,      // applied to a region
    kSurfaceSecondFluid = 101,  // applied to the second fluid's region
};

enum CellKind : int32_t {
    kCellInterior = 0,
    kCellInflow = 1,
    kCellOutflow = 2,      // outflow with a prescribed velocity
    kCellFreeOutflow = 3,  // zero gradient
    kCellPeriodic = 4,
    kCellRegionVelocity = 5,  // velocity patch of a region with a Velocity control
    kCellSlipWall = 8,
};

}  // namespace norvanta
