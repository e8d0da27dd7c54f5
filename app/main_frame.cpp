/*
 * Builds the main window in two steps and routes its commands to the document and the application.
 * OnCreate makes the menus, status bar and toolbar, and OnCreateClient makes the two panes; both
 * run before the model exists, so whatever is installed here asks the document for its model at
 * the moment of use. InitialUpdate follows once there is a model. Actions are made by AddCommand,
 * which files them by id so that the toolbar can reuse one that a menu already has. The handlers
 * hold references to the document and the application, which must outlive the window.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "app/commands.h"
#include "app/input_view.h"
#include "app/main_doc.h"
#include "app/norvanta_app.h"
#include "fem/potential_2d.h"
#include "fem/potential_solver.h"
#include "fem/stress_solver.h"
#include "view/text_view.h"

namespace norvanta {
namespace {

// The size of one image in the strip and also the toolbar's icon size, so the images are shown
// unscaled.
constexpr QSize kButtonImage(20, 15);
constexpr QRgb kImageMask = qRgb(1, 1, 1);  // the strip's transparent colour

// The toolbar's thirteen button images in button order, loaded once.
const QImage& ToolbarStrip() {
    static const QImage strip(QStringLiteral(":/res/toolbar.png"));
    return strip;
}

// The finite-element solves a running engineering model makes in its frames.
void SetFemSolveCalls(SceneCalls& calls, ViewHost& document) {
    // Wraps a solve as a call without arguments. The model is looked up at each call, because none
    // exists yet when the calls are installed; until then a call returns GateNotMet(). The solve
    // is captured by value since the wrapper outlives this function.
    auto onModel = [&document](FemOutcome (*solve)(Model&)) {
        return [&document, solve] {
            Model* m = document.model();
            return m ? solve(*m) : GateNotMet();
        };
    };
    // A lambda without captures converts to the plain function pointer that onModel takes.
    calls.solveFemPotential2D = onModel([](Model& m) { return SolveFemPotential2D(m); });
    calls.solveFemPotential3D = onModel([](Model& m) { return SolveFemPotential3D(m); });
    calls.solveStress = onModel([](Model& m) { return SolveStress(m); });
}

}  // namespace

CMainFrame::CMainFrame(CNorvantaApp& app, CMainDoc& document)
    : QMainWindow(nullptr), app_(app), document_(document) {
    // The caption stays the program's name whatever is loaded.
    setWindowTitle(QStringLiteral("Norvanta"));
}

CMainFrame::~CMainFrame() = default;

// The window owns the action as its parent, while commands_ only points to it. An id used twice
// would leave the map with the later action, so callers that may meet an existing one ask Command
// first.
QAction* CMainFrame::AddCommand(int id, const QString& text, const std::function<void()>& handler) {
    auto* action = new QAction(text, this);
    action->setData(id);
    const QString prompt = CommandPrompt(id);
    if (!prompt.isEmpty()) {
        action->setStatusTip(prompt);
        action->setToolTip(prompt);
    }
    // An empty handler leaves the action unconnected: the two show/hide entries of the View menu
    // use their toggled signal instead.
    if (handler) connect(action, &QAction::triggered, this, handler);
    commands_[id] = action;
    return action;
}

// Uses find because operator[] would add a null entry for an unknown id.
QAction* CMainFrame::Command(int id) const {
    auto found = commands_.find(id);
    return found == commands_.end() ? nullptr : found->second;
}

bool CMainFrame::OnCreate() {
    const QImage& strip = ToolbarStrip();
    // Thirteen images of 20 by 15 need a strip of at least 260 by 15 pixels. An image that failed
    // to load has width 0 and fails the same test, before any menu is made.
    if (strip.width() < 13 * kButtonImage.width() || strip.height() < kButtonImage.height()) return false;
    // The handlers run long after this function returns. Capturing these references by reference
    // is still valid, since they name the objects themselves and not local copies.
    CMainDoc& doc = document_;
    CNorvantaApp& app = app_;

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    QMenu* models = file->addMenu(QStringLiteral("Open 3D model"));
    models->addAction(AddCommand(kImportStl, QStringLiteral("Fluid dynamics(.stl)"), [&doc] { doc.OnImportStl(); }));
    models->addAction(AddCommand(kImportMsh, QStringLiteral("Engineering (.msh)"), [&doc] { doc.OnImportMsh(); }));
    models->addAction(AddCommand(kImportZ88, QStringLiteral("Engineering Z88(.txt)"), [&doc] { doc.OnImportZ88(); }));
    QMenu* simulations = file->addMenu(QStringLiteral("Open Simulation"));
    simulations->addAction(
        AddCommand(kOpenSimulationFdm, QStringLiteral("Fluid  dynamics-FDM(.dsf)"), [&doc] { doc.OnOpenSimulationFdm(); }));
    simulations->addAction(
        AddCommand(kOpenSimulationFem, QStringLiteral("Engineering-FEM(.fem)"), [&doc] { doc.OnOpenSimulationFem(); }));
    file->addAction(AddCommand(kFileSave, QStringLiteral("Save"), [&doc] { doc.OnFileSave(); }));
    file->addAction(AddCommand(kExport, QStringLiteral("Export"), [&doc] { doc.OnExport(); }));
    file->addAction(AddCommand(kExportOption, QStringLiteral("Export Option"), [&doc] { doc.OnExportOption(); }));
    file->addAction(AddCommand(kAppExit, QStringLiteral("Exit"), [this] { close(); }));

    // The toolbar and status bar are made before the View menu, whose entries connect to both. The
    // toolbar joins the window only after its buttons are in.
    toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setIconSize(kButtonImage);
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    setStatusBar(new QStatusBar(this));
    QStatusBar* status = statusBar();
    // The idle text whenever no prompt is shown.
    connect(status, &QStatusBar::messageChanged, this, [this](const QString& message) {
        // The idle text is itself a message and is never empty, so showing it from here does not
        // set this off again.
        if (message.isEmpty()) ShowIdleStatus();
    });
    ShowIdleStatus();

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("View"));
    QAction* showToolbar = AddCommand(kViewToolbar, QStringLiteral("Toolbar"), {});
    showToolbar->setCheckable(true);
    showToolbar->setChecked(true);
    // The link runs both ways, because the toolbar can also be hidden from the window's own
    // context menu. It does not loop: setChecked emits toggled only when the state changes.
    connect(showToolbar, &QAction::toggled, toolBar_, &QWidget::setVisible);
    connect(toolBar_, &QToolBar::visibilityChanged, showToolbar, &QAction::setChecked);
    viewMenu->addAction(showToolbar);
    QAction* showStatus = AddCommand(kViewStatusBar, QStringLiteral("Status Bar"), {});
    showStatus->setCheckable(true);
    showStatus->setChecked(true);
    connect(showStatus, &QAction::toggled, status, &QWidget::setVisible);
    viewMenu->addAction(showStatus);
    // The bar stays where the user drags it; Split starts it again from the middle.
    viewMenu->addAction(AddCommand(kWindowSplit, QStringLiteral("Split"), [this] {
        // The splitter is null until OnCreateClient has run. For a height of 600 both panes get
        // 300.
        const int half = splitter_ ? splitter_->height() / 2 : 0;
        if (splitter_) splitter_->setSizes({half, half});
    }));

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(AddCommand(kAppAbout, QStringLiteral("About Norvanta..."), [&app] { app.OnAppAbout(); }));

    // The rows stand in the order of the strip's images, so moving or adding a button means
    // changing the strip as well. Id 0 is a separator. About has no handler here because the Help
    // menu has already made its action.
    const std::pair<int, std::function<void()>> buttons[] = {
        {kAppAbout, {}},
        {0, {}},
        {kSelectSurface, [&app] { app.OnSelectSurface(); }},
        {kSelectRegion, [&app] { app.OnSelectRegion(); }},
        {kSelectCurvedSurfaces, [&app] { app.OnSelectCurvedSurfaces(); }},
        {kSelectInertialFlow, [&app] { app.OnSelectInertialFlow(); }},
        {kSelectPeriodic, [&app] { app.OnSelectPeriodic(); }},
        {0, {}},
        {kStartCalculation, [&app] { app.OnStartCalculation(); }},
        {kStartAnimation, [&app] { app.OnStartAnimation(); }},
        {0, {}},
        {kProjectionZ, [&app] { app.OnProjectionZ(); }},
        {kProjectionX, [&app] { app.OnProjectionX(); }},
        {kProjectionY, [&app] { app.OnProjectionY(); }},
        {kFlipProjection, [&app] { app.OnFlipProjection(); }},
        {kResetProcedure, [&app] { app.OnResetProcedure(); }},
    };
    // Counts buttons only, since separators have no image: kStartCalculation is the ninth row but
    // the seventh button, so its image is 6 and starts at x = 120.
    int image = 0;
    for (const auto& [id, handler] : buttons) {
        if (id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        // A command that is already in a menu keeps its one action, so the icon set below belongs
        // to the menu entry too.
        QAction* button = Command(id);
        if (!button) button = AddCommand(id, CommandPrompt(id), handler);
        // In this format setPixel takes a full colour with alpha, so that writing 0 makes a pixel
        // fully transparent.
        QImage picture = strip.copy(QRect(QPoint(image * kButtonImage.width(), 0), kButtonImage))
                             .convertToFormat(QImage::Format_ARGB32);
        // Only red, green and blue are compared, as the alpha bits are masked off. The mask is
        // 0x010101, so pure black in an image stays visible.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == (kImageMask & 0xFFFFFF)) picture.setPixel(x, y, 0);
        button->setIcon(QIcon(QPixmap::fromImage(picture)));
        toolBar_->addAction(button);
        ++image;
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);

    // These two are in no menu; adding them to the window itself is what makes their shortcuts
    // work.
    for (int id : {kNextPane, kPreviousPane}) {
        QAction* pane = AddCommand(id, {}, [this] { MovePaneFocus(); });
        pane->setShortcut(id == kNextPane ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6));
        addAction(pane);
    }
    return true;
}

// The order of the addWidget calls puts the 3D view on top and gives it index 0 for the stretch
// factors.
bool CMainFrame::OnCreateClient() {
    splitter_ = new QSplitter(Qt::Vertical, this);
    view_ = new CTextView(document_, splitter_);
    view_->SetResultDisplayCalls();
    view_->SetSelectionCalls();
    // The text has no timeout and stays until another message replaces it; an empty one brings
    // back the idle text.
    connect(view_, &CPickOpenGLView::statusMessage, this, [this](const QString& text) { statusBar()->showMessage(text); });
    SetFemSolveCalls(view_->calls, document_);
    inputView_ = new CInputView(document_, splitter_);
    splitter_->addWidget(view_);
    splitter_->addWidget(inputView_);
    // Neither pane can be dragged down to nothing.
    splitter_->setChildrenCollapsible(false);
    // The 3D view takes most of the window.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);
    return true;
}

// Must come after OnCreateClient, which sets both pointers.
void CMainFrame::InitialUpdate() {
    inputView_->OnInitialUpdate();
    view_->update();
}

void CMainFrame::ShowIdleStatus() {
    const Model* model = document_.model();
    // The first call comes from OnCreate, when there is no model yet, and shows "Ready".
    const bool stopped = model && !model->runStopReason.empty();
    statusBar()->showMessage(stopped ? QString::fromStdString(model->runStopReason) : QStringLiteral("Ready"));
}

// With two panes, the next and the previous pane are the other one.
void CMainFrame::MovePaneFocus() {
    if (!view_ || !inputView_) return;
    // When the focus is in neither pane, or in a field inside the input panel, it goes to the 3D
    // view.
    if (view_->hasFocus()) inputView_->setFocus();
    else view_->setFocus();
}

}  // namespace norvanta
