// The scene function: which later subsystems a frame calls and when, the
// finite-element solves and their step count, the pickable faces with their
// names, the processing of a stored pick and the voltage taken from faces.
#include <GL/glu.h>

#include "files/shared_faces.h"
#include "tests/support/fem_models.h"
#include "tests/view/view_fixture.h"

namespace norvanta::test {
namespace {

using Calls = std::vector<std::string>;

// Fixture that watches a frame through the view's hooks. Record() swaps each hook for one that
// appends its name to calls, FrameCalls() draws one frame and hands back that log, the Load
// methods give the model a small mesh, and StorePick() leaves a pick for the next frame to
// process.
class DrawSceneTest : public ViewTest {
protected:
    // Every hook records its name; the advance also sets the step count.
    void Record() {
        // The hooks are set in the view itself and capture this, so they read failing, advanced
        // and stepAfterAdvance when they run. A test can change those after Record() without
        // recording again.
        SceneCalls& c = view_->calls;
        // Two lambdas deep: the outer one takes the name, the inner one is the hook. The name is
        // kept as a bare pointer, so pass string literals, which outlive the hook.
        auto rec = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        // The step count is written before the hook returns, so the rest of the same frame already
        // works with the new count.
        c.advanceFrame = [this] {
            calls.push_back("advance");
            if (stepAfterAdvance >= 0) model().stepCount = stepAfterAdvance;
            return advanced;
        };
        c.computePressureRange = rec("pressureRange");
        c.computeSurfaceStress = rec("surfaceStress");
        c.buildPressureSurfaceAndForce = rec("pressureSurface");
        c.computeTemperatureRange = rec("temperatureRange");
        c.buildTemperatureSurface = rec("temperatureSurface");
        c.computeVorticityField = rec("vorticityField");
        c.buildVorticitySurface = rec("vorticitySurface");
        c.computeDensityRange = rec("densityRange");
        c.buildDensitySurface = rec("densitySurface");
        c.drawFluidResults = rec("fluidResults");
        c.computeVoltageRange = rec("voltageRange");
        c.computeElectricFieldRange = rec("electricFieldRange");
        c.computeHeatFluxRange = rec("heatFluxRange");
        c.computeDisplacementRange = rec("displacementRange");
        c.computeVonMisesRange = rec("vonMisesRange");
        c.drawFemScalarMap = rec("scalarMap");
        c.drawFemElectricArrows = rec("electricArrows");
        c.drawFemHeatFlowArrows = rec("heatFlowArrows");
        c.drawFemDisplacement = rec("displacement");
        c.drawLegend = rec("legend");
        // The comparison is by content, as failing is a std::string. An empty failing matches no
        // solve, so they then succeed. The name is logged before the result is chosen, so a failed
        // solve appears in the log too.
        auto solve = [this](const char* name) {
            return [this, name] {
                calls.push_back(name);
                return failing == name ? Refused(Status::Fail(std::string(name) + " failed")) : Done();
            };
        };
        c.solveFemPotential2D = solve("solve2D");
        c.solveFemPotential3D = solve("solve3D");
        c.solveStress = solve("solveStress");
        // Logs the face's ordinal and new state as one entry, "group 2 1" for face 2 in state 1,
        // which tests look up with Has().
        c.updateSelectionGroup = [this](uint32_t ordinal, uint32_t state, bool) {
            calls.push_back("group " + std::to_string(ordinal) + " " + std::to_string(state));
            return GroupChange::Done;
        };
    }
    // The log is cleared first, so anything a hook recorded between frames is dropped and the
    // result holds this frame's calls in order.
    Calls FrameCalls() {
        calls.clear();
        view_->OnDraw();
        return calls;
    }
    // An engineering model's mesh of these nodes at rest, no elements yet.
    FemMesh& LoadNodes(std::vector<Vec3> nodes, const Vec3& halfExtent) {
        Model& m = model();
        // The old mesh is destroyed here, so a FemMesh or element reference kept from an earlier
        // Load call must not be used afterwards.
        m.mesh = std::make_unique<FemMesh>();
        m.analysisKind = AnalysisKind::FiniteElement;
        m.halfExtent = halfExtent;
        m.geometryPresent = true;
        m.view.geometryLoaded = true;
        FemMesh& mesh = *m.mesh;
        mesh.nodeCoordinates = std::move(nodes);
        // Nodes and coordinates share one index, so the node list is sized from the coordinates
        // after they have been moved in.
        mesh.nodes.assign(mesh.nodeCoordinates.size(), FemNode{});
        mesh.nodeCount = int32_t(mesh.nodes.size());
        return mesh;
    }
    // One tetrahedron whose four faces are all exposed.
    FemMesh& LoadTetrahedron() {
        FemMesh& mesh = LoadNodes({{-0.1, -0.1, -0.1}, {0.1, -0.1, -0.1}, {0, 0.1, -0.1}, {0, 0, 0.1}}, {0.3, 0.4, 0});
        MeshElement& t = AppendTetrahedron(mesh, 0, 1, 2, 3);
        // The element carries its corner positions besides its node indices; both have to describe
        // the same four points.
        for (size_t v = 0; v < 4; ++v) t.vertices[v] = mesh.nodeCoordinates[v];
        t.isTetrahedron = 1;
        SetTetrahedronFaces(t);
        mesh.tetraCount = 1;
        return mesh;
    }
    // Fills regions 0 to count - 1. With count 3, region 3 is already out of range, which the
    // region tests rely on.
    void AddRegions(int count) {
        Model& m = model();
        m.regionCount = count;
        for (int r = 0; r < count; ++r) m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
    }
    // Stores a pick without processing it; the next frame does that. The ordinal goes in slot 2,
    // where pickRecord()[2] reads it back. It is the facet index, or for tetrahedra 4 * element +
    // face.
    void StorePick(uint32_t ordinal) {
        const uint32_t names[CPickOpenGLView::kPickNames] = {2, CPickOpenGLView::kFaceCategoryName, ordinal};
        view_->DrawScene(CPickOpenGLView::kStorePick, names);
    }

