// The scene tree's right-click menus and the object and control commands.
#include <QMenu>
#include <QSignalBlocker>

#include "app/commands.h"
#include "app/display_dialog.h"
#include "app/input_view.h"
#include "app/my_tree_ctrl.h"
#include "files/project_sections.h"
#include "view/text_view.h"

namespace norvanta {
namespace {

// "Add New Control" entries in menu order.
constexpr ControlKind kMenuControls[] = {ControlKind::Velocity, ControlKind::Rotation,    ControlKind::Temperature,
                                         ControlKind::Pressure, ControlKind::Density,     ControlKind::Mhd,
                                         ControlKind::Electronics, ControlKind::Force, ControlKind::Displacement};

// Rotation, Temperature and Pressure are never greyed. Electronics, Force and Displacement need a
// finite-element model, where Velocity, Density and Mhd are greyed; in other models Mhd also needs
// plasma set.
bool Greyed(const Model& model, ControlKind kind) {
    if (model.analysisKind == AnalysisKind::FiniteElement)
        return kind == ControlKind::Velocity || kind == ControlKind::Density || kind == ControlKind::Mhd;
    return kind == ControlKind::Electronics || kind == ControlKind::Force || kind == ControlKind::Displacement ||
           (kind == ControlKind::Mhd && !model.plasma);
}

}  // namespace

// Region 0 gets no menu, as region menus start at index 1. `position` is in viewport coordinates,
// as itemAt expects, and is mapped to the screen for the menu.
void CMyTreeCtrl::OnContextMenu(const QPoint& position) {
    QTreeWidgetItem* item = itemAt(position);
    if (!item) return;
    const QPoint at = viewport()->mapToGlobal(position);
    switch (KindOf(item)) {
    case TreeItemKind::Objects: OpenObjectsMenu(at); break;
    case TreeItemKind::Region:
        if (RegionOf(item) >= 1) OpenRegionMenu(item, at);
        break;
    case TreeItemKind::Control: OpenControlMenu(item, at); break;
    default: break;
    }
}

void CMyTreeCtrl::OpenObjectsMenu(const QPoint& at) {
    setCurrentItem(objects_);
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Display")), &QAction::triggered, this, &CMyTreeCtrl::OnDisplay);
    connect(menu.addAction(QStringLiteral("Add New Object")), &QAction::triggered, this, &CMyTreeCtrl::OnAddNewObject);
    menu.exec(at);
}

void CMyTreeCtrl::OpenRegionMenu(QTreeWidgetItem* item, const QPoint& at) {
    setCurrentItem(item);
    const Model* model = panel_.model();
    if (!model) return;
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    // Region 1 can take controls but not be deleted; Delete starts at region 2.
    remove->setEnabled(RegionOf(item) >= 2);
    connect(remove, &QAction::triggered, this, [this, item] { OnDeleteObject(item); });
    QMenu* controls = menu.addMenu(QStringLiteral("Add New Control"));
    for (ControlKind kind : kMenuControls) {
        QAction* add = controls->addAction(QString::fromLatin1(ControlName(kind)));
        add->setEnabled(!Greyed(*model, kind));
        connect(add, &QAction::triggered, this, [this, item, kind] { OnAddControl(item, kind); });
    }
    // exec returns after the chosen action's handler has run, and Delete frees `item` there, so
    // `item` must not be used after this line.
    menu.exec(at);
}

void CMyTreeCtrl::OpenControlMenu(QTreeWidgetItem* item, const QPoint& at) {
    setCurrentItem(item);
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Delete")), &QAction::triggered, this, [this, item] { OnDeleteControl(item); });
    menu.exec(at);
}

void CMyTreeCtrl::OnAddNewObject() {
    Model* model = panel_.model();
    if (!model || !panel_.EnsureRegions()) return;
    panel_.SetObjectsAdded();
    if (Status added = AddObject(*model, itemCounter_, panel_.SolidListRow()); !added) {
        panel_.ShowStatus(QString::fromStdString(added.reason()));
        return;
    }
    // The new region is the last one, so a count of 4 after the add gives index 3. itemCounter_
    // moves on after a success, so a failed add does not use up a value.
    const int r = model->regionCount - 1;
    AddRegionItem(r, QString::fromLocal8Bit(RecordName(Region(*model, r)->name)));
    ++itemCounter_;
    panel_.OnObjectAdded();
}

void CMyTreeCtrl::OnDisplay() {
    Model* model = panel_.model();
    if (!model) return;
    configlation dialog(*model, window());
    if (dialog.exec() != QDialog::Accepted) return;
    model->colourRefs = dialog.colours();
    SetColoursFromRefs(*model);
    if (CTextView* view = The3DView()) {
        view->DrawScene(0, nullptr);
        view->update();
    }
}

// The model goes first: if DeleteObject refuses, the tree stays as it is. `r` is read beforehand
// because `item` is gone when the later items are renumbered.
void CMyTreeCtrl::OnDeleteObject(QTreeWidgetItem* item) {
    Model* model = panel_.model();
    const int r = RegionOf(item);
    if (!model || !DeleteObject(*model, r)) return;
    {
        // No other item becomes current: the deleted object leaves none.
        const QSignalBlocker quiet(this);
        delete item;
        setCurrentItem(nullptr);
    }
    // Region indices above the deleted one drop by one, and the tree holds copies of them in
    // region and control items. Deleting region 2 of 2, 3 and 4 turns 3 into 2 and 4 into 3;
    // without this, later commands would act on the wrong region.
    for (int i = 0; i < objects_->childCount(); ++i) {
        QTreeWidgetItem* later = objects_->child(i);
        if (RegionOf(later) <= r) continue;
        later->setData(0, kRegionRole, RegionOf(later) - 1);
        for (int c = 0; c < later->childCount(); ++c) later->child(c)->setData(0, kRegionRole, RegionOf(later));
    }
    // With the tree's signals blocked, nothing announced that the current item went away, so the
    // panel is told directly.
    panel_.OnCurrentRegionCleared();
}

void CMyTreeCtrl::OnDeleteControl(QTreeWidgetItem* item) {
    Model* model = panel_.model();
    if (!model || !DeleteControl(*model, RegionOf(item), ControlOf(item))) return;
    // Keeps the deletion from making a neighbour current and announcing it; the block lasts to the
    // end of the function.
    const QSignalBlocker quiet(this);
    delete item;
    setCurrentItem(nullptr);
}

void CMyTreeCtrl::OnAddControl(QTreeWidgetItem* regionItem, ControlKind kind) {
    Model* model = panel_.model();
    if (!model || !panel_.EnsureRegions()) return;
    // Only Added gets a tree item. AddedWithoutItem and Refused still go on to toControls(), while
    // the plasma message returns before it.
    switch (AddControl(*model, RegionOf(regionItem), kind)) {
    case ControlAdd::Added: AddControlItem(regionItem, kind); break;
    case ControlAdd::EnvironmentNotPlasma:
        panel_.ShowMessage(QStringLiteral("Please select Plasma-Checkbox for Environment before here."));
        return;
    case ControlAdd::AddedWithoutItem:
    case ControlAdd::Refused: break;
    }
    panel_.toControls();
}

}  // namespace norvanta
