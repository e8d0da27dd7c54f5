#pragma once
// Helpers of the GUI tests, which run under Xvfb with Mesa: waiting for a
// window by processing events, reading back what a view drew, finding a
// colour on screen and building small bodies.
#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "model/mesh.h"
#include "tests/support/cube_facets.h"

namespace norvanta::test {

// Runs the event loop a few passes without waiting for anything.
inline void ProcessEvents(int passes = 5) {
    for (int i = 0; i < passes; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Processes events until the widget's window is on screen; false if it
// never comes within 400 waits of 25 ms. Each wait takes its whole time, as
// the X server of a loaded machine can answer long after the last event.
inline bool WaitExposed(QWidget& widget) {
    for (int i = 0; i < 400; ++i) {
        QWindow* window = widget.window()->windowHandle();
        if (window && window->isExposed()) {
            ProcessEvents();
            return true;
        }
        QEventLoop wait;
        QTimer::singleShot(25, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return false;
}

// What the view showed after its last frame, read back with glReadPixels.
inline QImage ReadPixels(QOpenGLWidget& view) {
    view.makeCurrent();
    QOpenGLExtraFunctions* gl = view.context()->extraFunctions();
    const QSize size = view.size() * view.devicePixelRatioF();
    QImage image(size, QImage::Format_RGBA8888);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, view.defaultFramebufferObject());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    view.doneCurrent();
    return image.mirrored();  // OpenGL's rows go bottom up
}

struct Blob {
    int count = 0;
    QPointF centre;  // window pixels, y down
    QRect box;
};

// The pixels of one colour within a tolerance per channel.
inline Blob FindColour(const QImage& image, QRgb colour, int tolerance = 6, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    Blob blob;
    double sx = 0, sy = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) > tolerance || std::abs(qGreen(p) - qGreen(colour)) > tolerance ||
                std::abs(qBlue(p) - qBlue(colour)) > tolerance)
                continue;
            ++blob.count;
            sx += x;
            sy += y;
            blob.box |= QRect(x, y, 1, 1);
        }
    if (blob.count) blob.centre = QPointF(sx / blob.count, sy / blob.count);
    return blob;
}

// Pixels that are not the background colour.
inline int CountNot(const QImage& image, QRgb background, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++count;
    return count;
}

// A scratch folder of this test process, removed with it.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("norvanta-gui-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }
    std::string Write(const std::string& name, const std::string& contents) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary) << contents;
        return file.string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace norvanta::test
