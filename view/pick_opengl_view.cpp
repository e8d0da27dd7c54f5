/*
 * Runs one frame of the 3D view and carries face picks into the model. In a frame DrawScene lets
 * FrameWork advance the model, refresh display ranges, draw results and then solve; the pickable
 * faces follow. A pick uses the same entry: a selection render draws the faces under their
 * ordinals, the store mode keeps the names of the hit in pickRecord_, and the next pass over the
 * faces turns the ordinal at index 2 into a new type, state and group. faceStates_ is indexed by
 * that ordinal, so it must fit the current mesh before faces are handled.
 */
#include "view/pick_opengl_view.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "view/scene_lights.h"

namespace norvanta {
namespace {

// Positions in MeshElement.nodes of each tetrahedron face, in drawing order.
constexpr std::array<std::array<int, 3>, 4> kFaceDrawingOrder = {{
    {0, 1, 2}, {2, 3, 1}, {0, 1, 3}, {0, 2, 3}}};

constexpr GLfloat kLitGrey[4] = {0.7f, 0.8f, 0.7f, 1.0f};

// glColor decides the look while lighting is off and the ambient material once lighting is on, so
// a look carries both.
struct FaceLook {
    int32_t type;
    GLfloat colour[3];
    GLfloat ambient[4];
};

// Colour and ambient material of a pickable face by its type.
constexpr FaceLook kFaceLooks[] = {
    {-1, {0.5f, 1.0f, 0.2f}, {1, 0, 0, 1}},
    {0, {0.5f, 0.5f, 0.0f}, {0.5f, 1, 0.5f, 1}},
    {1, {0.2f, 0.2f, 0.2f}, {1, 0, 0, 1}},
    {2, {0, 0, 1}, {0.2f, 0.2f, 1, 0.2f}},
    {3, {0, 1, 0.5f}, {0.2f, 0.2f, 1, 0.2f}},
    {4, {1, 0, 0.5f}, {0.2f, 0.2f, 1, 0.2f}},
    {5, {1, 1, 0}, {0.2f, 0.2f, 1, 0.2f}},
    {100, {0.2f, 0.5f, 0.5f}, {0.2f, 0.2f, 1, 0.2f}},
    {101, {1, 0.5f, 0.5f}, {0.2f, 0.2f, 1, 0.2f}},
    {200, {0.2f, 0.5f, 1.0f}, {0.2f, 0.2f, 1, 0.2f}},  // applied load: tetrahedron faces only
};

// Runs a hook that is set, even in a frame that draws nothing. Hooks that draw go through Draw
// instead.
void Call(const std::function<void()>& call) {
    if (call) call();
}

// Sizes the ordinals shared by selection names, picks and face states: one per facet for a fluid
// model, four per tetrahedron for a finite-element one. With 30 tetrahedra they run from 0 to 119,
// face f of tetrahedron t being 4 * t + f. Shared faces keep their ordinals although they are not
// drawn.
size_t FaceOrdinals(const Model& model) {
    if (!model.mesh) return 0;
    if (model.analysisKind == AnalysisKind::Fluid) return model.mesh->facets.size();
    if (model.analysisKind == AnalysisKind::FiniteElement) return 4 * model.mesh->tetrahedra.size();
    return 0;
}

}  // namespace

// Draws the pickable faces in list order. Named, each face is a primitive of
// its own under its ordinal, as the selection render needs. Otherwise the
// faces of one look that follow each other go out together from arrays: the
// same triangles, normals and states in the same order give the same
// picture at a fraction of the calls.
class CPickOpenGLView::FaceDrawer {
public:
    // Unnamed drawing holds changed client array state from here until the destructor, so other
    // array drawing has to wait until the drawer is gone.
    FaceDrawer(CPickOpenGLView& view, const Model& model, bool named, bool tetrahedronFaces)
        : view_(view), model_(model), named_(named), tetrahedronFaces_(tetrahedronFaces) {
        if (named_) return;
        view_.faceVertices_.clear();
        view_.faceNormals_.clear();
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    // The last run has no following face to push it out, so it is drawn here, before the array
    // state is restored.
    ~FaceDrawer() {
        if (named_) return;
        DrawRun();
        glPopClientAttrib();
    }
    // A copy would pop the client attributes a second time.
    FaceDrawer(const FaceDrawer&) = delete;
    FaceDrawer& operator=(const FaceDrawer&) = delete;

    void Face(int32_t type, uint32_t state, uint32_t ordinal, const Vec3& normal,
              const std::array<const Vec3*, 3>& corners) {
        if (named_) {
            view_.SetFaceLook(model_, type, state, tetrahedronFaces_);
            // OpenGL allows no name change between glBegin and glEnd, so the name goes on the
            // stack before the face's own pair.
            glPushName(ordinal);
            glBegin(GL_TRIANGLES);
            glNormal3d(normal[0], normal[1], normal[2]);
            for (const Vec3* p : corners) glVertex3d((*p)[0], (*p)[1], (*p)[2]);
            glEnd();
            glPopName();
            return;
        }
        if (!started_ || type != type_ || state != state_) {
            // The collected triangles must go out before SetFaceLook, or they would be drawn in
            // the look of the next run.
            DrawRun();
            view_.SetFaceLook(model_, type, state, tetrahedronFaces_);
            started_ = true;
            type_ = type;
            state_ = state;
        }
        // The flat normal is repeated for each corner because the two arrays are read in step, one
        // normal per vertex.
        for (const Vec3* p : corners)
            for (size_t c = 0; c < 3; ++c) {
                view_.faceVertices_.push_back(float((*p)[c]));
                view_.faceNormals_.push_back(float(normal[c]));
            }
    }

private:
    void DrawRun() {
        if (view_.faceVertices_.empty()) return;
        // The pointers are set anew for each run, since the vectors may have moved while they
        // grew. Three floats make a vertex: two triangles give 18 floats and a count of 6.
        // Clearing afterwards keeps the capacity for the next run.
        glVertexPointer(3, GL_FLOAT, 0, view_.faceVertices_.data());
        glNormalPointer(GL_FLOAT, 0, view_.faceNormals_.data());
        view_.glDrawArrays(GL_TRIANGLES, 0, GLsizei(view_.faceVertices_.size() / 3));
        view_.faceVertices_.clear();
        view_.faceNormals_.clear();
    }

    CPickOpenGLView& view_;
    const Model& model_;
    const bool named_, tetrahedronFaces_;
    // Type 0 with state 0 is a real look, so the initial values alone could not tell that no look
    // has been set yet.
    bool started_ = false;
    int32_t type_ = 0;
    uint32_t state_ = 0;
};

CPickOpenGLView::CPickOpenGLView(ViewHost& host, QWidget* parent) : CTrackOpenGLView(host, parent) {
    // The record starts zeroed, and a 0 at index 2 would be the ordinal of the first face. The
    // large value keeps the first pass from processing a pick nobody made.
    pickRecord_[2] = 1215752192;
}

// The gate for hooks that only draw: skipped while the view is not shown, whereas the computing
// hooks still run through Call.
void CPickOpenGLView::Draw(const std::function<void()>& call) const {
    if (drawing_ && call) call();
}

// Resets the states and the selection index together, as both describe the same mesh. Without a
// model the states become empty.
void CPickOpenGLView::ClearFaceStates() {
    const Model* model = host_.model();
    faceStates_.assign(model ? FaceOrdinals(*model) : 0, 0);
    selectionIndex_.Reset();
}

void CPickOpenGLView::ApplyClearColour() {
    glClearColor(clearColour_[0], clearColour_[1], clearColour_[2], clearColour_[3]);
}

void CPickOpenGLView::DrawText(float x, float y, const char* text, float r, float g, float b, float a) {
    if (!text || !*text || fontListBase() == 0) return;
    // The raster position takes over the colour current at that moment, so the colour has to be
    // set first.
    glColor4f(r, g, b, a);
    glRasterPos2f(x, y);
    glPushAttrib(GL_LIST_BIT);
    // Each byte of the text is added to the list base to select its glyph: 'A', 65, calls list
    // base + 65. The attribute push keeps this base from leaking into other list calls.
    glListBase(fontListBase());
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

void CPickOpenGLView::DrawScene(uint32_t mode, const uint32_t* names) {
    Model* found = host_.model();
    if (!found) return;
    Model& model = *found;
    // One state per face of the mesh there is now; a new geometry starts unselected.
    if (model.freshGeometry || faceStates_.size() != FaceOrdinals(model)) ClearFaceStates();

    // A reference, so a background changed by a hook during FrameWork already reaches the clear
    // colour set at the end.
    const Rgb& background = model.colours[0];
    if (mode == kStorePick) {
        // The names of a hit are the 0 pushed by PickAt, the face category and the ordinal, for
        // instance 0, 6914, 57. That puts the ordinal at index 2, where the face passes look for
        // it.
        if (names) std::copy(names, names + kPickNames, pickRecord_.begin());
        return;
    }
    if (mode != kFrame && mode != kSelectionRender) {
        clearColour_ = {float(background.red), float(background.green), float(background.blue), 0};
        return;
    }
    if (mode == kFrame) FrameWork(model);
    DrawPickableFaces(model, mode == kSelectionRender);
    // Both kinds of pass consume the stored pick, so one click changes a face once and not again
    // in each later frame.
    pickRecord_[2] = kNoPick;
    clearColour_ = {float(background.red), float(background.green), float(background.blue), 0};
}

void CPickOpenGLView::FrameWork(Model& model) {
    if (model.analysisKind == AnalysisKind::Fluid) {
        const bool advanced = calls.advanceFrame && calls.advanceFrame();
        if (model.running || model.resultsLoaded || model.stepCount > 0) {
            const DisplayQuantity q = model.displayQuantity;
            // A contour needs only the range of its quantity; the surface is built just for the
            // quantity on display, and after the range. The three quantities below follow the same
            // pattern.
            if (q == DisplayQuantity::Pressure || model.pressureContour) {
                Call(calls.computePressureRange);
                if (q == DisplayQuantity::Pressure) {
                    Call(calls.computeSurfaceStress);
                    Call(calls.buildPressureSurfaceAndForce);
                }
            }
            if (q == DisplayQuantity::Temperature || model.temperatureContour) {
                Call(calls.computeTemperatureRange);
                if (q == DisplayQuantity::Temperature) Call(calls.buildTemperatureSurface);
            }
            if (q == DisplayQuantity::Vorticity || model.vorticityContour) {
                Call(calls.computeVorticityField);
                if (q == DisplayQuantity::Vorticity) Call(calls.buildVorticitySurface);
            }
            if (q == DisplayQuantity::Density || model.densityContour) {
                Call(calls.computeDensityRange);
                if (q == DisplayQuantity::Density) Call(calls.buildDensitySurface);
            }
        }
        // Results start once the step count, as it is after the advance, exceeds 1.
        bool results = model.running ? advanced && model.stepCount > 1
                                     : (model.time != 0 || advanced) && model.stepCount > 1;
        // A replay shows its results whatever the step count or time says.
        if (!results && model.resultsLoaded) results = true;
        if (results) Draw(calls.drawFluidResults);
    }
    if (model.analysisKind == AnalysisKind::FiniteElement && (model.stepCount > 0 || model.resultsLoaded))
        DrawFemResults(model);
    if ((model.stepCount > 0 && model.displayQuantity != DisplayQuantity::None) || model.resultsLoaded)
        Draw(calls.drawLegend);
    // Solving comes after the result drawing, so what a solve yields is first seen in the next
    // frame.
    if (model.analysisKind == AnalysisKind::FiniteElement && model.running) SolveFem(model);

    SetupProjection();
    if (drawing_) {
        LoadProjection();
        glEnable(GL_DEPTH_TEST);
    }
}

// Each quantity is shown only if the model has the physics behind it. The ranges are computed
// before the drawing, and also when nothing is drawn.
void CPickOpenGLView::DrawFemResults(Model& model) {
    switch (model.displayQuantity) {
    case DisplayQuantity::Voltage:
    case DisplayQuantity::ElectricField:
        if (!model.hasElectronics) break;
        Call(calls.computeVoltageRange);
        Call(calls.computeElectricFieldRange);
        Draw(model.displayQuantity == DisplayQuantity::Voltage ? calls.drawFemScalarMap
                                                               : calls.drawFemElectricArrows);
        break;
    case DisplayQuantity::Temperature:
        if (!model.hasTemperature) break;
        model.panel.displayChoice = 4;
        Call(calls.computeTemperatureRange);
        Draw(calls.drawFemScalarMap);
        break;
    case DisplayQuantity::HeatFlow:
        if (!model.hasTemperature) break;
        model.panel.displayChoice = 5;
        Call(calls.computeHeatFluxRange);
        Call(calls.computeTemperatureRange);
        Draw(calls.drawFemHeatFlowArrows);
        break;
    case DisplayQuantity::Displacement:
        if (!model.hasForce) break;
        Call(calls.computeDisplacementRange);
        Draw(calls.drawFemDisplacement);
        break;
    case DisplayQuantity::VonMisesStress:
        if (!model.hasForce) break;
        Call(calls.computeVonMisesRange);
        Draw(calls.drawFemScalarMap);
        break;
    default:
        break;
    }
}

// A failed solve stops the run with nothing counted, so nothing is drawn.
bool CPickOpenGLView::Solve(Model& model, const std::function<FemOutcome()>& solve, bool& solved) {
    // An unset hook counts as success but leaves solved alone, so it cannot raise the step count.
    if (!solve) return true;
    const FemOutcome outcome = solve();
    if (!outcome.status) {
        model.running = false;
        model.stepCount = 0;
        host_.ShowSolveFailure(outcome.status.reason());
        return false;
    }
    // Accumulates over several solves: one finished solve is enough, and a later unfinished one
    // does not take it back.
    solved |= outcome.done();
    return true;
}

// Facets without tetrahedra take the 2D path, which relaxes in every running frame. A mesh with
// tetrahedra takes the 3D path, the potential before the stress, and a failure in the first skips
// the second.
void CPickOpenGLView::SolveFem(Model& model) {
    if (!model.mesh) return;
    const bool tetrahedra = !model.mesh->tetrahedra.empty();
    const bool scalar = model.hasElectronics || model.hasTemperature;
    bool solved = false;
    if (scalar && !model.mesh->facets.empty() && !tetrahedra) {
        // Every frame relaxes further; the first relaxation of a run makes its results shown.
        if (!Solve(model, calls.solveFemPotential2D, solved)) return;
        if (solved && model.stepCount == 0) model.stepCount = 1;
    }
    // The 3D solves run only at step count 0. Once one reports done the count becomes 1 and later
    // frames skip them; if none does, the next frame tries again.
    if (!tetrahedra || model.stepCount != 0) return;
    if (scalar && !Solve(model, calls.solveFemPotential3D, solved)) return;
    if (model.hasForce && !Solve(model, calls.solveStress, solved)) return;
    if (solved) ++model.stepCount;
}

void CPickOpenGLView::DrawPickableFaces(Model& model, bool named) {
    // The face passes change lights, materials, winding and depth state; the matching pop below
    // gives the caller its own state back.
    if (drawing_) glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The faces exist only before the first step of a model that is not a replay.
    if (!model.resultsLoaded && model.geometryPresent && model.stepCount == 0 && model.mesh) {
        if (model.analysisKind == AnalysisKind::Fluid) DrawFacets(model, named);
        if (model.analysisKind == AnalysisKind::FiniteElement) DrawTetrahedronFaces(model, named);
    } else {
        // Steps may move the body: the next picks index it anew.
        selectionIndex_.Reset();
    }
    if (drawing_) {
        glPushName(kAfterFacesName);
        glColor3f(1, 1, 1);
        glDepthMask(GL_TRUE);
        glPopAttrib();
    }
}

void CPickOpenGLView::DrawFacets(Model& model, bool named) {
    std::vector<MeshElement>& facets = model.mesh->facets;
    if (drawing_) {
        glPushName(kFaceCategoryName);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glFrontFace(GL_CW);
        glEnable(GL_DEPTH_TEST);
    }
    const uint32_t picked = pickRecord_[2];
    // Handled before the faces are drawn, so the new type and state already show in this pass. The
    // type is passed by reference and changes in the mesh itself. An ordinal past the last facet,
    // as kNoPick is meant to be, is ignored.
    if (picked < facets.size())
        ProcessPickedFace(model, facets[picked].surfaceType, picked, facets[picked].normal);
    std::optional<FaceDrawer> drawer;
    if (drawing_) drawer.emplace(*this, model, named, false);
    for (size_t i = 0; i < facets.size(); ++i) {
        const MeshElement& facet = facets[i];
        // A surface shows the side it turns to the fluid: the enclosure from
        // within and every body in it from outside, so the bodies are never
        // hidden behind the near walls. Its vertex order faces the fluid; the
        // stored facet normal is the reverse of that order.
        const Vec3 fluidSide = {-facet.normal[0], -facet.normal[1], -facet.normal[2]};
        // Facets turned away are left out of the selection render too, so they cannot be picked.
        if (!FacesCamera(fluidSide)) continue;
        // Cleared even when nothing is drawn. While the flag stands, DrawScene wipes the face
        // states on each call.
        model.freshGeometry = false;
        if (!drawer) continue;
        drawer->Face(facet.surfaceType, faceStates_[i], uint32_t(i), fluidSide,
                     {&facet.vertices[0], &facet.vertices[1], &facet.vertices[2]});
    }
    drawer.reset();
    if (drawing_) glPopName();
}

void CPickOpenGLView::DrawTetrahedronFaces(Model& model, bool named) {
    FemMesh& mesh = *model.mesh;
    const uint32_t picked = pickRecord_[2];
    // A pick needs a region to hold its faces.
    const int32_t region = model.panel.currentRegion;
    // The ordinal is split back into its parts: 57 is face 1 of tetrahedron 14, as 57 / 4 = 14
    // with remainder 1.
    if (region >= 1 && region < model.regionCount && picked / 4 < mesh.tetrahedra.size()) {
        MeshElement& tetrahedron = mesh.tetrahedra[picked / 4];
        const size_t f = picked % 4;
        if (tetrahedron.faceShared[f] == 0)
            ProcessPickedFace(model, tetrahedron.faceTypes[f], picked, tetrahedron.faceNormals[f]);
    }
    if (drawing_) {
        glPushName(kFaceCategoryName);
        glFrontFace(GL_CW);
        glEnable(GL_DEPTH_TEST);
        const GLfloat white[4] = {1, 1, 1, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        LightsOff();
    }
    std::optional<FaceDrawer> drawer;
    if (drawing_) drawer.emplace(*this, model, named, true);
    for (size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
        MeshElement& tetrahedron = mesh.tetrahedra[t];
        for (int f = 0; f < 4; ++f) {
            if (tetrahedron.faceShared[size_t(f)] != 0) continue;
            const uint32_t ordinal = uint32_t(4 * t + size_t(f));
            model.freshGeometry = false;
            // Stands before the drawer check because it changes the model: a frame that is not
            // shown must leave the same node values.
            CaptureVoltage(model, tetrahedron, f);
            if (!drawer) continue;
            // A face with a node outside the mesh makes no triangle.
            std::array<const Vec3*, 3> corners{};
            bool complete = true;
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t node = tetrahedron.nodes[size_t(kFaceDrawingOrder[size_t(f)][k])];
                // Once one node is out of range the flag stays false, so the coordinates are not
                // read with a bad index and no null corner reaches the drawer.
                complete &= node < mesh.nodeCoordinates.size();
                if (complete) corners[k] = &mesh.nodeCoordinates[node];
            }
            if (complete)
                drawer->Face(tetrahedron.faceTypes[size_t(f)], faceStates_[ordinal], ordinal,
                             tetrahedron.faceNormals[size_t(f)], corners);
        }
    }
    drawer.reset();
    if (drawing_) glPopName();
}

// Rotates the normal into view axes and takes its component along the viewing axis of the camera
// kind; kinds 0 and 3, 1 and 4, 2 and 5 look from opposite sides. With no rotation, normal (0, 0,
// 1) gives 1 for kind 0 and is kept, but -1 for kind 3 and is dropped.
bool CPickOpenGLView::FacesCamera(const Vec3& n) const {
    const Matrix4& r = rotationMatrix();
    // Row k of the rotation applied to the normal: its component along the axis of the view.
    auto row = [&](int k) { return r[size_t(k)] * n[0] + r[size_t(k + 4)] * n[1] + r[size_t(k + 8)] * n[2]; };
    double d = 0;
    switch (cameraKind()) {
    case 0: d = row(2); break;
    case 1: d = -row(0); break;
    case 2: d = -row(1); break;
    case 3: d = -row(2); break;
    case 4: d = row(0); break;
    case 5: d = row(1); break;
    default: break;
    }
    // Zero counts as facing, which keeps edge-on faces, zero normals and all faces under an
    // unlisted camera kind.
    return d >= 0;
}

// Starts from lights off and switches them on only for type 0, so a look does not depend on the
// run before it for its lighting.
void CPickOpenGLView::SetFaceLook(const Model& model, int32_t type, uint32_t state, bool tetrahedronFace) {
    LightsOff();
    for (const FaceLook& look : kFaceLooks) {
        if (look.type != type || (type == 200 && !tetrahedronFace)) continue;
        if (type == 0) LightsOn();
        glColor3fv(look.colour);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, look.ambient);
    }
    if (model.running) {
        // During a run this material replaces the one from the table, whatever the type or
        // selection state.
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, kLitGrey);
    } else if (state == 0 && type == 0) {
        // Unselected faces without a type are lit light grey.
        LightsOn();
        // OpenGL transforms a light position by the model-view matrix current at this call, so the
        // lights depend on the matrix loaded when the faces are drawn.
        glLightfv(GL_LIGHT1, GL_POSITION, model.view.lightPositions[1].data());
        glLightfv(GL_LIGHT0, GL_POSITION, model.view.lightPositions[0].data());
        const GLfloat dim[4] = {0, 0.1f, 0, 0.6f};
        for (GLenum light : {GLenum(GL_LIGHT0), GLenum(GL_LIGHT1)}) {
            glLightfv(light, GL_DIFFUSE, kLitGrey);
            glLightfv(light, GL_SPECULAR, dim);
            glLightfv(light, GL_AMBIENT, dim);
        }
        const GLfloat body[4] = {0.9f, 0.9f, 0.9f, 1};
        const GLfloat shine[4] = {0.5f, 1, 0.5f, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, body);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shine);
    }
}

