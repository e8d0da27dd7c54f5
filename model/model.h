#pragma once
// The one object that holds the whole simulation state. Numerics are free
// functions that take it by reference.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/colour.h"
#include "model/field_grid.h"
#include "model/flow_grid.h"
#include "model/interface_node.h"
#include "model/iso_surface.h"
#include "model/mesh.h"
#include "model/records.h"
#include "model/result_frame.h"
#include "model/selection_groups.h"
#include "model/surface_check.h"
#include "model/vec.h"

namespace norvanta {

enum class AnalysisKind : int32_t { Fluid = 0, FiniteElement = 1 };

enum class DisplayQuantity : int32_t {
    None = 0,
    Pressure = 1,
    Temperature = 2,
    HeatFlow = 3,
    Vorticity = 4,
    Density = 5,
    Voltage = 6,
    ElectricField = 7,
    Displacement = 8,
    VonMisesStress = 9,
};

// The scalar finite-element problem the boundary set-up prepared. The solve
// follows it, not the display quantity, which the user may change meanwhile.
enum class ScalarProblem : int32_t { None = 0, Thermal = 1, Electric = 2 };

// Index limits of one axis derived from its cell count N.
struct AxisBounds {
    int32_t last = 0;  // N - 1
    int32_t nMinus2 = 0, nMinus3 = 0, nMinus4 = 0, nMinus5 = 0;
    int32_t middle = 0;  // (N - 1) / 2
};

// What the importers and project readers set for the 3D view to read.
struct ViewState {
    std::array<std::array<float, 4>, 2> lightPositions{};
    float zoom = 0;
    bool geometryLoaded = false;
};

// State that the input panel shows but the model's resets write.
struct PanelState {
    int32_t currentRegion = -100;  // -100: none
    bool regionsCreated = false;
    bool fieldGridReady = false;
    bool solidSelected = false;  // the panel's fluid/solid choice
    int32_t displayChoice = 1;   // the panel's display radio button; it starts on "Pressure  "
};

// What the incompressible steps did, summed over a run for the benchmarks'
// time split: the sweeps of the pressure and implicit diffusion solves and
// the seconds of the predictor's right-hand sides and diffusion. Nothing
// in the program reads it.
struct StepWork {
    int64_t pressureSweeps = 0;
    int64_t diffusionSweeps = 0;
    double rhsSeconds = 0;
    double diffusionSeconds = 0;
};

struct Model {
    Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Run state
    bool running{};
    bool resultsLoaded{};
    bool replayPaused{};
    bool projectFileExists{};
    bool framesFromFile{};
    bool geometryPresent{};
    bool freshGeometry{};
    bool geometryReady{};
    bool boundarySet{};
    bool meshSet{};
    bool newResultFile{};
    int32_t stepCount{};
    double time{};
    double timeIncrement{};
    double baseTimeIncrement{};
    double inverseTimeIncrement{};
    double timeSinceSave{};
    double saveInterval{};
    int32_t restartCount{};
    int32_t adaptCounter{};
    double lastPressureMax{};
    int32_t replayFrameCount{};
    int64_t endTagPos{};
    // Why the run last stopped by itself, for the status bar; empty otherwise.
    std::string runStopReason;
    int32_t failedAdvanceCalls{};  // calls in a row that made no step
    AnalysisKind analysisKind{};

    // Solver options
    bool solveVelocity{};
    bool solveTemperature{};
    bool largeEddySimulation{};
    bool largeDeformation{};
    bool compressible{};
    int32_t turbulenceModel{};  // 0 none, 1 k-epsilon
    int32_t diffusionSolver{};  // 0 implicit, 1 explicit
    int32_t productionTerm{};   // 0 P = mu_t S S, 1 Kato-Launder
    int32_t iterationNumber{};
    int32_t stepsToInput{};
    double artificialFriction{};
    bool autoAdjust{};
    bool twoFluid{};
    int32_t primaryFluid{};
    int32_t secondFluid{};
    int32_t surfaceTensionOn{};
    double surfaceTension{};
    bool cylindrical{};
    double cylinderRadius{};
    bool plasma{};
    bool thermalRadiation{};
    bool movingGeometry{};
    bool showInterfaces{};
    bool hasRotation{};
    bool hasVelocity{};
    bool hasTemperature{};
    bool hasPressure{};
    bool hasMhd{};
    bool hasForce{};
    bool hasElectronics{};

    // Physical and turbulence constants
    double gasConstant{};
    double cv{};
    double cp{};
    double heatCapacityRatio{};
    double cMu{};
    double sqrtCMu{};
    double c1{};
    double c2{};
    double sigmaK{};
    double sigmaEpsilon{};
    double smagorinskyConstant{};
    double karmanConstant{};
    double wallLawB{};
    double yPlusMax{};
    double yPlusMin{};

    // Grid description
    std::array<int32_t, 3> meshNumber{};
    bool automaticMesh{};
    int32_t automaticMeshNumber{};
    std::array<int32_t, 3> cellCount{};  // N = mesh number + 7
    Vec3 cellSize{};
    Vec3 cellSize2{};
    Vec3 cellSize4{};
    Vec3 cellSize12{};
    double cellVolume{};
    Vec3 gridMin{};  // centre of cell (0, 0, 0)
    Vec3 gridMax{};
    Vec3 domainMin{};
    Vec3 domainMax{};
    Vec3 halfExtent{};
    Vec3 geometryExtent{};
    double kernelRadius{};
    std::array<int32_t, 3> sliceIndex{};
    std::array<AxisBounds, 3> sectionBounds{};
    double meshThickness{};
    bool threeDimensionalMesh{};
    bool gridAllocated{};
    bool fieldGridAllocated{};
    double inflowPatchArea{};
    // The velocity the last inflow or outflow face was given; a face in
    // neither mode keeps it.
    Vec3 currentPatchVelocity{};

