// Saves a picture of the main window with an STL body imported, turned a
// little on the trackball, or with an engineering project opened and
// calculated. Run under a virtual X server:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/tools/norvanta_screenshot examples/body_in_box.stl docs/screenshot.png
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/tools/norvanta_screenshot examples/cantilever.fem docs/cantilever.png
#include <QImage>
#include <cstdio>
#include <string>

#include "app/main_doc.h"
#include "app/main_frame.h"
#include "app/norvanta_app.h"
#include "tools/window_wait.h"
#include "view/text_view.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BODY.stl|PROJECT.fem OUTPUT.png\n", argv[0]);
        return 2;
    }
    auto application = norvanta::StartApplication(argv[0]);
    norvanta::CNorvantaApp norvanta;
    if (!norvanta::tools::StartOnScreen(norvanta, 960, 640)) return 1;
    norvanta::CMainFrame& frame = norvanta.mainFrame();

    const std::string path = argv[1];
    const bool project = path.size() > 4 && path.compare(path.size() - 4, 4, ".fem") == 0;
    using Kind = norvanta::CMainDoc::FileKind;
    const norvanta::Status loaded = norvanta.document().Load(project ? Kind::Fem : Kind::Stl, path);
    if (!loaded) return 1;
    norvanta::CTextView* view = norvanta::The3DView();
    view->OnDraw();
    if (project) {
        // "Start calculation", then frames until the results show.
        norvanta.OnStartCalculation();
        norvanta::tools::Settle();
    } else {
        view->RotateView(-35, 1, 0.5f, 0);
        view->SetZoomFactor(17);
        view->SetupProjection();
    }
    view->OnDraw();
    norvanta::tools::Settle();
    return frame.grab().toImage().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
