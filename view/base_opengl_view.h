#pragma once
// The bottom of the 3D view chain: the OpenGL context with its own colour and
// depth buffers, and the bitmap font as 256 display lists.
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>

namespace norvanta {

class CBaseOpenGLView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    explicit CBaseOpenGLView(QWidget* parent = nullptr);
    ~CBaseOpenGLView() override;

    // One frame, whoever asks for it: the timer, a command or a panel.
    virtual void OnDraw() = 0;
    // Sets the projection of the scene.
    virtual bool SetupProjection() = 0;

    // First of the 256 font lists; 0 when no font could be built.
    unsigned fontListBase() const { return fontBase_; }
    // Bits of the depth buffer the frames are drawn with; 0 before the first size.
    int depthBits() const { return depthBits_; }
    // Client size in device pixels from the last non-empty size.
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    // A window point in device pixels.
    QPoint DevicePoint(const QPointF& logical) const;

protected:
    void initializeGL() override;
    // Stores a non-empty client size and makes buffers for it; false for an
    // empty one, which changes nothing.
    bool ResizeClient(int logicalWidth, int logicalHeight);
    // The frame draws into the view's own buffers, then shows them.
    void BindFrameBuffers();
    void PresentFrame();
    bool contextReady() const { return contextReady_; }

private:
    void BuildFont();
    void MakeFrameBuffers();
    void ReleaseFrameBuffers();
    void ReleaseGL();

    bool contextReady_ = false;
    unsigned fontBase_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
    unsigned frameBuffer_ = 0, colourBuffer_ = 0, depthBuffer_ = 0;
    int depthBits_ = 0;
};

}  // namespace norvanta
