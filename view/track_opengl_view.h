#pragma once
// The camera layer of the 3D view: an orthographic projection scaled to the
// model, six axis-aligned cameras, the trackball (left button), panning
// (middle button) and zooming (wheel). The matrices live on the CPU and are
// loaded into OpenGL at the start of each frame.
#include "view/base_opengl_view.h"
#include "view/camera.h"
#include "view/view_host.h"

namespace norvanta {

class CTrackOpenGLView : public CBaseOpenGLView {
    Q_OBJECT
public:
    enum MouseMode : unsigned { kMouseNone = 0, kMouseRotate = 1, kMousePan = 2, kMouseZoom = 3 };

    // The host outlives the view.
    explicit CTrackOpenGLView(ViewHost& host, QWidget* parent = nullptr);

    // The orthographic projection of the loaded geometry; the identity before one.
    bool SetupProjection() override;
    // The camera of a kind around a pan centre, followed by the stored rotation.
    virtual bool SetupCamera(unsigned cameraKind, const Vector3f& panCentre);
    // Applies a rotation before the accumulated one and rebuilds the camera.
    void RotateView(float angle, float x, float y, float z);
    // The drag handler shared by the mouse messages; a point in device pixels.
    void TrackMotion(QPoint point);

    // The toolbar's projections: rotation and pan reset, then the camera kind.
    void ProjectAlongX();
    void ProjectAlongY();
    void ProjectAlongZ();
    void FlipProjection();

    // The importers' zoom factor, taken after each import.
    void SetZoomFactor(float zoom) { zoom_ = zoom; }
    float zoomFactor() const { return zoom_; }
    unsigned cameraKind() const { return cameraKind_; }
    const Vector3f& panCentre() const { return panCentre_; }
    const Matrix4& rotationMatrix() const { return rotation_; }
    const Matrix4& projectionMatrix() const { return projection_; }
    const Matrix4& modelViewMatrix() const { return modelView_; }
    ViewHost& host() const { return host_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // Loads the CPU matrices into OpenGL; only while a frame draws.
    void LoadProjection();
    void LoadModelView();

    // The length of the model's half extent, 1 m when it is 0.
    double ViewExtent() const;

    ViewHost& host_;
    // The host recorded by the last frame or left-button press; the trackball
    // acts only while it is this view's host.
    const ViewHost* lastDocument_ = nullptr;

private:
    void ResetForProjection(unsigned kind);

    unsigned mouseMode_ = kMouseNone;
    QPoint lastPoint_{0, 0};
    Vector3f trackball_{0, 0, 1};
    Vector3f panCentre_{0, 0, 0};
    Matrix4 rotation_ = IdentityMatrix();
    unsigned cameraKind_ = 0;
    float zoom_ = 10.0f;
    Matrix4 projection_ = IdentityMatrix();
    Matrix4 modelView_ = IdentityMatrix();
};

}  // namespace norvanta