// Moves the picked face one step through its selection cycle and reports it to the group hook. In
// mode 0 an untyped face goes through types 1, 2 and back to 0 on three picks, with states 1, 2
// and 0 alongside. Mode 4 cycles through 3 and 4 in the same way, while mode 1 toggles between -1
// and 0.
void CPickOpenGLView::ProcessPickedFace(Model& model, int32_t& type, uint32_t ordinal, const Vec3& normal) {
    SelectionGroups& groups = *model.selectionGroups;
    // A face without a type opens a new group; there is room for 100.
    const bool opened = type == 0;
    if (opened) {
        // Checked before anything is changed, so this return has nothing to take back.
        if (groups.groupCount >= kMaxSelectionGroups) {
            emit statusMessage(QStringLiteral("At most 100 selection groups."));
            return;
        }
        ++groups.groupCount;
    }
    // A reference into faceStates_: the vector must not be resized before this method returns, not
    // even by the hook.
    uint32_t& state = faceStates_[ordinal];
    const int32_t typeBefore = type;
    const uint32_t stateBefore = state;
    const int mode = host_.selectionMode();
    if (state == 0) {
        state = 1;
        switch (mode) {
        case 1: type = -1; break;
        case 0:
        case 2: type = 1; break;
        case 4: type = 3; break;
        case 5: {
            const int components = (normal[0] * normal[0] != 0) + (normal[1] * normal[1] != 0) +
                                   (normal[2] * normal[2] != 0);
            // Mode 5 takes only faces square to an axis: (0, 0, 1) has one nonzero component and
            // is accepted, (0.6, 0.8, 0) has two and stays unselected.
            if (components <= 1) type = 5;
            else state = 0;
            break;
        }
        default: break;
        }
    } else if (mode == 1) {
        type = 0;
        state = 0;
    } else {
        switch (type) {
        case 1: type = 2; state = 2; break;
        case 2:
        case -1: type = 0; state = 0; break;
        case 3: type = 4; state = 4; break;
        case 4:
        case 5: type = 0; state = 0; break;
        default: break;
        }
    }
    if (!calls.updateSelectionGroup) return;
    // The hook runs after the type, state and group count have changed, so it sees the new values.
    // If it refuses, all three are put back.
    const GroupChange change = calls.updateSelectionGroup(ordinal, state, opened);
    if (change == GroupChange::Done) return;
    type = typeBefore;
    state = stateBefore;
    if (opened) --groups.groupCount;
    if (change == GroupChange::GroupFull)
        emit statusMessage(QStringLiteral("A selection group holds at most 100000 faces."));
    if (change == GroupChange::NoRoom) emit statusMessage(QStringLiteral("At most 100 selection groups."));
}

