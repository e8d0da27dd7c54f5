#include "view/text_view.h"

#include <GL/glu.h>

#include <QMouseEvent>

namespace norvanta {
namespace {

CTextView* theView = nullptr;

constexpr int kGizmoViewport = 200;  // pixels, before the device-pixel ratio

// The cone at the end of an axis, pointing along +z of the current matrix.
void Cone(double size) {
    GLUquadric* quadric = gluNewQuadric();
    if (!quadric) return;
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluCylinder(quadric, size / 10, 0, size / 6, 8, 8);
    gluDeleteQuadric(quadric);
}

}  // namespace

CTextView* The3DView() { return theView; }

CTextView::CTextView(ViewHost& host, QWidget* parent) : CPickOpenGLView(host, parent) {
    theView = this;
    timer_.setInterval(0);
    // A 0 ms timer fires once per pass of the event loop, so ticks never
    // queue up behind a long frame and input is handled between frames.
    connect(&timer_, &QTimer::timeout, this, &CTextView::OnTimer);
}

CTextView::~CTextView() {
    if (theView == this) theView = nullptr;
}

void CTextView::OnTimer() { OnDraw(); }

void CTextView::resizeGL(int width, int height) {
    if (!ResizeClient(width, height)) return;
    SetupProjection();
    // A resize shows camera kind 0; the stored kind returns with the next
    // drag, wheel step or projection command.
    SetupCamera(0, panCentre());
}

void CTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QPoint point = DevicePoint(event->position());
        if (PickAt(point.x(), point.y()) >= 1) {
            // A frame at once: a repaint still due for an earlier frame
            // would only show that one.
            OnDraw();
            event->accept();
            return;
        }
    }
    CPickOpenGLView::mouseReleaseEvent(event);
}

void CTextView::OnDraw() {
    if (contextReady() && isVisible() && !window()->isMinimized()) {
        // Qt turns a repaint() soon after the last one into a later update,
        // so a requested frame is drawn here, at once, and paint shows it.
        makeCurrent();
        Frame();
        doneCurrent();
        framePending_ = true;
        update();
        return;
    }
    // Not on screen: the model goes on advancing, nothing is drawn.
    drawing_ = false;
    Frame();
    drawing_ = true;
}

void CTextView::paintGL() {
    // The paint that shows a requested frame; any other repaint is a frame.
    if (framePending_) {
        framePending_ = false;
        PresentFrame();
        return;
    }
    Frame();
}

void CTextView::ControlTimer(const Model& model) {
    if (!stopRequest_) {
        if (model.running || model.resultsLoaded) timer_.start();
    } else if (!model.running) {
        timer_.stop();
        stopRequest_ = false;
    }
}

void CTextView::Frame() {
    host_.RefreshResults();
    Model* found = host_.model();
    if (!found) return;
    Model& model = *found;
    ControlTimer(model);
    if (!contextReady()) return;

    const bool wasRunning = model.running, wasLoaded = model.resultsLoaded;
    if (drawing_) {
        BindFrameBuffers();
        glViewport(0, 0, clientWidth(), clientHeight());
        LoadProjection();
        LoadModelView();
        ApplyClearColour();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        glLightfv(GL_LIGHT0, GL_POSITION, model.view.lightPositions[0].data());
        glLightfv(GL_LIGHT1, GL_POSITION, model.view.lightPositions[1].data());
        const GLfloat light1[4] = {0.5f, 1.0f, 0.5f, 1.0f};
        glLightfv(GL_LIGHT1, GL_DIFFUSE, light1);
        glLightfv(GL_LIGHT1, GL_SPECULAR, light1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPushMatrix();
    }
    RenderScene();
    if (drawing_) {
        glPopMatrix();
        glFinish();
        PresentFrame();
    }
    // The advance stopped the run or the replay itself: stop as on a request,
    // so that the timer does not spin over an idle model.
    if ((wasRunning && !model.running) || (wasLoaded && !model.resultsLoaded)) {
        stopRequest_ = true;
        ControlTimer(model);
    }
}

bool CTextView::RenderScene() {
    lastDocument_ = &host_;
    const Model* model = host_.model();
    if (drawing_) {
        const int side = int(kGizmoViewport * devicePixelRatioF());
        glViewport(0, 0, side, side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-15, 15, -15, 15, 0.1, 100);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // The triad turns with the model but stays in its corner.
        Matrix4 triad = modelViewMatrix();
        triad[12] = 0;
        triad[13] = 0;
        triad[3] = triad[7] = triad[11] = 0;
        triad[15] = 1;
        glLoadMatrixf(triad.data());
        DrawAxisGizmo(5.0);
        glPopMatrix();
        glViewport(0, 0, clientWidth(), clientHeight());
    }
    if (model && (model->geometryPresent || model->resultsLoaded)) DrawScene(kFrame, nullptr);
    return true;
}

void CTextView::DrawAxisGizmo(double s) {
    const float size = float(s);
    glDisable(GL_LIGHTING);

    glColor3f(0, 255, 0);
    glBegin(GL_LINES);
    glVertex3f(0, -size, 0);
    glVertex3f(0, size, 0);
    glEnd();
    glPushMatrix();
    glTranslatef(0, size, 0);
    glRotatef(-90, 1, 0, 0);
    Cone(s);
    glPopMatrix();
    DrawText(0.2f, size + 1.0f, "Y", 0, 1, 0, 1);

    glColor3f(0, 0, 255);
    glBegin(GL_LINES);
    glVertex3f(0, 0, -size);
    glVertex3f(0, 0, size);
    glEnd();
    glPushMatrix();
    glTranslatef(0, 0, size);
    DrawText(0.2f, 1.0f, "Z", 0, 0, 1, 1);
    Cone(s);
    glPopMatrix();

    glColor3f(255, 0, 0);
    glBegin(GL_LINES);
    glVertex3f(-size, 0, 0);
    glVertex3f(size, 0, 0);
    glEnd();
    DrawText(size + 0.2f, 1.0f, "X", 1, 0, 0, 1);
    glPushMatrix();
    glTranslatef(size, 0, 0);
    glRotatef(90, 0, 1, 0);
    Cone(s);
    glPopMatrix();

    glColor3ub(255, 255, 255);
    glEnable(GL_LIGHTING);
}

}  // namespace norvanta
