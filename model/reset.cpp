#include "model/reset.h"

namespace norvanta {
namespace {

// Releases what a new geometry replaces and consumes freshGeometry; without
// it, only arms it so that the next release does this.
void ReleaseForFreshGeometry(Model& model) {
    if (!model.freshGeometry) {
        model.freshGeometry = true;
        return;
    }
    for (int r = 2; r < kMaxRegions; ++r) model.regions[size_t(r)].reset();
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
    if (RegionRecord* selected = Region(model, model.panel.currentRegion))
        selected->force = {};
    model.running = false;
    model.resultsLoaded = false;
    model.projectFileExists = false;
    model.replayPaused = true;
    model.geometryPresent = false;
    model.framesFromFile = false;
}

}  // namespace

void ResetModel(Model& model, unsigned flags) {
    if (flags & kResetRelease) {
        ReleaseForFreshGeometry(model);
        RestoreRunDefaults(model);
    }
}

}  // namespace norvanta
