// The camera: the CPU matrices against OpenGL's own, the six projections,
// panning, zooming and the trackball, each seen on screen.
#include <GL/glu.h>

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "tests/view/view_fixture.h"

namespace norvanta::test {
namespace {

// The colour that Marker() searches for. It has to match how the view draws surface type 5, which
// PlaceMarker gives the cube.
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr float kPi = 3.14159265f;

// The six camera kinds as the toolbar reaches them: the command or commands,
// the eye's direction from the pan centre and its up vector, the translation
// after the look-at, and where a world point appears (window x to the right,
// y upwards) as a signed world axis 1..3.
struct Kind {
    const char* name;
    // Run in order. The flipped kinds project first, because FlipProjection acts relative to the
    // camera already set.
    std::vector<void (CTrackOpenGLView::*)()> commands;
    std::array<double, 3> eye, up;
    // Points from the eye towards the pan centre, so it pushes the model 50 further away: with the
    // eye at distance 15, the centre lies 65 in front of it.
    std::array<float, 3> translation;
    int screenX, screenY;
};

// The order matters: the index is the camera number that SetupCamera takes and cameraKind()
// returns, so X is 1. The screen axes follow from view direction x up; for X, looking along +x
// with y up, the right-hand side is +z, hence 3.
const Kind kKinds[] = {
    {"Z", {&CTrackOpenGLView::ProjectAlongZ}, {0, 0, 15}, {0, 1, 0}, {0, 0, -50}, 1, 2},
    {"X", {&CTrackOpenGLView::ProjectAlongX}, {-15, 0, 0}, {0, 1, 0}, {50, 0, 0}, 3, 2},
    {"Y", {&CTrackOpenGLView::ProjectAlongY}, {0, -15, 0}, {0, 0, 1}, {0, 50, 0}, 1, 3},
    {"flipped Z", {&CTrackOpenGLView::ProjectAlongZ, &CTrackOpenGLView::FlipProjection}, {0, 0, -15}, {0, 1, 0}, {0, 0, 50}, -1, 2},
    {"flipped X", {&CTrackOpenGLView::ProjectAlongX, &CTrackOpenGLView::FlipProjection}, {15, 0, 0}, {0, 1, 0}, {-50, 0, 0}, -3, 2},
    {"flipped Y", {&CTrackOpenGLView::ProjectAlongY, &CTrackOpenGLView::FlipProjection}, {0, 15, 0}, {0, 0, 1}, {0, -50, 0}, -1, 3},
};

// Axes count from 1 so that each can carry a sign; axis 0 is not allowed. For z = -0.08, axis 3
// gives -0.08 and axis -3 gives 0.08.
double Signed(const Vec3& p, int axis) { return axis > 0 ? p[size_t(axis - 1)] : -p[size_t(-axis - 1)]; }

class Camera : public ViewTest {
protected:
    // 1 mm per pixel: |halfExtent| 0.5 at zoom 10.
    static constexpr double kMetresPerPixel = 0.001;

