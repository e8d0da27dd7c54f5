// Saves a picture of the input panel with an STL body imported, one object
// added from the scene tree's menu, given a Temperature control and
// selected. Run under a virtual X server:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/tools/norvanta_panel_screenshot examples/body_in_box.stl docs/input_panel.png
#include <QImage>
#include <QSplitter>
#include <cstdio>

#include "app/input_view.h"
#include "app/main_doc.h"
#include "app/main_frame.h"
#include "app/my_tree_ctrl.h"
#include "app/norvanta_app.h"
#include "tools/window_wait.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BODY.stl OUTPUT.png\n", argv[0]);
        return 2;
    }
    auto application = norvanta::StartApplication(argv[0]);
    norvanta::CNorvantaApp norvanta;
    if (!norvanta::tools::StartOnScreen(norvanta, 1200, 800)) return 1;
    norvanta::CMainFrame& frame = norvanta.mainFrame();
    frame.splitter()->setSizes({500, 260});

    if (!norvanta.document().Load(norvanta::CMainDoc::FileKind::Stl, argv[1])) return 1;
    norvanta::CInputView& panel = *frame.inputView();
    panel.RebuildFromModel();
    norvanta::CMyTreeCtrl& tree = panel.tree();
    tree.OnAddNewObject();
    tree.OnAddControl(tree.RegionItem(2), norvanta::ControlKind::Temperature);
    tree.setCurrentItem(tree.RegionItem(2));
    norvanta::tools::Settle();
    return panel.grab().toImage().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
