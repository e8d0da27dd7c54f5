#pragma once
// The scene layer of the 3D view: the scene function DrawScene that runs one
// frame of the program, the pickable faces with their selection names and
// states, and text through the bitmap font.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "view/display/streamlines.h"
#include "view/scene_calls.h"
#include "view/track_opengl_view.h"

namespace norvanta {

class CPickOpenGLView : public CTrackOpenGLView {
    Q_OBJECT
public:
    enum SceneMode : uint32_t { kFrame = 1, kSelectionRender = 2, kStorePick = 3 };
    static constexpr uint32_t kFaceCategoryName = 6914;  // pushed before the pickable faces
    static constexpr uint32_t kAfterFacesName = 6913;
    static constexpr uint32_t kNoPick = 10000000;
    static constexpr size_t kPickNames = 10;

    explicit CPickOpenGLView(ViewHost& host, QWidget* parent = nullptr);

    // The whole scene of a frame, drawn between the frame's set-up and finish.
    virtual bool RenderScene() = 0;
    // Mode 1: one frame of the program. 2: the pickable faces under their
    // names. 3: stores the 10 names of a hit as the pick record. Any other
    // mode sets the clear colour only.
    virtual void DrawScene(uint32_t mode, const uint32_t* names);
    // The face under a point of the view (device pixels, y down): the
    // pickable faces are drawn in selection mode with the last frame's
    // camera, and the nearest hit is stored for the next frame to process.
    // The hit count; below 1 nothing is stored.
    virtual int PickAt(int x, int y);
    // Sets the hook that grows and shrinks the selection groups.
    void SetSelectionCalls();
    // A single-byte string at a raster position through the font lists.
    void DrawText(float x, float y, const char* text, float r, float g, float b, float a);

    // Sets the hooks of the display ranges, result surfaces, the body force,
    // the fluid and finite-element drawing and the legend.
    void SetResultDisplayCalls();
    // The state of a fluid model: section arrows, body surface, contours,
    // interface and streamlines.
    void DrawFluidResults();
    // The streamlines of the shown vector field, coloured by speed.
    void DrawStreamlines();
    // The colour bar and texts of the quantity on display, over the scene.
    void DrawLegend();
    // Finite-element results: the node values of the quantity on display as
    // a colour map over the surface triangles and the exposed tetrahedron
    // faces; one arrow per tetrahedron for the heat flux or the electric
    // field; the displacement as a map on the surface triangles with one
    // arrow per node.
    void DrawFemScalarMap();
    void DrawFemHeatFlowArrows();
    void DrawFemElectricArrows();
    void DrawFemDisplacement();
    // A lit arrow of length and colour by |vector| against the quantity's
    // extremes; vector becomes its unit direction. No arrow for a zero
    // vector, maximum or range.
    void DrawArrow(const double position[3], double vector[3], double min, double range);

    // Every face unselected, one state per face ordinal of the current mesh.
    void ClearFaceStates();
    const std::vector<uint32_t>& faceStates() const { return faceStates_; }
    const std::array<uint32_t, kPickNames>& pickRecord() const { return pickRecord_; }

    SceneCalls calls;

signals:
    // A note for the status bar: a pick the selection groups cannot take.
    void statusMessage(const QString& text);

protected:
    // Sets the clear colour the next frame clears with.
    void ApplyClearColour();

    // False while a frame runs for a view that is not shown: the model
    // changes as in any frame, nothing is drawn.
    bool drawing_ = true;

private:
    void FrameWork(Model& model);
    void DrawFemResults(Model& model);
    void SolveFem(Model& model);
    bool Solve(Model& model, const std::function<FemOutcome()>& solve, bool& solved);
    class FaceDrawer;
    void DrawPickableFaces(Model& model, bool named);
    void DrawFacets(Model& model, bool named);
    void DrawTetrahedronFaces(Model& model, bool named);
    void ProcessPickedFace(Model& model, int32_t& type, uint32_t ordinal, const Vec3& normal);
    bool FacesCamera(const Vec3& normal) const;
    void SetFaceLook(const Model& model, int32_t type, uint32_t state, bool tetrahedronFace);
    void CaptureVoltage(Model& model, MeshElement& tetrahedron, int face);
    void Draw(const std::function<void()>& call) const;
    void DrawSectionArrows(const Model& model);
    void SetSurfaceLighting(const Model& model);
    void DrawBodySurface(const Model& model);
    void DrawContours(Model& model);
    void DrawSurface(const IsoSurface& surface, const Model& model);
    void DrawElementArrows(Vec3 MeshElement::*vector, double min, double range);

    std::array<uint32_t, kPickNames> pickRecord_{};
    std::vector<uint32_t> faceStates_;
    SelectionIndex selectionIndex_;  // of the mesh the face states belong to
    // The arrays the picture's faces are drawn from, kept between frames.
    std::vector<float> faceVertices_, faceNormals_;
    Streamlines streamlines_;
    std::array<float, 4> clearColour_{0, 0, 0, 0};
};

}  // namespace norvanta
