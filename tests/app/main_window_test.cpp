// The main window as the user meets it: caption, menus, toolbar with its
// images and prompts, the status bar, the split panes and the About box.
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app/commands.h"
#include "model/lattice.h"
#include "tests/app/app_fixture.h"

namespace norvanta::test {
namespace {

using MainWindow = AppTest;

// A menu's entries as "text id", submenus as "text >" followed by theirs.
QStringList Entries(const QMenu& menu, const QString& indent = {}) {
    // Walks the menu depth first, so a submenu's entries follow its caption directly, two spaces
    // further in for each level. The result is a flat list that one comparison can check for text,
    // id, order and nesting.
    QStringList entries;
    for (QAction* action : menu.actions()) {
        // Separators have no text or command and would only add empty lines to the expected lists.
        if (action->isSeparator()) continue;
        if (action->menu()) {
            entries << indent + action->text() + " >";
            entries << Entries(*action->menu(), indent + "  ");
        } else {
            // An action without a command number would read as 0 here, since an empty QVariant
            // converts to 0, and so would show up in the comparison.
            entries << indent + action->text() + " " + QString::number(action->data().toInt());
        }
    }
    return entries;
}

TEST_F(MainWindow, MenusHoldTheirCommandsInOrder) {
    QStringList menus;
    for (QAction* action : frame().menuBar()->actions()) menus << action->text();
    EXPECT_EQ(menus, (QStringList{"File", "View", "Help"}));
    const QList<QAction*> top = frame().menuBar()->actions();
    // The captions are compared character for character, including the doubled space in one of the
    // simulation entries.
    EXPECT_EQ(Entries(*top[0]->menu()),
              (QStringList{"Open 3D model >", "  Fluid dynamics(.stl) 32773", "  Engineering (.msh) 32832",
                           "  Engineering Z88(.txt) 32839", "Open Simulation >", "  Fluid  dynamics-FDM(.dsf) 32772",
                           "  Engineering-FEM(.fem) 32841", "Save 57603", "Export 32808", "Export Option 32819",
                           "Exit 57665"}));
    EXPECT_EQ(Entries(*top[1]->menu()), (QStringList{"Toolbar 59392", "Status Bar 59393", "Split 57653"}));
    EXPECT_EQ(Entries(*top[2]->menu()), (QStringList{"About Norvanta... 57664"}));
}

TEST_F(MainWindow, ToolbarHasSixteenEntriesWithPromptsAndImagesOfTheirOwn) {
    QList<int> ids;
    QList<QAction*> buttons;
    for (QAction* action : frame().toolBar()->actions()) {
        // A separator is recorded as 0, so the comparison fixes the grouping of the buttons as
        // well as their order. The sixteen entries are thirteen buttons and three separators.
        ids << (action->isSeparator() ? 0 : action->data().toInt());
        if (!action->isSeparator()) buttons << action;
    }
    EXPECT_EQ(ids, (QList<int>{57664, 0, 32777, 32778, 32789, 32794, 32805, 0, 32804, 32793, 0, 32814, 32812, 32813,
                               32816, 32825}));
    EXPECT_EQ(frame().toolBar()->iconSize(), QSize(20, 15));
    // Covers the twelve buttons other than About, looked up by command number and not by position.
    const std::pair<int, const char*> prompts[] = {
        {32777, "Select a surface individually"}, {32778, "Select region which consists of volume"},
        {32789, "Select curved surfaces connecting each other"}, {32793, "Start animation saved previously"},
        {32794, "Where fluid can flow inertially"}, {32804, "Start calculation"},
        {32805, "Where volume is connected periodically"}, {32812, "Projection along with X axis"},
        {32813, "Projection along with Y axis"}, {32814, "Projection along with Z axis"},
        {32816, "Flip projection"}, {32825, "Reset procedure"},
    };
    for (const auto& [id, prompt] : prompts) {
        QAction* action = frame().Command(id);
        // A missing command ends the test here, because the next lines dereference the action.
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->statusTip(), QString::fromLatin1(prompt)) << id;
        EXPECT_EQ(action->toolTip(), QString::fromLatin1(prompt)) << id;
    }
    // Thirteen different images, each with the strip's mask colour transparent.
    QList<QImage> images;
    // Compares each image with those before it, so after the loop the thirteen are known to differ
    // from one another.
    for (QAction* button : buttons) {
        // Converting to one format makes the alpha value readable per pixel and keeps the later
        // image comparison from depending on how the icon was stored.
        const QImage image = button->icon().pixmap(QSize(20, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(20, 15));
        // The two counts add up to the 300 pixels of a 20 x 15 image. Requiring more than 20 of
        // both rules out an empty picture as well as one whose mask colour was left opaque.
        int clear = 0, drawn = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) (qAlpha(image.pixel(x, y)) == 0 ? clear : drawn)++;
        EXPECT_GT(clear, 20) << button->data().toInt();
        EXPECT_GT(drawn, 20) << button->data().toInt();
        EXPECT_FALSE(images.contains(image)) << button->data().toInt();
        images << image;
    }
    // In the window each button shows its image over the bar's own background.
    const QImage window = frame().grab().toImage();
    for (QAction* button : buttons) {
        QWidget* widget = frame().toolBar()->widgetForAction(button);
        ASSERT_NE(widget, nullptr);
        // The button's origin is mapped to window coordinates because the picture was taken of the
        // whole window.
        const QImage shown = window.copy(QRect(widget->mapTo(&frame(), QPoint(0, 0)), widget->size()));
        // The image is taken to be centred in its button. In a button of 26 x 21, for example, it
        // would start at (3, 3).
        const QRect image(QPoint((shown.width() - 20) / 2, (shown.height() - 15) / 2), QSize(20, 15));
        // The pixel two rows below the top edge, in the middle, lies above the image and gives the
        // bar's own colour. Counting that colour inside the image's rectangle tells how much of
        // the bar shows through.
        const int bar = FindColour(shown, shown.pixel(shown.width() / 2, 2), 6, image).count;
        const int drawn = image.width() * image.height() - bar;
        EXPECT_GT(drawn, 20) << button->data().toInt();
        // Fewer than 280 drawn pixels means that more than 20 of the 300 still show the bar.
        EXPECT_LT(drawn, 20 * 15 - 20) << button->data().toInt() << ": the mask colour must show the bar";
    }
}

TEST_F(MainWindow, StatusBarShowsPromptsAndIsReadyOtherwise) {
    QStatusBar* status = frame().statusBar();
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Ready"));
    // Sends the status tip as hovering over the button would, without depending on the position of
    // the mouse.
    frame().Command(kFlipProjection)->showStatusText(frame().toolBar());
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Flip projection"));
    // A plain QStatusBar would report an empty message after this, so the Ready expected next has
    // to be put back by the program.
    status->clearMessage();
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Ready"));
}

// Each command is triggered twice, to hide the bar and to bring it back, which also shows that the
// command still works while its bar is hidden.
TEST_F(MainWindow, ViewMenuShowsAndHidesTheBars) {
    Trigger(kViewToolbar);
    EXPECT_FALSE(frame().toolBar()->isVisible());
    Trigger(kViewToolbar);
    EXPECT_TRUE(frame().toolBar()->isVisible());
    Trigger(kViewStatusBar);
    EXPECT_FALSE(frame().statusBar()->isVisible());
    Trigger(kViewStatusBar);
    EXPECT_TRUE(frame().statusBar()->isVisible());
}

TEST_F(MainWindow, SplitPanesHoldThe3dViewAboveTheInputPanel) {
    QSplitter* splitter = frame().splitter();
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(splitter->widget(0), The3DView());
    EXPECT_EQ(splitter->widget(1), TheInputView());
    EXPECT_EQ(doc().inputView(), TheInputView());
    EXPECT_GT(The3DView()->height(), TheInputView()->height());
    EXPECT_GT(TheInputView()->height(), 0);
    // Makes the panes clearly unequal first, so that equal heights afterwards are the work of the
    // Split command.
    splitter->setSizes({600, 50});
    Trigger(kWindowSplit);
    // The heights may differ by the handle's width, and by one more pixel for an odd total that
    // cannot be halved.
    EXPECT_LE(std::abs(splitter->sizes()[0] - splitter->sizes()[1]), splitter->handleWidth() + 1);
}

// The program's own view computes and draws the results: a temperature
// field's legend runs from red at the top to blue at the bottom.
TEST_F(MainWindow, FluidResultsShowInThe3dView) {
    // No file is opened: the grid is described by hand. Nine points 0.01 apart span 8 * 0.01 =
    // 0.08, twice the half extent of 0.04.
    Model& m = model();
    m.cellCount = {9, 9, 9};
    m.cellSize = {0.01, 0.01, 0.01};
    m.gridMin = {-0.04, -0.04, -0.04};
    m.halfExtent = {0.04, 0.04, 0.04};
    // Allocation and initialisation must both succeed before the loop below writes into the cells,
    // and the cell centres it reads are expected to be set by then.
    ASSERT_TRUE(AllocateCellGrid(m));
    ASSERT_TRUE(InitializeLattice(m));
    for (size_t o = 0; o < m.fluidGrid.size(); ++o) {
        FluidCell& c = m.fluidGrid.view().data[o];
        c.regionId = 1;
        // A field linear in x gives a known range: 260 at x = -0.04 and 340 at x = 0.04. It does
        // not vary with y or z.
        c.temperature = 300 + 1000 * c.centre[0];
    }
    // These flags are set by hand, since no import has run that could set them.
    m.geometryPresent = true;
    m.view.geometryLoaded = true;
    m.displayQuantity = DisplayQuantity::Temperature;
    m.stepCount = 2;
    m.time = 1;
    // Draws directly and reads the pixels straight afterwards, so the picture is the one made from
    // this field and not an earlier frame.
    view().OnDraw();
    const QImage image = ReadPixels(view());
    // The legend's 640 x 480 canvas is stretched over the view.
    auto band = [&](int b) {
        // Gives the colour at legend band b by scaling canvas coordinates to the image. Band 0 is
        // at y = 110 and band 9 at y = 290 of 480, which in a view 960 pixels high are rows 220
        // and 580.
        return image.pixel(int(40.0 / 640 * image.width()), int((110.0 + 20 * b) / 480 * image.height()));
    };
    // Asks for a clear dominance of one channel and not for an exact colour, so shading or
    // rounding in the picture does not decide the test.
    EXPECT_GT(qRed(band(0)), 4 * qBlue(band(0)));
    EXPECT_GT(qBlue(band(9)), 4 * qRed(band(9)));
    // The minimum is that of x index 2, not 0: the two outermost layers along x do not count
    // towards the displayed range. The indices in y and z are free because the field depends on x
    // alone.
    EXPECT_EQ(m.temperatureMin, 300 + 1000 * m.fluidGrid(2, 0, 0).centre[0]);
}

TEST_F(MainWindow, AboutBoxFromToolbarAndHelpMenu) {
    // The same box has to come from the toolbar's first button and from the command in the Help
    // menu; the list of texts starts empty for each.
    for (QAction* action : {frame().toolBar()->actions().front(), frame().Command(kAppAbout)}) {
        QStringList seen;
        // The answer is set up before the trigger, because the box has to be read and accepted
        // while it is open. The texts are compared after the trigger has returned.
        AnswerDialog<QDialog>([&seen](QDialog& box) {
            seen << box.windowTitle();
            for (QLabel* label : box.findChildren<QLabel*>()) seen << label->text();
            box.accept();
        });
        action->trigger();
        EXPECT_EQ(seen, (QStringList{
                            "About Norvanta", "Norvanta version 1.0",
                            "  Norvanta can calculate flow mechanics, strain, displacement, electricity,  heat transfer,  etc. ",
                            "  We have no responsibility for any unexpected result compared to this software. Please "
                            "be aware of applicability."}));
    }
}

TEST_F(MainWindow, ExitClosesTheWindow) {
    // The window is closed but still exists afterwards, since the fixture can be asked for its
    // visibility.
    Trigger(kAppExit);
    EXPECT_FALSE(frame().isVisible());
}

}  // namespace
}  // namespace norvanta::test