    // The half extent (0.3, 0.4, 0) has length 0.5, on which kMetresPerPixel and the projection
    // check depend. At zoom 10 the scale is 0.5 * 0.005 * 10 = 0.025, so the window spans kWidth *
    // 0.04 * 0.025 = kWidth * 0.001 m. The cube, 0.02 m wide, then covers about 20 x 20 pixels.
    void PlaceMarker(const Vec3& at) {
        FemMesh& mesh = LoadFluid({0.3, 0.4, 0});
        AddCube(mesh, at, 0.01, 5);
    }
    void Select(const Kind& kind) {
        for (auto command : kind.commands) (view_.get()->*command)();
    }
    // The marker's centre in window pixels, y down.
    QPointF Marker() {
        const Blob blob = FindColour(Frame(), kYellow, 0);
        // Seen face on, the cube fills about 400 pixels. A much smaller count means it is hidden
        // or off screen, and its centre would say little.
        EXPECT_GT(blob.count, 100);
        return blob.centre;
    }
    // Valid only for an unrotated, unpanned view at zoom 10. The half pixel is taken off because
    // pixel i spans i to i + 1, so a blob symmetric about the window's middle has its mean index
    // at width / 2 - 0.5. The world's upward axis is subtracted since window y grows downwards.
    QPointF Expected(const Kind& kind, const Vec3& p, int width = kWidth) const {
        return {width / 2.0 + Signed(p, kind.screenX) / kMetresPerPixel - 0.5,
                kHeight / 2.0 - Signed(p, kind.screenY) / kMetresPerPixel - 0.5};
    }
    // The held buttons are those after the event, so a release reports none. sendEvent delivers at
    // once, and the handlers have run when this returns.
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent event(type, QPointF(at), QPointF(view_->mapToGlobal(at)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view_.get(), &event);
    }
    // One move carries the whole distance, so the trackball sees a single turn from press to end
    // point.
    void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, button, from);
        Mouse(QEvent::MouseMove, button, to);
        Mouse(QEvent::MouseButtonRelease, button, to);
    }
    // Qt counts 120 as one notch of an ordinary wheel, positive away from the user.
    void Wheel(int delta) {
        const QPoint at(kWidth / 2, kHeight / 2);
        QWheelEvent event(QPointF(at), QPointF(view_->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view_.get(), &event);
    }
};

void ExpectMatrixNear(const Matrix4& cpu, const GLfloat* gl, const std::string& what) {
    // The tolerance is absolute up to 1 and relative above it: an element of 50 may differ by
    // 1e-4, as float rounding grows with size.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(cpu[i], gl[i], 2e-6f * std::max(1.0f, std::abs(gl[i]))) << what << " element " << i;
}

TEST_F(Camera, CpuMatricesEqualWhatOpenGlBuildsWithTheSameCalls) {
    PlaceMarker({0, 0, 0});
    Frame();  // the trackball acts for the document of a drawn frame
    view_->makeCurrent();
    glMatrixMode(GL_MODELVIEW);
    Matrix4 rotation = IdentityMatrix();
    // The axes are deliberately not all of unit length; glRotatef normalises them, so RotateView
    // must do so too.
    const float turns[][4] = {{33, 0.3f, -0.5f, 0.8f}, {-71, 0, 0, 1}, {12, 1, 0, 0}, {140, 0, -2, 0}};
    GLfloat gl[16];
    for (const auto& t : turns) {
        view_->RotateView(t[0], t[1], t[2], t[3]);
        glLoadIdentity();
        glRotatef(t[0], t[1], t[2], t[3]);
        // The new turn stands to the left of the earlier ones, so it acts about the axes of the
        // view and not of the turned model.
        glMultMatrixf(rotation.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        ExpectMatrixNear(view_->rotationMatrix(), gl, "rotation after " + std::to_string(t[0]));
        std::copy(gl, gl + 16, rotation.begin());
    }
    const Vector3f pan{0.25f, -0.125f, 0.0625f};
    for (unsigned k = 0; k < 6; ++k) {
        const Kind& kind = kKinds[k];
        view_->SetupCamera(k, pan);
        glLoadIdentity();
        gluLookAt(pan[0] + kind.eye[0], pan[1] + kind.eye[1], pan[2] + kind.eye[2], pan[0], pan[1], pan[2],
                  kind.up[0], kind.up[1], kind.up[2]);
        glTranslatef(kind.translation[0], kind.translation[1], kind.translation[2]);
        // Points are rotated first, then translated, then seen by the look-at, since OpenGL
        // applies the last multiplied matrix first.
        glMultMatrixf(rotation.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        ExpectMatrixNear(view_->modelViewMatrix(), gl, std::string("camera ") + kind.name);
    }
    // The steps add up: the zoom is checked at 0, 3 and 3 - 7 = -4 notches, about 10, 8.47 and
    // 12.48.
    for (int notches : {0, 3, -7}) {
        for (int n = 0; n < std::abs(notches); ++n) Wheel(notches > 0 ? 120 : -120);
        view_->makeCurrent();
        const double d = 0.5, s = d * 0.005 * view_->zoomFactor();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-kWidth * 0.02 * s, kWidth * 0.02 * s, -kHeight * 0.02 * s, kHeight * 0.02 * s, -100 * d, 100000 * d);
        glGetFloatv(GL_PROJECTION_MATRIX, gl);
        ExpectMatrixNear(view_->projectionMatrix(), gl, "projection after " + std::to_string(notches) + " notches");
    }
    view_->doneCurrent();
}

TEST_F(Camera, EachProjectionShowsItsPlaneOfTheModel) {
    // Three different magnitudes, so a swapped or mirrored axis moves the marker far beyond the
    // one pixel allowed. Along X it appears 80 pixels left of the centre and 50 above.
    const Vec3 marker{0.1, 0.05, -0.08};
    PlaceMarker(marker);
    for (const Kind& kind : kKinds) {
        Select(kind);
        const QPointF at = Marker(), expected = Expected(kind, marker);
        EXPECT_NEAR(at.x(), expected.x(), 1) << kind.name;
        EXPECT_NEAR(at.y(), expected.y(), 1) << kind.name;
    }
}

TEST_F(Camera, FlippingTwiceReturnsToTheProjectionWithRotationAndPanReset) {
    const Vec3 marker{0.1, 0.05, -0.08};
    PlaceMarker(marker);
    view_->ProjectAlongX();
    Frame();
    // Both drags leave a rotation and a pan behind; Expected() knows neither, so the match below
    // holds only if flipping clears them.
    Drag(Qt::LeftButton, {320, 240}, {360, 200});
    Drag(Qt::MiddleButton, {320, 240}, {300, 250});
    view_->FlipProjection();
    view_->FlipProjection();
    EXPECT_EQ(view_->cameraKind(), 1u);
    const QPointF at = Marker(), expected = Expected(kKinds[1], marker);
    EXPECT_NEAR(at.x(), expected.x(), 1);
    EXPECT_NEAR(at.y(), expected.y(), 1);
}

TEST_F(Camera, ResizeShowsTheZProjectionUntilTheNextCameraChange) {
    const Vec3 marker{0.1, 0.05, -0.08};
    PlaceMarker(marker);
    view_->ProjectAlongX();
    view_->resize(kWidth - 40, kHeight);
    QPointF at = Marker(), expected = Expected(kKinds[0], marker, kWidth - 40);
    EXPECT_NEAR(at.x(), expected.x(), 1);
    EXPECT_NEAR(at.y(), expected.y(), 1);
    EXPECT_EQ(view_->cameraKind(), 1u) << "the stored kind is kept";
    Wheel(0);  // a wheel step of no size rebuilds nothing but the projection...
    Drag(Qt::MiddleButton, {300, 240}, {300, 240});  // ...a pan of none rebuilds the stored camera
    at = Marker();
    expected = Expected(kKinds[1], marker, kWidth - 40);
    EXPECT_NEAR(at.x(), expected.x(), 1);
    EXPECT_NEAR(at.y(), expected.y(), 1);
}

TEST_F(Camera, PanningDragsTheModelWithTheMouseInEveryProjection) {
    const Vec3 marker{0.1, 0.05, -0.08};
    PlaceMarker(marker);
    for (const Kind& kind : kKinds) {
        Select(kind);
        const QPointF before = Marker();
        Drag(Qt::MiddleButton, {300, 200}, {340, 230});
        const QPointF after = Marker();
        EXPECT_NEAR(after.x() - before.x(), 40, 1) << kind.name;
        EXPECT_NEAR(after.y() - before.y(), 30, 1) << kind.name;
    }
}

TEST_F(Camera, WheelAwayFromTheUserEnlargesByTwoToTheMinus0Point08PerNotch) {
    const Vec3 marker{0.1, 0.05, -0.08};
    PlaceMarker(marker);
    view_->ProjectAlongZ();
    const QPointF centre(kWidth / 2.0 - 0.5, kHeight / 2.0 - 0.5);
    const QPointF before = Marker() - centre;
    for (int n = 0; n < 3; ++n) Wheel(120);
    EXPECT_NEAR(view_->zoomFactor(), 10 * std::pow(2.0, -0.24), 1e-4);
    const QPointF after = Marker() - centre;
    // Zooming scales about the window's centre, so offsets from it are compared: 100 pixels become
    // about 118.
    EXPECT_NEAR(after.x(), before.x() * std::pow(2.0, 0.24), 1);
    EXPECT_NEAR(after.y(), before.y() * std::pow(2.0, 0.24), 1);
    for (int n = 0; n < 3; ++n) Wheel(-120);
    const QPointF back = Marker() - centre;
    EXPECT_NEAR(back.x(), before.x(), 1);
    EXPECT_NEAR(back.y(), before.y(), 1);
}

// A drag from the centre a quarter of the width to the right: on the
// trackball the point moves from (0, 0, 1) to (0.25, 0, cos(pi/8))
// normalised, 0.26351 apart, so the model turns 47.432 degrees.
constexpr double kQuarterDragDegrees = 47.432;

TEST_F(Camera, TrackballTurnsTheFrontSideWithTheDragInEveryProjection) {
    const double front = 0.1;
    for (const Kind& kind : kKinds) {
        for (const bool upwards : {false, true}) {
            // A marker on the side facing the viewer.
            const Vec3 towardsEye{kind.eye[0] / 15 * front, kind.eye[1] / 15 * front, kind.eye[2] / 15 * front};
            // On the line from the eye through the origin, the marker starts at the window's
            // centre.
            PlaceMarker(towardsEye);
            Select(kind);
            const QPointF before = Marker();
            // A copy, because the drag changes the view's matrix.
            const Matrix4 old = view_->modelViewMatrix();
            const QPoint centre(kWidth / 2, kHeight / 2);
            // A quarter of the height must turn as far as a quarter of the width, so each
            // direction is measured against its own window size.
            Drag(Qt::LeftButton, centre, upwards ? centre - QPoint(0, kHeight / 4) : centre + QPoint(kWidth / 4, 0));
            const QPointF moved = Marker() - before;
            // The turn is the chord times 180 degrees, 0.26351 * 180 = 47.432, not the arc of
            // about 15. The shift is 100 * sin(47.432 degrees), about 73.6 pixels.
            const double shift = front * std::sin(kQuarterDragDegrees * kPi / 180) / kMetresPerPixel;
            const std::string what = std::string(kind.name) + (upwards ? " up" : " right");
            EXPECT_NEAR(moved.x(), upwards ? 0 : shift, 2) << what;
            EXPECT_NEAR(moved.y(), upwards ? -shift : 0, 2) << what;
            // In eye coordinates the turn is about t x v: +y for the drag right,
            // -x for the drag up, by the trackball's angle.
            const Matrix4& now = view_->modelViewMatrix();
            const double c = std::cos(kQuarterDragDegrees * kPi / 180), s = std::sin(kQuarterDragDegrees * kPi / 180);
            const double right[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
            const double up[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double e = 0;  // (now x old^T)[i][j]; both are rotations on their upper 3 x 3
                    // The matrices are column-major, so row i of column k is at k * 4 + i. The
                    // transpose of a rotation is its inverse, which leaves just the turn made by
                    // the drag.
                    for (int k = 0; k < 3; ++k) e += now[size_t(k * 4 + i)] * old[size_t(k * 4 + j)];
                    EXPECT_NEAR(e, upwards ? up[i][j] : right[i][j], 1e-4) << what << " " << i << j;
                }
        }
    }
}

}  // namespace
}  // namespace norvanta::test
