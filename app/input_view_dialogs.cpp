// The tree items that open dialogs, and what their confirmations do.
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>

#include "app/boundary_dialog.h"
#include "app/commands.h"
#include "app/input_view.h"
#include "app/lattice_dialog.h"
#include "app/my_tree_ctrl.h"
#include "app/property_dialogs.h"
#include "app/solver_dialog.h"
#include "fem/confirm_boundary.h"
#include "model/lattice.h"
#include "model/mesh_confirmation.h"
#include "view/text_view.h"

namespace norvanta {

void CInputView::OpenItemDialog(QTreeWidgetItem* item) {
    switch (CMyTreeCtrl::KindOf(item)) {
    case TreeItemKind::Mesh: OnMeshItem(); break;
    case TreeItemKind::Boundary: OnBoundaryItem(); break;
    case TreeItemKind::Solver: OnSolverItem(); break;
    case TreeItemKind::FluidProperty: OnFluidPropertyItem(); break;
    case TreeItemKind::SolidProperty: OnSolidPropertyItem(); break;
    default: break;
    }
}

// Runs the mesh dialog, then replaces the grid in a fixed order: choose the cell numbers, stop and
// release the old grid, store the new numbers, set up the new grids. A cancel or a refused choice
// returns before the model's grid is touched.
void CInputView::OnMeshItem() {
    Model& m = *model();
    Lattice dialog(m, window());
    if (dialog.exec() != QDialog::Accepted) return;
    std::array<int32_t, 3> numbers{};
    // Refused before anything is undone: the grid there is stays.
    if (Status chosen = ChooseMeshNumbers(m, dialog.request(), numbers); !chosen) {
        ShowMessageBox(window(), QString::fromStdString(chosen.reason()));
        return;
    }
    // The stop request goes to the 3D view before the release, and both are skipped when no mesh
    // is set.
    if (m.meshSet) {
        if (CTextView* view = The3DView()) view->RequestStop();
        ReleaseGridForNewMesh(m);
    }
    if (dialog.request().automatic) m.geometryReady = false;
    SetMesh(m, numbers);
    // The result can be dropped here, because a failed set-up has already shown its reason and
    // cleared meshSet.
    InitAfterMesh();
}

// Fluid analysis needs a mesh first and is confirmed by InitializeLattice; any other kind goes
// through ConfirmFemBoundary. boundarySet becomes true only at the end, after the confirmation
// succeeded and the result controls are shown.
void CInputView::OnBoundaryItem() {
    Model& m = *model();
    const bool fluid = m.analysisKind == AnalysisKind::Fluid;
    if (fluid && !m.meshSet) return;
    boundary dialog(m, window());
    if (dialog.exec() != QDialog::Accepted) return;
    // A refused set-up leaves the conditions unconfirmed.
    Status confirmed = Status::Ok();
    if (fluid) {
        confirmed = InitializeLattice(m);
        if (confirmed) m.panel.displayChoice = 1;
    } else {
        confirmed = ConfirmFemBoundary(m);
    }
    if (!confirmed) {
        m.boundarySet = false;
        ShowMessageBox(window(), QString::fromStdString(confirmed.reason()));
        return;
    }
    ShowResultControls(m);
    if (fluid && m.compressible) Show({"displayTemperature"}, true);
    m.boundarySet = true;
}

void CInputView::OnSolverItem() {
    SolverInput dialog(*model(), window());
    dialog.exec();
}

void CInputView::OnFluidPropertyItem() {
    PropertyLiquid dialog(*model(), window());
    if (dialog.exec() == QDialog::Accepted) FillMaterialLists(*model());
}

void CInputView::OnSolidPropertyItem() {
    PropertySolid dialog(*model(), window());
    if (dialog.exec() == QDialog::Accepted) FillMaterialLists(*model());
}

void CInputView::OnLvnItemchangedSpeciesList(int row) {
    Model& m = *model();
    const int r = m.panel.currentRegion;
    const QTableWidgetItem* name = speciesList_->item(row, 0);
    // Regions count from 1, so a current region below 1 means none is chosen. Rows without a
    // species name are ignored as well.
    if (r < 1 || !Region(m, r) || !name || name->text().isEmpty()) return;
    // speciesRow holds the row only while the modal dialog is open and returns to -1 on OK and on
    // cancel alike.
    speciesRow = row;
    boundary_plasma dialog(m, r, row, window());
    if (dialog.exec() == QDialog::Accepted) FillSpeciesRow(row, *Region(m, r));
    speciesRow = -1;
    toControls();
}

bool CInputView::InitAfterMesh() { return FinishMeshSetUp(SetUpGridsAfterMesh(*model())); }

bool CInputView::FinishMeshSetUp(const Status& grids) {
    Model& m = *model();
    Show({"temperatureContour", "vorticityContour"}, false);
    // The ranges come first because QSlider clamps setValue to its current range.
    SetSliderRanges(m);
    for (size_t axis = 0; axis < 3; ++axis) {
        const QSignalBlocker quiet(sliders_[axis]);
        // Each slider starts near the middle of its axis: 64 cells give 64 / 2 - 1 = 31. The
        // blocked signals keep this from counting as a user's move.
        sliders_[axis]->setValue(m.cellCount[axis] / 2 - 1);
    }
    if (!grids) {
        m.meshSet = false;
        ShowMessageBox(window(), QString::fromStdString(grids.reason()));
        return false;
    }
    // A failed set-up has returned by now with fieldTabsAdded_ unchanged, so a later successful
    // mesh can still add the tabs.
    if (m.plasma && m.panel.fieldGridReady && !fieldTabsAdded_) {
        const QSignalBlocker quiet(tabs_);
        tabs_->addTab(QStringLiteral("Electricity"));
        tabs_->addTab(QStringLiteral("Magnetism"));
        fieldTabsAdded_ = true;
    }
    return true;
}

}  // namespace norvanta
