#pragma once
// The lower pane of the main window. Its form (scene tree, result tabs and
// read-outs, condition edits) comes with the input panel; what exists is the
// pane, its place in the document and the calls the rest of the program
// makes on it.
#include <QWidget>

#include "files/species_database.h"

namespace norvanta {

class CMainDoc;

class CInputView : public QWidget {
    Q_OBJECT
public:
    CInputView(CMainDoc& document, QWidget* parent = nullptr);
    ~CInputView() override;

    // First update: the panel stores itself in the document.
    void OnInitialUpdate();
    // After every import and open: shows the loaded model and has the other
    // views redraw it.
    void RebuildFromModel();
    // Once per frame, before the 3D view draws. The panel's read-outs are
    // refreshed here once the form has them.
    void RefreshResults() {}
    // The species and reaction tables, loaded once per process.
    SpeciesTables& speciesTables() { return speciesTables_; }

private:
    CMainDoc& document_;
    SpeciesTables speciesTables_;
};

// The one input panel, which other subsystems reach; null while there is none.
CInputView* TheInputView();

}  // namespace norvanta
