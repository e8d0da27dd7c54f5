/*
 * Lays out, allocates and initialises the lattice of flow cells around the body, and releases it
 * again. The steps communicate through the Model: CenterDomainBox sets the domain box from the
 * geometry extent, LayGridAroundGeometry widens it into the grid box with cell counts and sizes,
 * and SetUpGridsAfterMesh allocates for those counts and, once the boundary is set, has
 * InitializeLattice place the centres. They must run in that order, since each reads what the one
 * before wrote. A new layout changes only numbers in the Model, so cells already allocated keep
 * their old count and centres until the later steps run.
 */
#include "model/lattice.h"

#include <algorithm>
#include <cmath>

#include "model/reset.h"

namespace norvanta {
namespace {

// Lowest y of the centres that the lattice lays out from the grid box.
double LowestLatticeCentreY(const Model& model) {
    // An allocated grid's own row count wins over cellCount, because InitializeLattice lays
    // centres over the cells that exist.
    int ny = model.fluidGrid.allocated() ? model.fluidGrid.counts()[1] : model.cellCount[1];
    // The minimum covers a negative cell size, where the last row lies lowest; otherwise the first
    // row, at gridMin, does.
    return model.gridMin[1] + std::min(0.0, double(std::max(ny - 1, 0)) * model.cellSize[1]);
}

bool OffAxis(double radius, double y) { return radius + y > 0; }  // false for NaN too

bool AnyRegionMoves(const Model& model) {
    for (int r = 0; r < model.regionCount; ++r) {
        const RegionRecord* region = Region(model, r);
        if (region && (region->rotationControl || region->velocityControl) && region->moveGeometry)
            return true;
    }
    return false;
}

}  // namespace

void ReleaseFlowGrids(Model& model) {
    model.fluidGrid.Release();
    model.pressureGradientGrid.Release();
    model.contourSurface.Destroy();
    model.bodySurface.Destroy();
    model.interfaceSurface.Destroy();
    model.gridAllocated = false;
}

// Matching counts return early and leave the cell contents as they are. Any other case rebuilds
// all five grids and surfaces, and one failure releases the lot, so gridAllocated is true only for
// a complete set.
Status AllocateCellGrid(Model& model) {
    if (model.gridAllocated && model.fluidGrid.counts() == model.cellCount) return Status::Ok();
    ReleaseFlowGrids(model);
    const CellCounts& n = model.cellCount;
    Status made = model.fluidGrid.Allocate(n);
    if (made) made = model.pressureGradientGrid.Allocate(n, "pressure-gradient grid");
    for (IsoSurface* surface : {&model.contourSurface, &model.bodySurface, &model.interfaceSurface})
        if (made) made = surface->Create(n[0], n[1], n[2]);
    if (!made) {
        ReleaseFlowGrids(model);
        return made;
    }
    model.inflowPatchArea = 0;
    model.gridAllocated = true;
    return Status::Ok();
}

void ReleaseGrids(Model& model) {
    ReleaseFlowGrids(model);
    FreeFieldGrid(model);
    ReleaseInterfaceNodes(model);
    // The index goes back to 0 with the frames, so it cannot point into the emptied list.
    model.frames.clear();
    model.currentFrame = 0;
}

bool UsesCylindricalMetric(const Model& model) {
    const double radius = model.cylinderRadius;
    if (!model.cylindrical || !(radius > 0)) return false;
    // The metric is taken from the centres the cells hold, which lag behind
    // a new grid box until the lattice lays them out again.
    if (!model.fluidGrid.allocated()) return OffAxis(radius, LowestLatticeCentreY(model));
    const GridView<FluidCell> cells = model.fluidGrid.view();
    // One centre on or beyond the axis turns the metric off for the whole lattice: with radius 2,
    // a centre at y = -2 sums to 0 and fails.
    for (size_t n = 0; n < cells.size(); ++n)
        if (!OffAxis(radius, cells.data[n].centre[1])) return false;
    return true;
}

Status InitializeLattice(Model& model) {
    // Both checks come before the first write, so a rejected setup leaves the model unchanged.
    // This one also keeps zero out of the division for inverseTimeIncrement.
    if (!std::isfinite(model.timeIncrement) || model.timeIncrement <= 0)
        return Status::Fail("the time increment must be a finite positive number");
    if (model.cylindrical && model.cylinderRadius > 0 &&
        !OffAxis(model.cylinderRadius, LowestLatticeCentreY(model)))
        return Status::Fail("the cylinder radius must keep every cell centre off the axis");

    model.isoLevel = {0.1, 330, 0.1, 1.0};
    model.stepCount = 0;
    model.displayQuantity = DisplayQuantity::Pressure;
    model.streamlineInterval = 2;
    model.time = model.resultsLoaded && !model.frames.empty() ? model.frames.front().time : 0;
    model.cellVolume = model.cellSize[0] * model.cellSize[1] * model.cellSize[2];
    model.replayFrameCount = 0;
    model.inverseTimeIncrement = 1.0 / model.timeIncrement;
    for (int a = 0; a < 3; ++a) {
        AxisBounds& b = model.sectionBounds[size_t(a)];
        b.last = model.cellCount[size_t(a)] - 1;
        b.nMinus2 = b.last - 1;
        b.nMinus3 = b.last - 2;
        b.nMinus4 = b.last - 3;
        b.nMinus5 = b.last - 4;
        // Integer division: 17 cells give last = 16 and middle = 8, while 18 cells give 17 and
        // again 8.
        b.middle = b.last / 2;
        model.sliceIndex[size_t(a)] = b.middle;
    }
    model.sectionArrows = {true, false, false};
    const Vec3& d = model.cellSize;
    model.kernelRadius = 1.1 * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    model.depositRadius = model.kernelRadius;

    ResetModel(model, kResetGeometryFlags | kResetFlowFields | kResetThermalState |
                          kResetNormalsAndMarkers);

    GridView<FluidCell> cells = model.fluidGrid.view();
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) {
                FluidCell& c = cells(i, j, k);
                // Multiplying by the index, rather than adding up steps, keeps rounding errors
                // from growing along the axis.
                c.centre = {model.gridMin[0] + i * d[0], model.gridMin[1] + j * d[1],
                            model.gridMin[2] + k * d[2]};
                c.radialMetric = 1;
                c.patchVelocity = {};
            }
    model.movingGeometry = AnyRegionMoves(model);
    return Status::Ok();
}