    Calls calls;
    std::string failing;  // the solve that fails
    // What the recorded advance hook returns.
    bool advanced = false;
    // A negative value makes the advance hook leave the model's step count alone.
    int stepAfterAdvance = -1;
};

// Matches a whole entry, not a part, so "group 2 1" is not found in "group 2 10".
bool Has(const Calls& calls, const std::string& name) {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

// The model's state and the advance hook's answers for one frame, with results telling whether the
// fluid results must be drawn.
struct ResultsRow {
    const char* name;
    bool running, resultsLoaded, advanced;
    double time;
    int stepAfter;
    bool results;
};

TEST_F(DrawSceneTest, FluidResultsAreDrawnOnceTheStepCountExceedsOne) {
    // A frame that advanced needs a step count above 1: step 2 draws, step 1 does not. A frame
    // that did not advance draws nothing while running, even at step 5; when paused it needs a
    // time above 0 or loaded results, and loaded results draw even at step 0.
    const ResultsRow rows[] = {
        {"running step 2", true, false, true, 0.1, 2, true},
        {"first step", true, false, true, 0.1, 1, false},
        {"running, no advance", true, false, false, 0.1, 5, false},
        {"paused with time", false, false, false, 0.5, 3, true},
        {"paused at time 0", false, false, false, 0, 3, false},
        {"replay frame", false, false, true, 0, 3, true},
        {"paused replay", false, true, false, 0, 0, true},
    };
    AddCube(LoadFluid({0.3, 0.4, 0}), {0, 0, 0}, 0.1, 0);
    Record();
    for (const ResultsRow& row : rows) {
        Model& m = model();
        m.running = row.running;
        m.resultsLoaded = row.resultsLoaded;
        m.time = row.time;
        advanced = row.advanced;
        // The row's step count reaches the model through the advance hook, in the middle of the
        // frame. Until then the frame sees the count left by the row before.
        stepAfterAdvance = row.stepAfter;
        const Calls c = FrameCalls();
        // An assertion rather than an expectation, because front() on an empty log is undefined.
        ASSERT_FALSE(c.empty()) << row.name;
        EXPECT_EQ(c.front(), "advance") << row.name;
        // Counting instead of searching also catches results drawn twice in one frame.
        EXPECT_EQ(std::count(c.begin(), c.end(), "fluidResults"), row.results ? 1 : 0) << row.name;
    }
}

TEST_F(DrawSceneTest, RangesAndSurfacesFollowTheQuantityAndTheContours) {
    AddCube(LoadFluid({0.3, 0.4, 0}), {0, 0, 0}, 0.1, 0);
    Record();
    Model& m = model();
    m.stepCount = 3;
    m.time = 0.5;
    // Keeps the count at 3 through the advance, so both frames below have results to compute.
    stepAfterAdvance = 3;
    m.displayQuantity = DisplayQuantity::Pressure;
    // A contour asks for its range without its surface: densityRange is expected next to the
    // pressure calls, densitySurface is not. Comparing the whole log checks the order as well as
    // what is absent.
    m.densityContour = true;
    EXPECT_EQ(FrameCalls(), (Calls{"advance", "pressureRange", "surfaceStress", "pressureSurface", "densityRange",
                                   "fluidResults", "legend"}));
    m.displayQuantity = DisplayQuantity::Vorticity;
    m.densityContour = false;
    m.temperatureContour = true;
    EXPECT_EQ(FrameCalls(), (Calls{"advance", "temperatureRange", "vorticityField", "vorticitySurface",
                                   "fluidResults", "legend"}));
    // Before any step, with no run and no stored results, nothing is computed.
    m.stepCount = 0;
    // The hook's value has to go to 0 together with the model's, or the advance would put the
    // count back to 3 before the ranges are considered.
    stepAfterAdvance = 0;
    m.time = 0;
    EXPECT_EQ(FrameCalls(), (Calls{"advance"}));
}

TEST_F(DrawSceneTest, FiniteElementResultsByQuantityAndControl) {
    // The chosen quantity, the controls that are on, the exact log expected and the panel choice
    // afterwards, where -1 means the frame left it alone.
    struct Row {
        DisplayQuantity quantity;
        bool electronics, temperature, force;
        Calls calls;
        int displayChoice;
    };
    // No row expects "advance", which a finite-element frame does not call. A quantity whose
    // control is off gives the legend alone, as Voltage does without electronics. Heat flow also
    // needs the temperature range, after its own.
    const Row rows[] = {
        {DisplayQuantity::Voltage, true, false, false, {"voltageRange", "electricFieldRange", "scalarMap", "legend"}, -1},
        {DisplayQuantity::ElectricField, true, false, false, {"voltageRange", "electricFieldRange", "electricArrows", "legend"}, -1},
        {DisplayQuantity::Voltage, false, true, true, {"legend"}, -1},
        {DisplayQuantity::Temperature, false, true, false, {"temperatureRange", "scalarMap", "legend"}, 4},
        {DisplayQuantity::HeatFlow, false, true, false, {"heatFluxRange", "temperatureRange", "heatFlowArrows", "legend"}, 5},
        {DisplayQuantity::Displacement, false, false, true, {"displacementRange", "displacement", "legend"}, -1},
        {DisplayQuantity::VonMisesStress, false, false, true, {"vonMisesRange", "scalarMap", "legend"}, -1},
    };
    LoadTetrahedron();
    Record();
    for (const Row& row : rows) {
        Model& m = model();
        m.stepCount = 1;
        m.displayQuantity = row.quantity;
        m.hasElectronics = row.electronics;
        m.hasTemperature = row.temperature;
        m.hasForce = row.force;
        // Reset for each row, so that a choice set by the temperature row cannot pass for one set
        // by a later row.
        m.panel.displayChoice = -1;
        EXPECT_EQ(FrameCalls(), row.calls) << int(row.quantity);
        EXPECT_EQ(m.panel.displayChoice, row.displayChoice) << int(row.quantity);
    }
}

// Keeps the solve calls in their order. rfind with position 0 can match at the start alone, which
// makes it a prefix test; no other recorded hook name starts with "solve".
Calls Solves(const Calls& calls) {
    Calls solves;
    for (const std::string& c : calls)
        if (c.rfind("solve", 0) == 0) solves.push_back(c);
    return solves;
}

TEST_F(DrawSceneTest, SolvesRunAfterTheDrawingAndRaiseTheStepCountOnce) {
    struct Row {
        const char* name;
        bool triangles, electronics, temperature, force;
        Calls solves;
    };
    // With temperature and force both on, two solves run in one frame, the scalar one first, yet
    // the step count still goes from 0 to 1 and not to 2.
    const Row rows[] = {
        {"temperature", false, false, true, false, {"solve3D"}},
        {"force", false, false, false, true, {"solveStress"}},
        {"temperature and force", false, false, true, true, {"solve3D", "solveStress"}},
        {"triangles", true, true, false, false, {"solve2D"}},
    };
    Record();
    for (const Row& row : rows) {
        Model& m = model();
        LoadTetrahedron();
        if (row.triangles) {
            // Without its tetrahedra the mesh has a single triangle left, which leads to the 2D
            // solve instead of the 3D one.
            m.mesh->tetrahedra.clear();
            AppendTriangle(*m.mesh, {0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}, 0);
        }
        m.hasElectronics = row.electronics;
        m.hasTemperature = row.temperature;
        m.hasForce = row.force;
        // The quantity is matched to a control that is on, since each of these three draws the
        // scalar map once there are results. Otherwise its absence from the first frame would
        // prove nothing.
        m.displayQuantity = row.force ? DisplayQuantity::VonMisesStress : row.electronics ? DisplayQuantity::Voltage
                                                                                          : DisplayQuantity::Temperature;
        // The previous row left the count at 1, and a tetrahedron mesh is solved at count 0 only,
        // so each row has to start again from 0.
        m.stepCount = 0;
        m.running = true;
        // The first frame solves after its drawing, so it draws no results.
        const Calls first = FrameCalls();
        EXPECT_EQ(Solves(first), row.solves) << row.name;
        EXPECT_FALSE(Has(first, "scalarMap")) << row.name;
        EXPECT_EQ(m.stepCount, 1) << row.name;
        // The next frames draw them; only a triangle mesh goes on solving.
        for (int frame = 0; frame < 2; ++frame) {
            const Calls next = FrameCalls();
            EXPECT_TRUE(Has(next, "scalarMap")) << row.name;
            EXPECT_EQ(Solves(next), row.triangles ? row.solves : Calls{}) << row.name;
            EXPECT_EQ(m.stepCount, 1) << row.name;
        }
    }
    // Without a run nothing is solved; without the solves nothing is counted.
    model().running = false;
    // The last row left a triangle mesh, the kind that solves on each running frame, so the
    // cleared running flag is what stops it here.
    EXPECT_TRUE(Solves(FrameCalls()).empty());
    Model& m = model();
    m.running = true;
    m.stepCount = 0;
    LoadTetrahedron();
    // Drops the recording hooks for empty ones. The model is running at step 0 with a mesh ready
    // to solve, but no solve is there to run, so the count must stay 0.
    view_->calls = SceneCalls{};
    FrameCalls();
    EXPECT_EQ(m.stepCount, 0);
}

TEST_F(DrawSceneTest, AFailedSolveStopsTheRunWithOneMessage) {
    for (const char* failing : {"solve3D", "solveStress"}) {
        Record();
        // The loop variable hides the member of the same name, hence this->.
        this->failing = failing;
        // Emptied for each pass, so the comparison at the end sees this pass's messages alone.
        host_.solveFailures.clear();
        Model& m = model();
        LoadTetrahedron();
        m.hasTemperature = true;
        m.hasForce = true;
        m.displayQuantity = DisplayQuantity::VonMisesStress;
        m.stepCount = 0;
        m.running = true;
        const Calls first = FrameCalls();
        // The failing solve ends the frame. When solve3D fails, solveStress is not tried although
        // force is on; when solveStress fails, solve3D has already succeeded, and still no step is
        // counted.
        EXPECT_EQ(first.back(), failing);
        EXPECT_FALSE(m.running) << failing;
        EXPECT_EQ(m.stepCount, 0) << failing;
        for (int frame = 0; frame < 2; ++frame) {
            const Calls next = FrameCalls();
            EXPECT_TRUE(Solves(next).empty()) << failing;
            EXPECT_FALSE(Has(next, "scalarMap")) << failing;
        }
        // One message after three frames: the two later frames neither solve again nor report
        // again.
        EXPECT_EQ(host_.solveFailures, std::vector<std::string>{std::string(failing) + " failed"});
    }
}

TEST_F(DrawSceneTest, PickableFacesShowOnlyBeforeTheFirstStepOfAModelThatIsNotAReplay) {
    AddCube(LoadFluid({0.3, 0.4, 0}), {0, 0, 0}, 0.1, 5);
    // A square of 180 by 180 pixels that lies inside the cube's picture, so all 32400 pixels are
    // yellow when the faces show and all are black when they do not.
    const QRect body(kWidth / 2 - 90, kHeight / 2 - 90, 180, 180);
    Model& m = model();
    EXPECT_EQ(FindColour(Frame(), qRgb(255, 255, 0), 0, body).count, body.width() * body.height());
    m.stepCount = 1;
    EXPECT_EQ(CountNot(Frame(), 0, body), 0);
    m.stepCount = 0;
    m.resultsLoaded = true;
    EXPECT_EQ(CountNot(Frame(), 0, body), 0);
    // Put back so that the missing geometry is the one reason left for the faces to be hidden.
    m.resultsLoaded = false;
    m.geometryPresent = false;
    EXPECT_EQ(CountNot(Frame(), 0, body), 0);
}

TEST_F(DrawSceneTest, SelectionRenderNamesTheFacesThatFaceTheCamera) {
    AddCube(LoadFluid({0.3, 0.4, 0}), {0, 0, 0}, 0.1, 0);
    Frame();
    // Leaves a pick pending, to see below what the selection render does with it.
    StorePick(7);
    view_->makeCurrent();
    GLuint buffer[64] = {};
    // OpenGL wants the selection buffer set before selection mode is entered, and glInitNames has
    // an effect only inside that mode.
    glSelectBuffer(64, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    GLint viewport[4] = {0, 0, kWidth, kHeight};
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The pick matrix must come before the projection, as it enlarges the 2 by 2 pixel region to
    // the whole clip volume. The point is 20 right of and 30 above the centre, y counting upwards,
    // which keeps it off both diagonals of the side. On the shared diagonal both triangles would
    // be hit.
    gluPickMatrix(kWidth / 2 + 20, kHeight / 2 + 30, 2, 2, viewport);
    glMultMatrixf(view_->projectionMatrix().data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view_->modelViewMatrix().data());
    view_->DrawScene(CPickOpenGLView::kSelectionRender, nullptr);
    // Leaving selection mode returns the number of hit records, or -1 if the buffer was too small.
    const GLint hits = glRenderMode(GL_RENDER);
    view_->doneCurrent();
    // One hit: the face of the near side (z = 0.1, turned to the fluid
    // around the body) under that pixel, under the category name; the far
    // side is not drawn.
    ASSERT_EQ(hits, 1);
    // A hit record holds the name count, the least and greatest depth, then the names from the
    // bottom of the stack. The category is therefore at index 3 and the face ordinal at 4.
    ASSERT_EQ(buffer[0], 2u);
    EXPECT_EQ(buffer[3], CPickOpenGLView::kFaceCategoryName);
    EXPECT_TRUE(buffer[4] == 0 || buffer[4] == 1) << buffer[4];
    EXPECT_EQ(view_->pickRecord()[2], CPickOpenGLView::kNoPick) << "the selection render consumed the pick";
}

// The selection mode, the face's type, state and normal before the pick, then the type and state
// after it and the number of selection groups it adds.
struct PickRow {
    const char* name;
    int mode;
    int32_t type;
    uint32_t state;
    Vec3 normal;
    int32_t typeAfter;
    uint32_t stateAfter;
    int newGroups;
};

TEST_F(DrawSceneTest, StoredPickTurnsTheFaceOnByTheSelectionMode) {
    // Repeated picks walk a cycle: in mode 0 the type goes 0, 1, 2 and back to 0. A group is added
    // by a pick on a face in state 0, not by later steps of the cycle. Periodic faces need a
    // normal along an axis: {0, -1, 0} is accepted, {0, 0.6, 0.8} leaves the type at 0. Type 100
    // is not changed by a pick.
    const PickRow rows[] = {
        {"surface: inflow", 0, 0, 0, {0, 0, 1}, 1, 1, 1},
        {"surface: inflow to outflow", 0, 1, 1, {0, 0, 1}, 2, 2, 0},
        {"surface: outflow to none", 0, 2, 2, {0, 0, 1}, 0, 0, 0},
        {"curved: inflow", 2, 0, 0, {0, 0, 1}, 1, 1, 1},
        {"volume: picked", 1, 0, 0, {0, 0, 1}, -1, 1, 1},
        {"volume: released", 1, -1, 1, {0, 0, 1}, 0, 0, 0},
        {"inertial: free outflow", 4, 0, 0, {0, 0, 1}, 3, 1, 1},
        {"inertial: to slip wall", 4, 3, 1, {0, 0, 1}, 4, 4, 0},
        {"inertial: to none", 4, 4, 4, {0, 0, 1}, 0, 0, 0},
        {"periodic on an axis", 5, 0, 0, {0, -1, 0}, 5, 1, 1},
        {"periodic off the axes", 5, 0, 0, {0, 0.6, 0.8}, 0, 0, 1},
        {"periodic to none", 5, 5, 1, {1, 0, 0}, 0, 0, 0},
        {"mode 3 only selects", 3, 0, 0, {0, 0, 1}, 0, 1, 1},
        {"applied face stays", 0, 100, 1, {0, 0, 1}, 100, 1, 0},
    };
    FemMesh& mesh = LoadFluid({0.3, 0.4, 0});
    AddCube(mesh, {0, 0, 0}, 0.1, 0);
    Record();
    Frame();
    for (const PickRow& row : rows) {
        Model& m = model();
        m.selectionGroups->groupCount = 10;
        host_.mode = row.mode;
        // Face states live in the view and outlast a frame, so the previous row's result has to be
        // wiped.
        view_->ClearFaceStates();
        m.mesh->facets[2].normal = row.normal;
        if (row.state) {  // reach the row's state through the picks that lead to it
            m.mesh->facets[2].surfaceType = 0;
            // Picks are repeated in the row's own mode until the state fits. State 2 in mode 0
            // takes two picks, through inflow to outflow. The limit of four ends the test instead
            // of looping forever when a state cannot be reached.
            for (int picks = 0; view_->faceStates()[2] != row.state;) {
                ASSERT_LT(picks++, 4) << row.name << ": state not reached";
                StorePick(2);
                FrameCalls();
            }
            m.mesh->facets[2].surfaceType = row.type;
            // The picks leading here added groups of their own; back to 10, so that the pick under
            // test is counted alone.
            m.selectionGroups->groupCount = 10;
        }
        m.mesh->facets[2].surfaceType = row.type;
        StorePick(2);
        const Calls c = FrameCalls();
        EXPECT_EQ(m.mesh->facets[2].surfaceType, row.typeAfter) << row.name;
        EXPECT_EQ(view_->faceStates()[2], row.stateAfter) << row.name;
        EXPECT_EQ(m.selectionGroups->groupCount, 10 + row.newGroups) << row.name;
        // The group update is called even when the pick changes nothing: the face of type 100
        // still logs "group 2 1".
        EXPECT_TRUE(Has(c, "group 2 " + std::to_string(row.stateAfter))) << row.name;
        // The pick is processed by one frame only.
        EXPECT_FALSE(Has(FrameCalls(), "group 2 " + std::to_string(row.stateAfter))) << row.name;
    }
}

TEST_F(DrawSceneTest, PickedFaceTakesItsTypeColourOnScreen) {
    FemMesh& mesh = LoadFluid({0.3, 0.4, 0});
    AddCube(mesh, {0, 0, 0}, 0.1, 0);
    Frame();
    StorePick(0);
    StorePick(1);  // the last stored pick counts
    // One frame both processes the pick and draws the face with its new type, so no second frame
    // is needed to see the colour.
    const QImage image = Frame();
    // Face 1 of the near side became an inflow patch: flat 0.2 grey.
    EXPECT_GT(FindColour(image, qRgb(51, 51, 51), 1).count, 15000);
    EXPECT_EQ(mesh.facets[1].surfaceType, 1);
    EXPECT_EQ(mesh.facets[0].surfaceType, 0);
}

TEST_F(DrawSceneTest, NoHundredAndFirstSelectionGroup) {
    FemMesh& mesh = LoadFluid({0.3, 0.4, 0});
    AddCube(mesh, {0, 0, 0}, 0.1, 0);
    Record();
    Frame();
    // With the table full, a pick on an unselected face, which would need a new group, is refused
    // as a whole: type, state and count stay, and no group update is called.
    model().selectionGroups->groupCount = kMaxSelectionGroups;
    StorePick(2);
    const Calls c = FrameCalls();
    EXPECT_EQ(model().selectionGroups->groupCount, kMaxSelectionGroups);
    EXPECT_EQ(mesh.facets[2].surfaceType, 0);
    EXPECT_EQ(view_->faceStates()[2], 0u);
    EXPECT_FALSE(Has(c, "group 2 1"));
}

TEST_F(DrawSceneTest, TetrahedronFacePicksNeedAValidCurrentRegion) {
    FemMesh& mesh = LoadTetrahedron();
    AddRegions(3);
    Record();
    Frame();
    // Of three regions, 3 is past the end and region 0 is not accepted for picks either. The valid
    // region 2 comes last, so the face is still without a type for the refused ones.
    for (int current : {-100, 0, 3, 2}) {
        model().panel.currentRegion = current;
        // Tetrahedron faces are numbered 4 * element + face, so this is face 1 of element 0.
        StorePick(4 * 0 + 1);
        FrameCalls();
        EXPECT_EQ(mesh.tetrahedra[0].faceTypes[1], current == 2 ? 1 : 0) << current;
    }
}

TEST_F(DrawSceneTest, FacesOfAnElectronicsRegionFixTheirNodesAtTheFaceRegionsVoltage) {
    FemMesh& mesh = LoadTetrahedron();
    AddRegions(4);
    Model& m = model();
    m.regions[2]->voltage = 7.5;
    m.regions[3]->electronicsControl = 1;
    MeshElement& t = mesh.tetrahedra[0];
    t.ownerRegion = 3;
    // Face 0 alone meets all conditions: it has a type and names an existing region other than 0.
    // Face 1 names region 2 but has no type, and face 2 names region 9 of four.
    t.faceTypes = {1, 0, 2, 1};
    t.faceRegions = {2, 2, 9, 0};  // face 2 names no region, face 3 region 0
    m.scalarProblem = ScalarProblem::Electric;
    Frame();
    // Face 0 (nodes 0, 1, 2) takes region 2's voltage; node 3 is on no such face.
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(mesh.nodes[n].fixed, 1) << n;
        EXPECT_EQ(mesh.nodes[n].potential, 7.5) << n;
    }
    EXPECT_EQ(mesh.nodes[3].fixed, 0);
    // Face 1 has no type: its nodes (positions 2, 3, 1) are free-face nodes.
    EXPECT_EQ(t.freeFaceNodes(), (std::array<uint8_t, 4>{0, 1, 1, 1}));

    // An owner region that does not exist fixes nothing.
    for (FemNode& node : mesh.nodes) node = FemNode{};
    // Four regions exist, so 50 is out of range. The nodes were reset just before, as a frame does
    // not release nodes fixed by an earlier one.
    t.ownerRegion = 50;
    Frame();
    for (const FemNode& node : mesh.nodes) EXPECT_EQ(node.fixed, 0);
    t.ownerRegion = 3;
    // The owner exists again, but its electronics control is off, which is enough to leave the
    // nodes free.
    m.regions[3]->electronicsControl = 0;
    Frame();
    for (const FemNode& node : mesh.nodes) EXPECT_EQ(node.fixed, 0);
    // Nor does a thermal problem.
    m.regions[3]->electronicsControl = 1;
    m.scalarProblem = ScalarProblem::Thermal;
    Frame();
    for (const FemNode& node : mesh.nodes) EXPECT_EQ(node.fixed, 0);
}

// A slab one element thick: every tetrahedron reaches both electrodes, so a
// face's vertex slot can name the other electrode's region; its own face
// region cannot.
TEST_F(DrawSceneTest, VoltageCaptureOnASlabOneElementThick) {
    const int cells = 2;
    // Numbers nodes with i running fastest, then j, then k, and must agree with the loops below
    // that create them. With two cells, id(1, 2, 1) = (1 * 3 + 2) * 3 + 1 = 16.
    auto id = [&](int i, int j, int k) { return uint32_t((k * (cells + 1) + j) * (cells + 1) + i); };
    std::vector<Vec3> nodes;
    for (int k = 0; k <= 1; ++k)
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i) nodes.push_back({0.1 * i - 0.1, 0.1 * j - 0.1, 0.1 * k - 0.05});
    FemMesh& mesh = LoadNodes(std::move(nodes), {0.2, 0.2, 0.05});
    Model& m = model();
    // The six orders of the three axes. Each is a path along cell edges from the low corner to the
    // opposite one, and the four nodes on a path make one tetrahedron. The six together fill the
    // cell, giving 24 elements in all.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            for (const auto& order : orders) {
                // Order {0, 1, 2} in the first cell steps along x, y and z and visits nodes 0, 1,
                // 4 and 13.
                std::array<int, 3> at = {i, j, 0};
                std::array<uint32_t, 4> n;
                n[0] = id(at[0], at[1], at[2]);
                for (int step = 0; step < 3; ++step) {
                    ++at[size_t(order[step])];
                    n[size_t(step) + 1] = id(at[0], at[1], at[2]);
                }
                const auto& p = mesh.nodeCoordinates;
                // The sign of the triple product tells the orientation. Half of the axis orders
                // give a mirrored element, and swapping two corners turns it round.
                if (Dot(Minus(p[n[1]], p[n[0]]), Cross(Minus(p[n[2]], p[n[0]]), Minus(p[n[3]], p[n[0]]))) < 0)
                    std::swap(n[1], n[2]);
                // Corners reordered, orientation kept, so that each face on
                // the bottom is face 2, whose vertex slot 2 lies on the top.
                n = {n[1], n[0], n[3], n[2]};
                MeshElement& t = AppendTetrahedron(mesh, n[0], n[1], n[2], n[3]);
                for (size_t v = 0; v < 4; ++v) t.vertices[v] = p[n[v]];
                t.isTetrahedron = 1;
                t.ownerRegion = 2;
                SetTetrahedronFaces(t);
            }
    mesh.tetraCount = int32_t(mesh.tetrahedra.size());
    // Finding faces shared by two elements takes the complete list, so this comes after the loops.
    MarkSharedFaces(mesh.tetrahedra);
    AddRegions(4);
    for (int r : {2, 3}) m.regions[size_t(r)]->electronicsControl = 1;
    m.regions[2]->voltage = 0;
    m.regions[3]->voltage = 10;
    // The coordinates are computed in floating point, so the planes are matched within 1e-9
    // instead of exactly.
    fem_models::ApplyFaces(m, 2, [](const Vec3& p) { return p[2] < -0.05 + 1e-9; });
    fem_models::ApplyFaces(m, 3, [](const Vec3& p) { return p[2] > 0.05 - 1e-9; });
    m.scalarProblem = ScalarProblem::Electric;
    // Neither electrode has -1 volts, so a node that the frame fails to write shows up, even where
    // the expected voltage is 0.
    for (FemNode& node : mesh.nodes) node.potential = -1;
    Frame();
    for (size_t n = 0; n < mesh.nodes.size(); ++n) {
        // The slab has nodes on its two outer planes only, so all 18 belong to an electrode and
        // must be fixed.
        EXPECT_EQ(mesh.nodes[n].fixed, 1) << n;
        EXPECT_EQ(mesh.nodes[n].potential, mesh.nodeCoordinates[n][2] > 0 ? 10 : 0) << n;
    }
}

TEST_F(DrawSceneTest, AnyOtherModeOnlySetsTheClearColour) {
    AddCube(LoadFluid({0.3, 0.4, 0}), {0, 0, 0}, 0.1, 0);
    Record();
    // Half intensity comes out as 128 of 255 in the picture.
    model().colours[0] = {0, 0.5, 0};
    StorePick(2);
    view_->DrawScene(0, nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(view_->pickRecord()[2], 2u) << "the stored pick waits for a frame";
    const QImage image = Frame();
    // A pixel near the corner, away from the cube, shows the clear colour. The mask drops the
    // alpha byte from the comparison.
    EXPECT_EQ(image.pixel(kWidth - 3, 3) & 0xFFFFFF, qRgb(0, 128, 0) & 0xFFFFFF);
}

}  // namespace
}  // namespace norvanta::test
