#pragma once
// The structured flow grid: one FluidCell per cell, and the ray hits and
// surface points of the immersed surfaces, kept aside for the few cells that
// have them.
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "model/grid.h"
#include "model/vec.h"

namespace norvanta {

constexpr int kLayers = 3;         // intersection layers: obstacle, fluid 1, fluid 2
constexpr int kHitsPerAxis = 5;    // ray hits kept per cell, axis and layer
constexpr int kSurfacePoints = 5;  // surface points kept per cell and layer

// Six crossing slots per layer; which crossing goes to which slot is the
// voxeliser's rule, not a geometric direction.
enum CutSlot { kSlotXMinus, kSlotXPlus, kSlotYMinus, kSlotYPlus, kSlotZMinus, kSlotZPlus };

struct FluidCell {
    // Flags
    uint8_t solid;
    uint8_t surfacePointFlags[kSurfacePoints];
    uint8_t secondFluidCell;
    uint8_t pressureObjectSurface;
    uint8_t openingFlag;
    uint8_t outflowFace[3];
    uint8_t periodicFace[3];
    uint8_t periodicMismatch;
    uint8_t cutCell[kLayers];
    uint8_t nearWall;
    uint8_t faceCrossed[kLayers][6];
    uint8_t interfaceCrossing[kLayers];
    uint8_t wideStencil[3];

    // Identity, geometry and counts
    int32_t regionId;  // 0 outside every region, 1 the Environment, >= 2 an object
    int32_t cellKind;
    int32_t materialRow;  // 0: obstacle
    int32_t surfacePointCount[kLayers];
    int32_t hitCount[kLayers][3];  // per layer, along x, y, z
    Vec3 centre;
    Vec3 surfaceNormal[kLayers];

    // Flow state and solver work values
    Vec3 patchVelocity;
    Vec3 diffusionIncrement;
    Vec3 velocity;
    double pressure;  // p/rho; absolute pressure when compressible
    double history[5][2];  // two previous steps of u, v, T (E), rho, w
    double compressibleWork;
    double turbulentEnergyStart, dissipationRateStart;
    double temperatureOld, densityOld, densityResidual;
    Vec3 previousVelocity;
    Vec3 momentumRhs;
    double poissonRhs;
    double fluidFraction;
    double vorticity;
    double radialMetric;
    double frictionVelocity;
    double velocityPlus;
    double cutDistance[kLayers][6];
    double complementDistance[6];
    double travelledDistance;
    double temperature, energyRhs, density, yPlus, wallHeatTransfer;
    Vec3 boundaryPressure;
    Vec3 bodyAcceleration;
    double velocityGradient[9];  // row-major du_i/dx_j
    Vec3 hitNormal;
    Vec3 implicitSource;
    Vec3 implicitWork;
    Vec3 momentum;
    double effectiveViscosity, eddyViscosity;
    double turbulentEnergy, dissipationRate, turbulentEnergyNew, dissipationRateNew;
    double wallDistance;
    double totalEnergy, enthalpy;
    double increment[5], intermediateIncrement[5];
    double surfaceStress[16];
};

// Ray hits, their surface normals and the gathered surface points of one
// cell in one layer.
struct CellHits {
    Vec3 rayHits[3][kHitsPerAxis];     // along x, y, z
    Vec3 hitNormals[3][kHitsPerAxis];  // along x, y, z
    Vec3 surfacePoints[kSurfacePoints];
    // Every hit along x, y, z, also those past the kept five, and how many
    // of them the surface made from its positive side: the crossing follows
    // from these, so a dropped hit never turns inside and outside round.
    int32_t hitTotal[3];
    int32_t positiveHits[3];
};

using PressureGradient = Vec3;

class FlowGrid {
public:
    Status Allocate(const CellCounts& counts);
    void Release();
    bool allocated() const { return cells_.allocated(); }
    const CellCounts& counts() const { return cells_.counts(); }
    GridView<FluidCell> view() const { return cells_.view(); }
    FluidCell& operator()(int i, int j, int k) const { return cells_(i, j, k); }
    size_t size() const { return cells_.size(); }

    // The hits of a cell (by its view offset) in a layer, or null without any.
    CellHits* Hits(size_t cell, int layer);
    const CellHits* Hits(size_t cell, int layer) const;
    // The hits of a cell in a layer, created zeroed on first use; null when
    // out of memory. Records stay in place until their layer is cleared.
    CellHits* HitsForWrite(size_t cell, int layer);
    // Drops every cell's hits of a layer, and its cast triangles.
    void ClearHits(int layer);
    // The corners of the triangles cast into a layer, as the cast oriented
    // them: the surfaces the layer's hits belong to. False when out of memory.
    bool AddCastTriangle(int layer, const std::array<Vec3, 3>& corners);
    const std::vector<std::array<Vec3, 3>>& castTriangles(int layer) const { return castTriangles_[size_t(layer)]; }
    size_t hitRecordCount(int layer) const { return hitPool_[size_t(layer)].size(); }
    // Bytes held by the cells, the hit index, the hit records and the cast
    // triangles.
    uint64_t AllocatedBytes() const;

private:
    // Stops the program on a cell or layer out of range (checked builds only).
    void CheckHitIndex(size_t cell, int layer) const;

    GridStorage<FluidCell> cells_;
    // Per layer: 1-based slot of each cell's hits in the pool, 0 for none.
    std::array<GridStorage<int32_t>, kLayers> hitSlot_;
    std::array<std::deque<CellHits>, kLayers> hitPool_;
    std::array<std::vector<std::array<Vec3, 3>>, kLayers> castTriangles_;
};

}  // namespace norvanta
