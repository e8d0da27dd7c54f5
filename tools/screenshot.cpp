// Saves a picture of the main window with a torus imported from an STL file
// it writes, turned a little on the trackball. Run under a virtual X server:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/tools/norvanta_screenshot docs/screenshot.png
#include <QImage>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/main_doc.h"
#include "app/main_frame.h"
#include "app/norvanta_app.h"
#include "view/text_view.h"

namespace {

// A torus in millimetres, wound counter-clockwise seen from outside.
std::string TorusStl(double major, double minor, int around, int across) {
    auto point = [&](int i, int j) {
        const double u = 2 * M_PI * i / around, v = 2 * M_PI * j / across;
        return std::array<double, 3>{(major + minor * std::cos(v)) * std::cos(u),
                                     (major + minor * std::cos(v)) * std::sin(u), minor * std::sin(v)};
    };
    std::string stl = "solid torus\n";
    char line[160];
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            const auto a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            for (const auto& t : {std::array{a, b, c}, std::array{a, c, d}}) {
                stl += " facet normal 0 0 0\n  outer loop\n";
                for (const auto& p : t) {
                    std::snprintf(line, sizeof line, "   vertex %.6f %.6f %.6f\n", p[0], p[1], p[2]);
                    stl += line;
                }
                stl += "  endloop\n endfacet\n";
            }
        }
    return stl + "endsolid torus\n";
}

void Settle() {
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    auto application = norvanta::StartApplication(argv[0]);
    norvanta::CNorvantaApp norvanta;
    if (!norvanta.InitInstance()) return 1;
    norvanta::CMainFrame& frame = norvanta.mainFrame();
    frame.resize(960, 640);
    for (int i = 0; i < 400 && !(frame.windowHandle() && frame.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);

    const std::filesystem::path body = std::filesystem::temp_directory_path() / "norvanta-torus.stl";
    std::ofstream(body) << TorusStl(30, 12, 72, 36);
    const norvanta::Status loaded = norvanta.document().Load(norvanta::CMainDoc::FileKind::Stl, body.string());
    std::filesystem::remove(body);
    if (!loaded) return 1;
    norvanta::CTextView* view = norvanta::The3DView();
    view->OnDraw();
    view->RotateView(-55, 1, 0.3f, 0);
    view->SetZoomFactor(13);
    view->SetupProjection();
    view->OnDraw();
    Settle();
    return frame.grab().toImage().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
