#pragma once
// The one concrete 3D view. It owns the frame cycle that is the program's
// main loop: a 0 ms timer runs a frame per tick while a calculation runs or
// stored results are loaded, and every frame request is one synchronous
// frame, whoever makes it.
#include <QTimer>

#include "view/pick_opengl_view.h"

namespace norvanta {

class CTextView : public CPickOpenGLView {
    Q_OBJECT
public:
    explicit CTextView(ViewHost& host, QWidget* parent = nullptr);
    ~CTextView() override;

    // A frame request: one frame at once, drawn and then shown by the next
    // paint, or a frame that draws nothing when the view is not on screen.
    void OnDraw() override;
    bool RenderScene() override;
    void DrawAxisGizmo(double size);

    // Asks the frame cycle to stop the timer once the model is not running.
    void RequestStop() { stopRequest_ = true; }
    void ClearStopRequest() { stopRequest_ = false; }
    bool stopRequested() const { return stopRequest_; }
    bool timerArmed() const { return timer_.isActive(); }

protected:
    // A right click picks the face under the cursor; a hit runs the frame
    // that processes it.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    void OnTimer();
    void Frame();
    void ControlTimer(const Model& model);

    QTimer timer_;
    bool stopRequest_ = false;
    bool framePending_ = false;  // drawn by a request, not yet shown
};

// The one 3D view, through which other subsystems request frames and reach
// the camera; null while there is none.
CTextView* The3DView();

}  // namespace norvanta
