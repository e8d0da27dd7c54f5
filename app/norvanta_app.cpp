#include "app/norvanta_app.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <clocale>

#include "app/about_dialog.h"
#include "app/commands.h"
#include "app/main_doc.h"
#include "app/main_frame.h"
#include "files/data.h"
#include "model/lattice.h"
#include "model/reset.h"
#include "model/vec_ops.h"
#include "solver/advance/frame_advance.h"
#include "view/text_view.h"

namespace norvanta {

std::unique_ptr<QApplication> StartApplication(char* programName) {
    // QApplication keeps both for its lifetime; the command line is never parsed.
    static int argc = 1;
    static char* argv[2] = {nullptr, nullptr};
    argv[0] = programName;
    auto application = std::make_unique<QApplication>(argc, argv);
    // Qt takes the user's locale; the program's numbers are always "C".
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

CNorvantaApp::CNorvantaApp() = default;
CNorvantaApp::~CNorvantaApp() = default;

bool CNorvantaApp::InitInstance() {
    // The per-user settings key of QSettings; the program reads and writes no
    // value there, and keeps no list of recent files.
    QCoreApplication::setOrganizationName(QStringLiteral("Norvanta Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvanta"));

    document_ = std::make_unique<CMainDoc>(*this);
    frame_ = std::make_unique<CMainFrame>(*this, *document_);
    if (!frame_->OnCreate() || !frame_->OnCreateClient()) return false;
    if (!document_->OnNewDocument()) return false;
    ConnectFrameAdvance();
    frame_->InitialUpdate();
    // Without a window manager maximising gives no size: the window would
    // come up at its smallest, with the 3D view collapsed.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) frame_->resize(screen->availableGeometry().size());
    frame_->showMaximized();
    return true;
}

void CNorvantaApp::ConnectFrameAdvance() {
    Model& model = *document_->model();
    frameOutput_ = std::make_unique<Data>();
    frame_->view()->calls.advanceFrame = [this, &model, calls = SolverAdvanceCalls(model, *frameOutput_)] {
        const bool wasRunning = model.running;
        const bool advanced = AdvanceFrame(model, calls);
        // A run that stopped by itself says why, so that it does not look paused.
        if (wasRunning && !model.running && !model.runStopReason.empty()) frame_->ShowIdleStatus();
        return advanced;
    };
}

void CNorvantaApp::ClearStopReason(Model& model) {
    if (model.runStopReason.empty()) return;
    model.runStopReason.clear();
    frame_->ShowIdleStatus();
}

void CNorvantaApp::OnStartCalculation() {
    Model* found = document_->model();
    CTextView* view = The3DView();
    if (!found || !view) return;
    Model& model = *found;
    if (model.running) {
        // Pause: the timer stops at the next frame.
        model.running = false;
        view->RequestStop();
        return;
    }
    switch (model.analysisKind) {
    case AnalysisKind::Fluid:
        // A confirmed mesh whose grid could not be allocated cannot run either.
        if (!model.geometryPresent || !model.boundarySet || !model.meshSet || !model.gridAllocated) return;
        if (const Status start = CheckStartCalculation(model); !start) {
            QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kMessageTitle),
                            QString::fromStdString(start.reason()), QMessageBox::Ok, frame_.get());
            box.exec();
            return;
        }
        break;
    case AnalysisKind::FiniteElement:
        if (!((model.geometryPresent && model.boundarySet && model.hasElectronics) || model.hasForce ||
              model.hasRotation || model.hasTemperature))
            return;
        if (model.hasRotation) {
            for (int r = 0; r < model.regionCount; ++r) {
                RegionRecord* region = Region(model, r);
                if (region && region->rotationControl && VecLength(region->rotationAxis) > 0)
                    region->rotationAxis = VecNormalize(region->rotationAxis);
            }
        }
        break;
    default:
        return;
    }
    model.running = true;
    ClearStopReason(model);
    view->ClearStopRequest();
    view->OnDraw();
}

void CNorvantaApp::OnResetProcedure() {
    Model* found = document_->model();
    if (!found) return;
    Model& model = *found;
    model.running = false;
    ClearStopReason(model);
    model.time = 0;
    model.stepCount = 0;
    model.resultsLoaded = false;
    model.meshSet = false;
    const bool withConditions = model.geometryPresent && model.boundarySet;
    if (withConditions)
        ResetModel(model, kResetGeometryFlags | kResetFlowFields | kResetThermalState | kResetNormalsAndMarkers);
    // The next mesh confirmation allocates anew; no grid is kept past it.
    ReleaseFlowGrids(model);
    if (!withConditions) return;
    if (model.fieldGridAllocated) InitFieldGrid(model, kFieldRelease);
    if (CTextView* view = The3DView()) {
        view->RequestStop();
        view->OnDraw();
        view->update();
    }
    model.stepCount = 0;
}

void CNorvantaApp::OnStartAnimation() {
    Model* found = document_->model();
    if (!found) return;
    if (!found->replayPaused) {
        found->replayPaused = true;
        found->running = false;
    } else {
        found->replayPaused = false;
    }
}

void CNorvantaApp::OnAppAbout() {
    CAboutDlg about(frame_.get());
    about.exec();
}

void CNorvantaApp::OnProjectionX() {
    if (CTextView* view = The3DView()) view->ProjectAlongX();
}
void CNorvantaApp::OnProjectionY() {
    if (CTextView* view = The3DView()) view->ProjectAlongY();
}
void CNorvantaApp::OnProjectionZ() {
    if (CTextView* view = The3DView()) view->ProjectAlongZ();
}
void CNorvantaApp::OnFlipProjection() {
    if (CTextView* view = The3DView()) view->FlipProjection();
}

}  // namespace norvanta
