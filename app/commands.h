#pragma once
// Command ids of the menus, the toolbar and the accelerators, and the
// prompts the status bar and tool tips show for them.
#include <QString>

class QWidget;

namespace norvanta {

enum CommandId : int {
    kImportStl = 32773,
    kImportMsh = 32832,
    kImportZ88 = 32839,
    kOpenSimulationFdm = 32772,
    kOpenSimulationFem = 32841,
    kFileSave = 57603,
    kExport = 32808,
    kExportOption = 32819,
    kAppExit = 57665,
    kViewToolbar = 59392,
    kViewStatusBar = 59393,
    kWindowSplit = 57653,
    kAppAbout = 57664,
    kSelectSurface = 32777,
    kSelectRegion = 32778,
    kSelectCurvedSurfaces = 32789,
    kSelectInertialFlow = 32794,
    kSelectPeriodic = 32805,
    kStartCalculation = 32804,
    kStartAnimation = 32793,
    kProjectionZ = 32814,
    kProjectionX = 32812,
    kProjectionY = 32813,
    kFlipProjection = 32816,
    kResetProcedure = 32825,
    kNextPane = 57680,
    kPreviousPane = 57681,
};

// The status-bar prompt of a command, empty for one without.
QString CommandPrompt(int id);

// Caption of every message box of the program.
inline const char* const kMessageTitle = "Norvanta ver2.0";

// A message box with the program's caption and one OK button, run modally.
void ShowMessageBox(QWidget* parent, const QString& text);

}  // namespace norvanta
