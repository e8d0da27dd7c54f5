// Saves a picture of each settings dialog, of "Export Option" and of the
// About box, as they open over an imported STL body, into a folder. Run
// under a virtual X server:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/tools/norvanta_dialog_screenshots examples/body_in_box.stl docs
#include <QDialog>
#include <QImage>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/about_dialog.h"
#include "app/boundary_dialog.h"
#include "app/display_dialog.h"
#include "app/export_file_dialog.h"
#include "app/input_view.h"
#include "app/lattice_dialog.h"
#include "app/main_doc.h"
#include "app/main_frame.h"
#include "app/norvanta_app.h"
#include "app/property_dialogs.h"
#include "app/solver_dialog.h"
#include "tools/window_wait.h"

namespace {

// Shows the dialog without a modal loop, grabs it as a picture and hides it again. WaitExposed
// gives up after 400 rounds without reporting it, so a dialog that never comes on screen is still
// grabbed; false means only that the image could not be written.
bool Save(QDialog& dialog, const std::string& path) {
    dialog.show();
    norvanta::tools::WaitExposed(dialog);
    norvanta::tools::Settle();
    const bool saved = dialog.grab().toImage().save(QString::fromLocal8Bit(path));
    dialog.hide();
    if (!saved) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BODY.stl FOLDER\n", argv[0]);
        return 2;
    }
    // Declared before the program object, so it is destroyed after it: widgets must not outlive
    // their application object.
    auto application = norvanta::StartApplication(argv[0]);
    norvanta::CNorvantaApp norvanta;
    if (!norvanta::tools::StartOnScreen(norvanta, 1200, 800)) return 1;
    norvanta::CMainFrame& frame = norvanta.mainFrame();
    if (!norvanta.document().Load(norvanta::CMainDoc::FileKind::Stl, argv[1])) return 1;
    norvanta::CInputView& panel = *frame.inputView();
    panel.RebuildFromModel();
    if (!panel.EnsureRegions()) return 1;
    // Taken only after the load and the region check, since every dialog below works on this one
    // model.
    norvanta::Model& model = *norvanta.document().model();

    const std::string folder = argv[2];
    // Each entry builds its dialog when called, so a dialog sees the model and frame as the
    // dialogs before it left them.
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> dialogs[] = {
        {"dialog_mesh.png", [&] { return std::make_unique<norvanta::Lattice>(model, &frame); }},
        {"dialog_boundary.png", [&] { return std::make_unique<norvanta::boundary>(model, &frame); }},
        {"dialog_species.png", [&] { return std::make_unique<norvanta::boundary_plasma>(model, 1, 0, &frame); }},
        {"dialog_solver.png", [&] { return std::make_unique<norvanta::SolverInput>(model, &frame); }},
        {"dialog_fluid.png", [&] { return std::make_unique<norvanta::PropertyLiquid>(model, &frame); }},
        {"dialog_solid.png", [&] { return std::make_unique<norvanta::PropertySolid>(model, &frame); }},
        {"dialog_display.png", [&] { return std::make_unique<norvanta::configlation>(model, &frame); }},
        {"dialog_export.png", [&] { return std::make_unique<norvanta::export_file>(model, &frame); }},
        {"about.png", [&] { return std::make_unique<norvanta::CAboutDlg>(&frame); }},
    };
    // The dialog made here is a temporary that dies at the end of the condition, so one is gone
    // before the next is built. The first failed save ends the run with 1 and leaves the earlier
    // pictures in the folder.
    for (const auto& [name, make] : dialogs)
        if (!Save(*make(), folder + "/" + name)) return 1;
    return 0;
}
