/*
 * Turns mouse drags and wheel steps into a rotation, a pan centre and a zoom factor, and rebuilds
 * two CPU matrices from them. A press sets the mode and the starting point; each move then applies
 * only the change since the last point and schedules a repaint. Rotating and panning rebuild the
 * model-view matrix, zooming the projection. OpenGL sees the results only when a frame loads them.
 */
#include "view/track_opengl_view.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "model/vec_ops.h"

namespace norvanta {

CTrackOpenGLView::CTrackOpenGLView(ViewHost& host, QWidget* parent)
    : CBaseOpenGLView(parent), host_(host) {}

double CTrackOpenGLView::ViewExtent() const {
    const Model* model = host_.model();
    const double d = model ? VecLength(model->halfExtent) : 0.0;
    return d == 0.0 ? 1.0 : d;
}

bool CTrackOpenGLView::SetupProjection() {
    const Model* model = host_.model();
    if (!model || !model->view.geometryLoaded || clientWidth() < 1 || clientHeight() < 1)
        projection_ = IdentityMatrix();
    else
        projection_ = ProjectionMatrix(ViewExtent(), zoom_, clientWidth(), clientHeight());
    return true;
}

// The kind is used for this rebuild only and not stored, so a caller can show another camera
// without changing what the next drag uses.
bool CTrackOpenGLView::SetupCamera(unsigned cameraKind, const Vector3f& panCentre) {
    modelView_ = MultiplyMatrix(CameraMatrix(cameraKind, panCentre), rotation_);
    return true;
}

void CTrackOpenGLView::LoadProjection() {
    // Leaves model-view as the current matrix mode, so later matrix calls don't alter the
    // projection.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_.data());
    glMatrixMode(GL_MODELVIEW);
}

void CTrackOpenGLView::LoadModelView() {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView_.data());
}

void CTrackOpenGLView::RotateView(float angle, float x, float y, float z) {
    if (lastDocument_ != &host_) return;
    rotation_ = MultiplyMatrix(RotateMatrix(IdentityMatrix(), angle, x, y, z), rotation_);
    SetupCamera(cameraKind_, panCentre_);
}

void CTrackOpenGLView::TrackMotion(QPoint p) {
    if (lastDocument_ != &host_) return;
    switch (mouseMode_) {
    case kMouseRotate: {
        const Vector3f v = MapToSphere(p.x(), p.y(), float(clientWidth()), float(clientHeight()));
        const Vector3f& t = trackball_;
        const float dx = v[0] - t[0], dy = v[1] - t[1], dz = v[2] - t[2];
        // The angle grows with the straight distance between the two sphere points: 0.1 apart
        // gives 18.
        const float angle = std::sqrt(dx * dx + dy * dy + dz * dz) * 180.0f;
        // The cross product of the old and new points, perpendicular to both.
        const Vector3f k = {t[1] * v[2] - t[2] * v[1], t[2] * v[0] - t[0] * v[2],
                            t[0] * v[1] - t[1] * v[0]};
        trackball_ = v;
        const Vector3f axis = TrackballAxis(cameraKind_, k);
        RotateView(angle, axis[0], axis[1], axis[2]);
        break;
    }
    case kMousePan: {
        const float dx = float(p.x() - lastPoint_.x()), dy = float(p.y() - lastPoint_.y());
        // Scaled by extent and zoom so that panning keeps pace with the picture: extent 2 and zoom
        // 10 give 0.004 per pixel, so 50 pixels move the centre by 0.2.
        const float f = float(ViewExtent() * zoom_ * 0.0002);
        Vector3f& c = panCentre_;
        // The centre moves against the drag, so the model follows the pointer; dy is added because
        // window y grows downwards. Kinds 3 to 5 look from the opposite sides of 0 to 2, which
        // flips only the horizontal sign.
        switch (cameraKind_) {
        case 0: c[0] -= dx * f; c[1] += dy * f; break;
        case 1: c[2] -= dx * f; c[1] += dy * f; break;
        case 2: c[0] -= dx * f; c[2] += dy * f; break;
        case 3: c[0] += dx * f; c[1] += dy * f; break;
        case 4: c[2] += dx * f; c[1] += dy * f; break;
        case 5: c[0] += dx * f; c[2] += dy * f; break;
        default: break;
        }
        lastPoint_ = p;
        SetupCamera(cameraKind_, panCentre_);
        break;
    }
    case kMouseZoom:
        // Exponential, so equal drags scale by equal ratios: 500 pixels down doubles the factor,
        // 500 up halves it.
        zoom_ = zoom_ * std::pow(2.0f, float(p.y() - lastPoint_.y()) * 0.002f);
        lastPoint_ = p;
        SetupProjection();
        break;
    default:
        // Plain hovering ends here, without a repaint.
        return;
    }
    update();
}

void CTrackOpenGLView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = DevicePoint(event->position());
    if (event->button() == Qt::LeftButton) {
        // Recording the host lets rotation start before the first frame has done so.
        lastDocument_ = &host_;
        setFocus();
        mouseMode_ = kMouseRotate;
        trackball_ = MapToSphere(point.x(), point.y(), float(clientWidth()), float(clientHeight()));
    } else if (event->button() == Qt::MiddleButton && lastDocument_ == &host_) {
        setFocus();
        mouseMode_ = kMousePan;
        lastPoint_ = point;
    }
    event->accept();
}

void CTrackOpenGLView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
        mouseMode_ = kMouseNone;
    event->accept();
}

void CTrackOpenGLView::mouseMoveEvent(QMouseEvent* event) {
    TrackMotion(DevicePoint(event->position()));
    event->accept();
}

void CTrackOpenGLView::wheelEvent(QWheelEvent* event) {
    const QPoint point = DevicePoint(event->position());
    const int delta = event->angleDelta().y();
    if (lastDocument_ == &host_) {
        setFocus();
        mouseMode_ = kMouseZoom;
        lastPoint_ = point;
    }
    // One notch (120) multiplies the zoom factor by 2^-0.08: away from the
    // user enlarges the model.
    TrackMotion(point - QPoint(delta / 3, delta / 3));
    // A wheel step has no release event; left in zoom mode, later pointer moves would go on
    // zooming.
    mouseMode_ = kMouseNone;
    event->accept();
}

void CTrackOpenGLView::ResetForProjection(unsigned kind) {
    rotation_ = IdentityMatrix();
    panCentre_ = {0, 0, 0};
    SetupCamera(kind, panCentre_);
    // Later drags rebuild the camera from this stored kind. The zoom factor survives the reset.
    cameraKind_ = kind;
    update();
}

void CTrackOpenGLView::ProjectAlongX() { ResetForProjection(1); }
void CTrackOpenGLView::ProjectAlongY() { ResetForProjection(2); }
void CTrackOpenGLView::ProjectAlongZ() { ResetForProjection(0); }
// Half the cycle of six kinds is the opposite side: 1 becomes 4, and 4 becomes 1 again.
void CTrackOpenGLView::FlipProjection() { ResetForProjection((cameraKind_ + 3) % kCameraKinds); }

}  // namespace norvanta