Status SetUpGridsAfterMesh(Model& model) {
    if (Status s = AllocateCellGrid(model); !s) return s;
    if (model.plasma) {
        if (!AllocFieldGrid(model)) return Status::Fail("the field grid does not fit in memory");
        // The flag limits this initialisation to the first pass; later calls leave the field
        // grid's values to AllocFieldGrid.
        if (!model.panel.fieldGridReady) {
            model.panel.fieldGridReady = true;
            InitFieldGrid(model, kFieldReset);
        }
    }
    if (model.boundarySet) return InitializeLattice(model);
    return Status::Ok();
}

void CenterDomainBox(Model& model) {
    for (size_t a = 0; a < 3; ++a) {
        model.domainMin[a] = -model.geometryExtent[a] / 2;
        model.domainMax[a] = model.geometryExtent[a] / 2;
    }
    model.forcingAmplitude = model.boundarySettings.acceleration;
}

// The longest axis gets n cells and the others a proportional share, rounded down. Lengths 10, 5
// and 0.2 with n = 40 give 40, 20 and 1, the last raised from 0.
std::array<int32_t, 3> AutomaticMeshNumbers(const Vec3& l, int n) {
    // A long thin body still gets one cell across.
    auto part = [n](double along, double longest) {
        return std::max(int32_t(1), int32_t(std::trunc(n * along / longest)));
    };
    if (l[0] >= l[1] && l[0] >= l[2]) return {n, part(l[1], l[0]), part(l[2], l[0])};
    if (l[1] >= l[0] && l[1] > l[2]) return {part(l[0], l[1]), n, part(l[2], l[1])};
    return {part(l[0], l[2]), part(l[1], l[2]), n};
}

// Mesh numbers must be positive, as they divide the extent. Extent 10 with 10 cells gives d = 1, a
// box from -8.5 to 8.5 and 17 centres.
void LayGridAroundGeometry(Model& model, const std::array<int32_t, 3>& meshNumbers) {
    for (size_t a = 0; a < 3; ++a) {
        const double d = model.geometryExtent[a] / meshNumbers[a];
        model.gridMin[a] = model.domainMin[a] - 3.5 * d;
        model.gridMax[a] = model.domainMax[a] + 3.5 * d;
        model.cellCount[a] = meshNumbers[a] + 7;
        model.sectionBounds[a].last = model.cellCount[a] - 1;
        // Centres sit on both ends of the box, so the divisor is one less than the count: 17 / 16
        // = 1.0625, slightly wider than d.
        model.cellSize[a] = (model.gridMax[a] - model.gridMin[a]) / (model.cellCount[a] - 1);
        model.cellSize2[a] = 2 * model.cellSize[a];
        model.cellSize4[a] = 4 * model.cellSize[a];
        model.cellSize12[a] = 12 * model.cellSize[a];
        model.halfExtent[a] = 0.5 * (model.gridMax[a] - model.gridMin[a]);
    }
}

void LayGridAroundGeometry(Model& model, int meshNumber) {
    LayGridAroundGeometry(model, {meshNumber, meshNumber, meshNumber});
}

}  // namespace norvanta
