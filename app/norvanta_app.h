#pragma once
// The application object: start-up, the selection mode, and the toolbar's
// run, selection, projection and About commands.
#include <QApplication>
#include <memory>

namespace norvanta {

class CMainDoc;
class CMainFrame;
class Data;
struct Model;

// The Qt application for the program: it sees only the program's name, and
// numbers are read and written with the "C" numeric locale.
std::unique_ptr<QApplication> StartApplication(char* programName);

class CNorvantaApp {
public:
    CNorvantaApp();
    ~CNorvantaApp();
    CNorvantaApp(const CNorvantaApp&) = delete;
    CNorvantaApp& operator=(const CNorvantaApp&) = delete;

    // Creates the document, the main frame with its two views and the model,
    // and shows the window maximised; false ends the program.
    bool InitInstance();

    // 0 single surface, 1 volume region, 2 connected curved surfaces, 4 free
    // outflow, 5 periodic; 3 is never set.
    int selectionMode() const { return selectionMode_; }
    CMainDoc& document() const { return *document_; }
    CMainFrame& mainFrame() const { return *frame_; }

    void OnStartCalculation();
    void OnResetProcedure();
    void OnStartAnimation();
    void OnAppAbout();
    void OnSelectSurface() { selectionMode_ = 0; }
    void OnSelectRegion() { selectionMode_ = 1; }
    void OnSelectCurvedSurfaces() { selectionMode_ = 2; }
    void OnSelectInertialFlow() { selectionMode_ = 4; }
    void OnSelectPeriodic() { selectionMode_ = 5; }
    void OnProjectionX();
    void OnProjectionY();
    void OnProjectionZ();
    void OnFlipProjection();

private:
    // Each frame of the 3D view advances the document's model by the solver.
    void ConnectFrameAdvance();
    // A new or reset run has not stopped: the status bar no longer says why.
    void ClearStopReason(Model& model);

    int selectionMode_ = 0;
    // The frame and its views go before the document they show.
    std::unique_ptr<CMainDoc> document_;
    std::unique_ptr<CMainFrame> frame_;
    // Writes the frames and restart files of a run.
    std::unique_ptr<Data> frameOutput_;
};

}  // namespace norvanta
