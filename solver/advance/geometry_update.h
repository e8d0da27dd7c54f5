#pragma once
// The geometry of the grid brought up to the simulated time at the start of
// every step and replayed frame: moving bodies turned and shifted, the
// bodies voxelised when they moved or the grid is new, the two fluids set
// up, the rigid-body velocity of moving regions put on their cells and the
// picked faces mapped as patches. Every call goes through GeometryCalls, so
// the order is testable and the interface transport can fill its hooks.
#include <functional>

#include "model/model.h"
#include "model/status.h"

namespace norvanta {

struct GeometryCalls {
    std::function<void()> adaptTimeIncrement;
    std::function<void(unsigned flags)> resetModel;
    std::function<void()> setupTwoFluids;
    std::function<Status(const MeshElement& triangle, int layer)> voxelizeTriangle;
    std::function<Status(int layer, int object)> classifyCutCells;
    std::function<void(int layer)> clearLayerCutData;
    std::function<Status(int layer)> copyLayerZeroHits;
    std::function<void()> assignCellDensities;
    std::function<void()> assignCellMaterials;
    std::function<void()> markFluid2Cells;
    std::function<void()> buildInterfaceList;
    std::function<void()> updateInterfaceNodes;
    std::function<void()> buildInterfaceSurface;
    std::function<void()> applyMovingObjectVelocity;
    std::function<void(const Vec3& velocity, const MeshElement& triangle)> markVelocityPatch;
    std::function<void(const MeshElement& triangle)> markOutflowPatch;
    std::function<void(const MeshElement& triangle)> markSlipPatch;
    std::function<void(MeshElement& triangle)> markPeriodicPatch;
};

// 2 pi as the motion of oscillating bodies uses it, for their triangles and
// their cells alike.
constexpr double kOscillationTwoPi = 6.2831853;

// The calls on `model` with the voxeliser, the fluid set-up and the patch
// markers. The interface-node update and the interface surface are empty
// until the interface transport is in the program.
GeometryCalls SolverGeometryCalls(Model& model);

// Fails, with the reason, only when the voxelisation cannot be made (no grid,
// or the ray hits do not fit in memory); the grid is then left part-made.
Status UpdateGeometryForStep(Model& model, const GeometryCalls& calls);

// The rigid-body velocity of the regions with a Rotation control, or a
// Velocity control that moves the geometry, on their cells (i, j, k up to
// N - 2): rotation about the region's unit axis (none for a zero axis) and
// translation, each ramped linearly over stepsToInput x dt0 except an
// oscillation, which follows V cos(2 pi f t) from the start.
void ApplyMovingObjectVelocity(Model& model);

}  // namespace norvanta
