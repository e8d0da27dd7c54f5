#include "app/main_doc.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include "app/commands.h"
#include "app/export_file_dialog.h"
#include "app/input_view.h"
#include "app/norvanta_app.h"
#include "view/text_view.h"

namespace norvanta {
namespace {

const char* Suffix(CMainDoc::FileKind kind) {
    switch (kind) {
    case CMainDoc::FileKind::Stl: return "stl";
    case CMainDoc::FileKind::Msh: return "msh";
    case CMainDoc::FileKind::Z88: return "txt";
    case CMainDoc::FileKind::Dsf: return "dsf";
    case CMainDoc::FileKind::Fem: return "fem";
    }
    return "";
}

QWidget* DialogParent() {
    CTextView* view = The3DView();
    return view ? view->window() : nullptr;
}

// The file the user chooses, empty when the dialog is cancelled.
std::string ChooseFile(QFileDialog::AcceptMode mode, const char* suffix) {
    QFileDialog dialog(DialogParent());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(suffix));
    dialog.setNameFilter(QStringLiteral("*.") + QString::fromLatin1(suffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toLocal8Bit().toStdString();
}

void ShowMessage(const std::string& text) { ShowMessageBox(DialogParent(), QString::fromStdString(text)); }

void ShowFailure(const std::string& path, const Status& status) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kMessageTitle),
                    QString::fromLocal8Bit(path) + QStringLiteral("\n") + QString::fromStdString(status.reason()),
                    QMessageBox::Ok, DialogParent());
    box.exec();
}

// A note that needs no answer, in the main window's status bar; none
// clears what an earlier file left there.
void ShowStatus(const std::string& text) {
    auto* frame = qobject_cast<QMainWindow*>(DialogParent());
    if (!frame) return;
    if (text.empty()) frame->statusBar()->clearMessage();
    else frame->statusBar()->showMessage(QString::fromStdString(text));
}

}  // namespace

CMainDoc::CMainDoc(const CNorvantaApp& app) : app_(app) {}
CMainDoc::~CMainDoc() = default;

bool CMainDoc::OnNewDocument() {
    model_ = std::make_unique<Model>();
    return true;
}

void CMainDoc::RefreshResults() {
    if (inputView_) inputView_->RefreshResults();
}

int CMainDoc::selectionMode() const { return app_.selectionMode(); }

void CMainDoc::ShowSolveFailure(const std::string& reason) {
    // A modal box inside the frame would run the event loop, and with it
    // more frames, before this one has finished.
    QTimer::singleShot(0, [reason] { ShowMessage(reason); });
}

void CMainDoc::UpdateAllViews(const void* sender) {
    CTextView* view = The3DView();
    if (view && view != sender) view->update();
}

void CMainDoc::OnLoad(FileKind kind) {
    data_ = std::make_unique<Data>();
    // Importing or opening while a calculation runs does nothing.
    if (model_ && !model_->running) {
        const std::string path = ChooseFile(QFileDialog::AcceptOpen, Suffix(kind));
        if (!path.empty()) {
            (void)Load(kind, path);
        } else if (kind == FileKind::Stl || kind == FileKind::Msh || kind == FileKind::Z88) {
            const ImportFormat format = kind == FileKind::Stl   ? ImportFormat::Stl
                                        : kind == FileKind::Msh ? ImportFormat::Gmsh
                                                                : ImportFormat::Z88;
            data_->CancelImport(*model_, format);
            if (CTextView* view = The3DView()) view->SetZoomFactor(model_->view.zoom);
        }
    }
    // The panel is rebuilt also after a cancel or a refusal.
    if (inputView_) inputView_->RebuildFromModel();
}

Status CMainDoc::Load(FileKind kind, const std::string& path) {
    if (!data_) data_ = std::make_unique<Data>();
    if (inputView_) {
        // A plasma project loads the panel's species tables as it opens.
        data_->speciesTables = &inputView_->speciesTables();
        data_->showMessage = [](const std::string& text) { ShowMessage(text); };
    }
    Model& model = *model_;
    Status loaded = Status::Ok();
    switch (kind) {
    case FileKind::Stl: loaded = data_->ImportStl(model, path); break;
    case FileKind::Msh: loaded = data_->ImportMsh(model, path); break;
    case FileKind::Z88: loaded = data_->ImportZ88(model, path); break;
    case FileKind::Dsf: loaded = data_->OpenDsf(model, path); break;
    case FileKind::Fem: loaded = data_->OpenFem(model, path); break;
    }
    if (CTextView* view = The3DView()) {
        const bool import = kind == FileKind::Stl || kind == FileKind::Msh || kind == FileKind::Z88;
        if (import) view->SetZoomFactor(model.view.zoom);
        // Selection states belong to the mesh that was there before.
        view->ClearFaceStates();
        // A project sets the background colour the next frame clears with.
        if (!import) view->DrawScene(0, nullptr);
    }
    if (!loaded) ShowFailure(path, loaded);
    else ShowStatus(data_->notice);
    // The reader set up the grids; the panel's half of it follows.
    if (loaded && kind == FileKind::Dsf && inputView_) inputView_->FinishMeshSetUp(loaded);
    return loaded;
}

void CMainDoc::OnFileSave() {
    data_ = std::make_unique<Data>();
    Model& model = *model_;
    Status saved = Status::Ok();
    std::string path;
    if (model.analysisKind == AnalysisKind::Fluid) {
        path = ChooseFile(QFileDialog::AcceptSave, Suffix(FileKind::Dsf));
        if (!path.empty()) saved = data_->SaveDsf(model, path);
    } else if (model.analysisKind == AnalysisKind::FiniteElement) {
        path = ChooseFile(QFileDialog::AcceptSave, Suffix(FileKind::Fem));
        if (!path.empty()) saved = data_->SaveFem(model, path);
    }
    if (!saved) ShowFailure(path, saved);
}

void CMainDoc::OnExport() {
    data_ = std::make_unique<Data>();
    Model& model = *model_;
    if (model.stepCount < 1) return;
    const std::string path = ChooseFile(QFileDialog::AcceptSave, "csv");
    if (path.empty()) return;
    model.csvPath = path;
    const SpeciesTables none;
    const Status written = data_->Export(model, inputView_ ? inputView_->speciesTables() : none, path);
    if (!written) ShowMessage(written.reason());
}

void CMainDoc::OnExportOption() {
    data_ = std::make_unique<Data>();
    export_file dialog(*model_, DialogParent());
    if (dialog.exec() == QDialog::Accepted) dialog.Store(*model_);
}

}  // namespace norvanta
