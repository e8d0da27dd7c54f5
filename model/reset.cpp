/*
 * Puts the fluid grid's cells and the model's run state back to starting values, with flag bits
 * choosing the parts. ResetModel walks the cells while the grid still exists and only then
 * releases grids, geometry and counters. The per-cell helpers run in a fixed order, and the later
 * one wins where two write the same field, as with density. Their shared inputs are read from the
 * model once per pass, before a release can change them. ResetForMeshImport is a separate path
 * that sets model-wide fields and drops the grids without resetting cells.
 */
#include "model/reset.h"

#include <algorithm>

#include "model/lattice.h"

namespace norvanta {
namespace {

// The Environment's density from its record, else that of the primary fluid.
double EnvironmentDensity(const Model& model) {
    // A record for region 1 decides even when its density is 0; the fluid's row stands in for a
    // missing record, not for a zero.
    if (const RegionRecord* environment = Region(model, 1)) return environment->density;
    const MaterialRecord* fluid = MaterialRow(model, model.primaryFluid);
    return fluid ? fluid->density : 0.0;
}

// Density of the table row behind region 1, which may differ from the density in the region's own
// record. Without a record the primary fluid's row is used; without a row the result is 0, which
// ResetThermalState tests for.
double EnvironmentMaterialDensity(const Model& model) {
    const RegionRecord* environment = Region(model, 1);
    const MaterialRecord* material =
        MaterialRow(model, environment ? environment->materialRow : model.primaryFluid);
    return material ? material->density : 0.0;
}

// Values the cell pass needs, fixed for the whole pass.
struct CellResetValues {
    bool compressible;
    bool cylindrical;
    double radius;
    Vec3 spacing;
    double density;
    double materialDensity;
    double initialTemperature;
    double gasConstant;
};

void ResetGeometryFlags(FluidCell& c) {
    std::fill(std::begin(c.interfaceCrossing), std::end(c.interfaceCrossing), uint8_t(0));
    c.pressureObjectSurface = 0;
    c.regionId = 1;
    std::fill(std::begin(c.periodicFace), std::end(c.periodicFace), uint8_t(0));
}

void ResetFlowFields(const CellResetValues& v, bool clearFluidFraction, FluidCell& c) {
    if (clearFluidFraction) c.fluidFraction = 0;
    // Stretches dx with y: radius 2 and centre y 0.5 give 2.5 / 2 = 1.25. The centre must be
    // filled before the pass, and the radius must not be 0 when cylindrical is set.
    c.radialMetric = v.cylindrical ? (v.radius + c.centre[1]) / v.radius : 1.0;
    c.density = v.density;
    c.yPlus = 1.0;
    c.turbulentEnergyStart = 0;
    c.dissipationRateStart = 0;
    // Taken before the compressible branch below replaces density, so the old value starts from
    // v.density in both kinds of run.
    c.densityOld = c.density;
    c.materialRow = 0;
    c.solid = 1;
    c.nearWall = 0;
    const double dx = c.radialMetric * v.spacing[0], dy = v.spacing[1], dz = v.spacing[2];
    // Uncut distances, two entries per axis: spacing 0.1, 0.2, 0.3 with a metric of 1.25 gives
    // 0.125, 0.125, 0.2, 0.2, 0.3, 0.3. The complement and each layer start from this same array.
    const double full[6] = {dx, dx, dy, dy, dz, dz};
    std::copy(std::begin(full), std::end(full), c.complementDistance);
    std::fill(std::begin(c.wideStencil), std::end(c.wideStencil), uint8_t(1));
    c.hitNormal = {};
    c.diffusionIncrement = {};
    if (v.compressible) c.density = v.materialDensity;
    for (int m = 0; m < kLayers; ++m) {
        std::copy(std::begin(full), std::end(full), c.cutDistance[m]);
        std::fill(std::begin(c.hitCount[m]), std::end(c.hitCount[m]), 0);
        c.cutCell[m] = 0;
        std::fill(std::begin(c.faceCrossed[m]), std::end(c.faceCrossed[m]), uint8_t(0));
        c.surfacePointCount[m] = 0;
    }
}

void ResetThermalState(const CellResetValues& v, FluidCell& c) {
    c.patchVelocity = {};
    c.cellKind = 0;
    c.travelledDistance = 0;
    // Replaces what ResetFlowFields may have written. In a compressible run with a material
    // density of 0, flags 3 leave 0 here, while flags 7 end with v.density.
    c.density = v.density;
    std::fill(std::begin(c.outflowFace), std::end(c.outflowFace), uint8_t(0));
    c.openingFlag = 0;
    c.bodyAcceleration = {};
    for (auto& h : c.history) h[0] = h[1] = 0;
    c.temperature = c.temperatureOld = v.initialTemperature;
    c.velocity = {};
    c.previousVelocity = {};
    c.frictionVelocity = 0;
    c.energyRhs = 0;
    c.densityResidual = 0;
    c.momentumRhs = {};
    c.wallHeatTransfer = 0;
    c.poissonRhs = 0;
    c.effectiveViscosity = 0;
    c.eddyViscosity = 0;
    c.momentum = {};
    c.boundaryPressure = {};
    if (!v.compressible) {
        c.pressure = 0;
    } else if (v.materialDensity > 0) {
        // The pressure needs the temperature assigned above. A compressible cell whose material
        // density is not positive skips this branch and keeps its earlier pressure.
        c.density = v.materialDensity;
        c.pressure = v.density * v.gasConstant * c.temperature;
    }
    c.turbulentEnergy = 0.1;
    c.dissipationRate = 1.0;
    c.turbulentEnergyNew = 0.1;
    c.dissipationRateNew = 1.0;
}

void ResetNormals(FluidCell& c) {
    c.secondFluidCell = 0;
    c.periodicMismatch = 0;
    for (Vec3& n : c.surfaceNormal) n = {};
}

void ResetCells(Model& model, unsigned flags) {
    FlowGrid& grid = model.fluidGrid;
    if (!grid.allocated()) return;
    // Filled by position, so the order must follow the struct's fields; swapping two of the
    // doubles would still compile.
    const CellResetValues v{model.compressible,
                            UsesCylindricalMetric(model),
                            model.cylinderRadius,
                            model.cellSize,
                            EnvironmentDensity(model),
                            EnvironmentMaterialDensity(model),
                            model.boundarySettings.initialTemperature,
                            model.gasConstant};
    const bool clearFluidFraction = model.boundarySettings.fluidFractionReset != 0;
    GridView<FluidCell> cells = grid.view();
    for (int k = 0; k < cells.nz; ++k)
        for (int i = 0; i < cells.nx; ++i)
            for (int j = 0; j < cells.ny; ++j) {
                FluidCell& c = cells(i, j, k);
                if (flags & kResetGeometryFlags) ResetGeometryFlags(c);
                if (flags & kResetFlowFields) ResetFlowFields(v, clearFluidFraction, c);
                if (flags & kResetThermalState) ResetThermalState(v, c);
                if (flags & kResetNormalsAndMarkers) ResetNormals(c);
            }
    // ClearHits covers the same layers whose hitCount the cells just zeroed. The gradient grid is
    // allocated separately, hence its own check.
    if (flags & kResetFlowFields) {
        for (int m = 0; m < kLayers; ++m) grid.ClearHits(m);
        GridStorage<PressureGradient>& gradient = model.pressureGradientGrid;
        if (gradient.allocated()) std::fill(gradient.data(), gradient.data() + gradient.size(), Vec3{});
    }
}

// Releases what a new geometry replaces and consumes freshGeometry; without
// it, only arms it so that the next release does this.
void ReleaseForFreshGeometry(Model& model) {
    // Releases alternate while nothing else sets the flag: the first call arms it and keeps
    // regions and mesh, the second drops them and disarms, the third arms again.
    if (!model.freshGeometry) {
        model.freshGeometry = true;
        return;
    }
    // Region 1, the Environment, keeps its record, in line with the regionCount of 1 set below.
    for (int r = 2; r < kMaxRegions; ++r) model.regions[size_t(r)].reset();
    model.mesh.reset();
    model.surfaceCheck = {};
    BoundarySettings& b = model.boundarySettings;
    b.inflowRate = 0;
    b.patchVelocity = {};
    b.acceleration = {};
    b.initialVelocity = {};
    b.forcingFrequency = {};
    b.cylinderRadius = 0;
    b.initialTemperature = 300.0;
    b.inflowTemperature = 300.0;
    b.cylindricalize = 0;
    b.flowRateMode = 0;
    b.vectorMode = 0;
    model.regionCount = 1;
    model.panel.currentRegion = 0;
    model.twoFluid = false;
    model.hasRotation = false;
    model.freshGeometry = false;
}

// The material table is not touched, and neither are the fluid and solid
// counts: resetting those alone would turn an added fluid into a solid.
void RestoreRunDefaults(Model& model) {
    model.geometryReady = false;
    model.panel.fieldGridReady = false;
    model.panel.regionsCreated = false;
    // Takes the increment now in force as the base; timeIncrement itself is not reset.
    model.baseTimeIncrement = model.timeIncrement;
    model.artificialFriction = 1.0;
    model.primaryFluid = 2;
    model.secondFluid = 1;
    model.stepCount = 0;
    model.time = 0;
    model.iterationNumber = 30;
    model.surfaceTension = 0.07275;
    model.arrowScale.fill(0.01);
    model.resultTab = 0;
    model.interfaceNodeCount = 0;
    model.saveInterval = 0.01;
    model.restartCount = 0;
    model.surfaceTensionOn = 0;
    // ResetCells has already run in this call, so this makes the next kResetFlowFields pass clear
    // fluidFraction.
    model.boundarySettings.fluidFractionReset = 1;
    model.lastPressureMax = 0;
    model.timeSinceSave = 0;
    model.showInterfaces = true;
    model.movingGeometry = false;
    model.hasVelocity = false;
    model.hasTemperature = false;
    model.hasPressure = true;
    model.secondFluidSurfacesApplied = false;
    model.hasMhd = false;
    model.hasForce = false;
    model.hasElectronics = false;
    // After a release that only armed freshGeometry the selection is still in place, and its force
    // is cleared here if the record exists.
    if (RegionRecord* selected = Region(model, model.panel.currentRegion))
        selected->force = {};
    model.running = false;
    model.resultsLoaded = false;
    model.projectFileExists = false;
    model.replayPaused = true;
    model.geometryPresent = false;
    model.framesFromFile = false;
    model.frames.clear();
    model.currentFrame = 0;
}

}  // namespace

void ResetModel(Model& model, unsigned flags) {
    // Must precede ReleaseGrids, which takes the cells away. With kResetRelease alone the pass
    // visits the cells and changes none.
    ResetCells(model, flags);
    // The markers go with or without a grid.
    if (flags & kResetNormalsAndMarkers) ReleaseInterfaceNodes(model);
    if (flags & kResetRelease) {
        ReleaseGrids(model);
        ReleaseForFreshGeometry(model);
        RestoreRunDefaults(model);
    }
}

// Independent of freshGeometry, which it neither reads nor sets: mesh and grids go on each call.
// Of the regions only the count is reset here, not the records.
void ResetForMeshImport(Model& model) {
    model.sigmaK = 1.0;
    model.sigmaEpsilon = 1.3;
    model.resultsLoaded = false;
    model.movingGeometry = false;
    model.hasPressure = true;
    model.plasma = false;
    model.hasMhd = false;
    model.hasForce = false;
    model.hasElectronics = false;
    // baseTimeIncrement does not follow here; RestoreRunDefaults copies timeIncrement into it at a
    // release.
    model.timeIncrement = 0.0001;
    model.turbulenceModel = 0;
    model.stepsToInput = 1000;
    ReleaseGrids(model);
    model.adaptCounter = 0;
    model.diffusionSolver = 0;
    model.pressureContour = false;
    model.temperatureContour = false;
    model.vorticityContour = false;
    model.densityContour = false;
    model.streamlinesShown = false;
    model.streamlinesOnSection = false;
    model.automaticMesh = false;
    model.automaticMeshNumber = 64;
    model.newResultFile = false;
    model.largeDeformation = false;
    model.compressible = false;
    model.solveVelocity = false;
    model.solveTemperature = true;
    model.geometryReady = false;
    model.boundarySet = false;
    model.regionCount = 1;
    model.twoFluid = false;
    model.hasRotation = false;
    model.hasVelocity = false;
    model.hasTemperature = false;
    model.thermalRadiation = false;
    model.mesh.reset();
    model.surfaceCheck = {};
}

}  // namespace norvanta