// Carries face settings over to the nodes of an exposed face. In an electric problem, a typed face
// with a valid region fixes its nodes at that region's voltage, provided the owner region has
// electronics control.
void CPickOpenGLView::CaptureVoltage(Model& model, MeshElement& tetrahedron, int face) {
    const int32_t region = tetrahedron.faceRegions[size_t(face)];
    const int32_t type = tetrahedron.faceTypes[size_t(face)];
    std::vector<FemNode>& nodes = model.mesh->nodes;
    const std::array<int, 3>& positions = kFaceDrawingOrder[size_t(face)];
    if (model.scalarProblem == ScalarProblem::Electric && region > 0 && region < model.regionCount && type >= 1) {
        const RegionRecord* owner = Region(model, tetrahedron.ownerRegion);
        const RegionRecord* faceRegion = Region(model, region);
        if (owner && faceRegion && owner->electronicsControl) {
            for (int position : positions) {
                const uint32_t node = tetrahedron.nodes[size_t(position)];
                if (node >= nodes.size()) continue;
                // A node shared by several such faces ends up with the voltage of the face visited
                // last.
                nodes[node].fixed = 1;
                nodes[node].potential = faceRegion->voltage;
            }
        }
    }
    // Marks the corners by their position within the tetrahedron, not by mesh node. Marks are only
    // set here, so giving the face a type later does not remove them.
    if (type == 0)
        for (int position : positions) tetrahedron.freeFaceNodes()[size_t(position)] = 1;
}

}  // namespace norvanta