    // Display settings
    DisplayQuantity displayQuantity{};
    ScalarProblem scalarProblem{};
    int32_t resultTab{};
    std::array<double, 5> arrowScale{};
    std::array<double, 4> isoLevel{};  // pressure, temperature, vorticity, density
    bool pressureContour{};
    bool temperatureContour{};
    bool vorticityContour{};
    bool densityContour{};
    bool streamlinesShown{};
    bool streamlinesOnSection{};
    int32_t streamlineInterval{};
    std::array<bool, 3> sectionArrows{};
    std::array<ColorRef, 4> colourRefs{};  // background, X, Y, Z section arrows
    std::array<Rgb, 4> colours{};

    // Display ranges
    double pressureMin{}, pressureMax{}, pressureRange{};
    double physicalPressureMin{}, physicalPressureMax{}, physicalPressureRange{};
    double temperatureMin{}, temperatureMax{}, temperatureRange{};
    double heatFluxMin{}, heatFluxMax{}, heatFluxRange{};
    double vorticityMin{}, vorticityMax{}, vorticityRange{};
    double densityMin{}, densityMax{}, densityRange{};
    double voltageMin{}, voltageMax{}, voltageRange{};
    double electricFieldMin{}, electricFieldMax{}, electricFieldRange{};
    double displacementMin{}, displacementMax{}, displacementRange{};
    double vonMisesMin{}, vonMisesMax{}, vonMisesRange{};
    // The fluid's force and moment on the current region's body surface.
    Vec3 force{};
    Vec3 moment{};

    // Tables
    std::array<MaterialRecord, kMaxMaterials> materials{};
    int32_t fluidMaterialCount = 13;
    int32_t solidMaterialCount = 13;
    // Records exist from the scene tree's first use or a project read on;
    // regionCount may name more regions than exist. Reach them via Region().
    std::array<std::unique_ptr<RegionRecord>, kMaxRegions> regions{};
    int32_t regionCount{};
    BoundarySettings boundarySettings{};
    Vec3 forcingAmplitude{};
    // The forcing of the current step, written by the laminar predictor and
    // read by the pressure wall condition; no reset clears it, as it outlives
    // runs within the process.
    Vec3 forcingAcceleration{};

    std::unique_ptr<FemMesh> mesh;  // the imported geometry or mesh
    // The defects of the last imported STL body; not stored in project files.
    SurfaceCheck surfaceCheck{};

    // Grids, each knowing its own counts
    FlowGrid fluidGrid;
    GridStorage<PressureGradient> pressureGradientGrid;
    GridStorage<FieldCell> fieldGrid;
    StepWork stepWork;
    // Display surfaces, made with the flow grid.
    IsoSurface contourSurface;
    IsoSurface bodySurface;
    IsoSurface interfaceSurface;

    // Stored frames in file order; currentFrame indexes the one replayed.
    std::vector<ResultFrame> frames;
    size_t currentFrame{};
    // Layout of the frames of the project file: fixed when the file is made.
    bool projectFieldData{};
    int32_t projectSpeciesCount{};

    // 40 MB: on the heap, so that a Model may live on the stack.
    std::unique_ptr<SelectionGroups> selectionGroups = std::make_unique<SelectionGroups>();

    // Two-fluid values
    InterfaceNodeList interfaceNodes;
    InterfaceNodeList::iterator interfaceCursor{};  // the marker being processed
    double referenceDensity{};
    int32_t interfaceNodeCount{};  // markers in the list
    int32_t denserLayer{};
    int32_t lighterLayer{};
    int32_t denserMaterial{};
    int32_t lighterMaterial{};
    int32_t secondFluidCellCount{};
    int32_t targetSecondFluidCellCount{};
    double depositRadius{};  // the second smoothing radius
    bool secondFluidSurfacesApplied{};
    double meanFluidTemperature{};

    // Export, species and paths
    int32_t exportNodes{};  // 0 all nodes, 1 nodes on section
    std::array<bool, 5> exportContents{};  // velocity, pressure, temperature, density, elements
    int32_t speciesCount{};
    int32_t reactionCount{};
    int32_t electronSpecies{};
    std::string importPath;
    std::string projectPath;
    std::string csvPath;

    PanelState panel{};
    ViewState view{};
};

// The region record r, or null when r is outside 0..regionCount-1 or the
// record has not been created.
RegionRecord* Region(Model& model, int r);
const RegionRecord* Region(const Model& model, int r);

// The record the scene tree's first use creates for region r: "Enclosure",
// "Environment" or "Item" r-1.
RegionRecord DefaultRegionRecord(const Model& model, int r);

// Releases every interface marker.
void ReleaseInterfaceNodes(Model& model);

// The first solid row of the material table: rows 2..F+1 are fluids.
int FirstSolidRow(const Model& model);

// The material row, or null outside 0..99.
const MaterialRecord* MaterialRow(const Model& model, int row);

// Writes the default rows 0..27, solids placed after fluidMaterialCount fluids.
void FillDefaultMaterials(Model& model);

}  // namespace norvanta
