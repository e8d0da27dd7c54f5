#pragma once
// The one document: it makes the model and runs the File commands, choosing
// the file here and leaving the work to the file operations.
#include <memory>
#include <string>

#include "files/data.h"
#include "view/view_host.h"

namespace norvanta {

class CInputView;
class CNorvantaApp;

class CMainDoc : public ViewHost {
public:
    enum class FileKind { Stl, Msh, Z88, Dsf, Fem };

    explicit CMainDoc(const CNorvantaApp& app);
    ~CMainDoc() override;

    // Makes the one model, which lives until the program ends.
    bool OnNewDocument();

    Model* model() override { return model_.get(); }
    void RefreshResults() override;
    int selectionMode() const override;
    // Shown in a message box after the frame that failed.
    void ShowSolveFailure(const std::string& reason) override;

    // The panel stores itself here at its first update.
    void SetInputView(CInputView* panel) { inputView_ = panel; }
    CInputView* inputView() const { return inputView_; }
    // The file operations of the most recent File command; null before one.
    Data* data() const { return data_.get(); }
    // Every view but the sender shows the model anew.
    void UpdateAllViews(const void* sender);

    // File commands; each asks for its file.
    void OnImportStl() { OnLoad(FileKind::Stl); }
    void OnImportMsh() { OnLoad(FileKind::Msh); }
    void OnImportZ88() { OnLoad(FileKind::Z88); }
    void OnOpenSimulationFdm() { OnLoad(FileKind::Dsf); }
    void OnOpenSimulationFem() { OnLoad(FileKind::Fem); }
    void OnFileSave();
    // The shown flow state as a CSV file, once a step has been made.
    void OnExport();
    void OnExportOption();

    // Imports or opens a chosen file; a failure's reason is shown in a
    // message box and returned.
    Status Load(FileKind kind, const std::string& path);

private:
    void OnLoad(FileKind kind);

    const CNorvantaApp& app_;
    std::unique_ptr<Model> model_;
    std::unique_ptr<Data> data_;
    CInputView* inputView_ = nullptr;
};

}  // namespace norvanta
