// Saves a picture of the main window with an STL body imported, turned a
// little on the trackball, with an engineering project opened and
// calculated, or with a fluid project run for a while with its streamlines
// shown. Run under a virtual X server:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/tools/norvanta_screenshot examples/body_in_box.stl docs/screenshot.png
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/tools/norvanta_screenshot examples/cantilever.fem docs/cantilever.png
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/tools/norvanta_screenshot examples/body_in_box.dsf docs/streamlines.png
#include <QAbstractButton>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/main_doc.h"
#include "app/input_view.h"
#include "app/main_frame.h"
#include "app/norvanta_app.h"
#include "tools/window_wait.h"
#include "view/text_view.h"

namespace {

// Frames of the fluid run before the picture, most of the example's inflow ramp.
constexpr int kFluidFrames = 60;

// As the user does it: a result tab chosen shows the streamline controls,
// "SL with Interval:" ticked, "Start calculation", and again to pause.
void RunWithStreamlines(norvanta::CNorvantaApp& norvanta) {
    norvanta::CInputView& panel = *norvanta.mainFrame().inputView();
    auto* tabs = qobject_cast<QTabBar*>(panel.control("resultTabs"));
    if (tabs) {
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
    }
    if (auto* check = qobject_cast<QAbstractButton*>(panel.control("streamlineCheck"))) check->click();
    const norvanta::Model& model = *norvanta.document().model();
    norvanta.OnStartCalculation();
    while (model.running && model.stepCount < kFluidFrames) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (model.running) norvanta.OnStartCalculation();
    norvanta::tools::Settle();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BODY.stl|PROJECT.fem|PROJECT.dsf OUTPUT.png\n", argv[0]);
        return 2;
    }
    auto application = norvanta::StartApplication(argv[0]);
    norvanta::CNorvantaApp norvanta;
    std::string path = argv[1];
    // The fluid picture is taller, down to the streamline controls.
    if (!norvanta::tools::StartOnScreen(norvanta, 960, path.ends_with(".dsf") ? 720 : 640)) return 1;
    norvanta::CMainFrame& frame = norvanta.mainFrame();

    // A run appends its frames to the project: it runs on a copy.
    const QTemporaryDir scratch;
    if (path.ends_with(".dsf")) {
        const std::string copy = scratch.filePath(QStringLiteral("run.dsf")).toStdString();
        std::error_code failed;
        if (!scratch.isValid() || !std::filesystem::copy_file(path, copy, failed)) return 1;
        path = copy;
    }
    const bool project = path.ends_with(".fem"), fluid = path.ends_with(".dsf");
    using Kind = norvanta::CMainDoc::FileKind;
    const norvanta::Status loaded =
        norvanta.document().Load(project ? Kind::Fem : fluid ? Kind::Dsf : Kind::Stl, path);
    if (!loaded) return 1;
    if (fluid) frame.inputView()->RebuildFromModel();
    norvanta::CTextView* view = norvanta::The3DView();
    view->OnDraw();
    if (fluid) {
        view->RotateView(-35, 1, 0.5f, 0);
        view->SetupProjection();
        RunWithStreamlines(norvanta);
    } else if (project) {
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
