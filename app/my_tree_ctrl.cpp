/*
 * Fills the scene tree from the model and finds or removes its items. Each item stores its kind
 * and, where it has them, its region number and control kind as item data; the static readers turn
 * these back into values, so no lookup relies on an item's text or position. Build starts over
 * from an empty tree and sets objects_, the parent under which region items are added and
 * searched.
 */
#include "app/my_tree_ctrl.h"

#include <QSignalBlocker>

#include "app/input_view.h"
#include "model/model.h"

namespace norvanta {
// One value for the whole program, returned by reference so that callers can both read and set it;
// it starts at 0, the region kind.
int& SceneTreeKind() {
    static int kind = 0;
    return kind;
}

CMyTreeCtrl::CMyTreeCtrl(CInputView& panel, QWidget* parent) : QTreeWidget(parent), panel_(panel) {
    setObjectName(QStringLiteral("sceneTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    // With this policy a right click emits the signal connected below instead of opening a menu of
    // Qt's own.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTreeWidget::customContextMenuRequested, this, &CMyTreeCtrl::OnContextMenu);
}

TreeItemKind CMyTreeCtrl::KindOf(const QTreeWidgetItem* item) {
    return TreeItemKind(item->data(0, kKindRole).toInt());
}

// A missing number must not read as 0, because 0 is a real region.
int CMyTreeCtrl::RegionOf(const QTreeWidgetItem* item) {
    const QVariant region = item->data(0, kRegionRole);
    return region.isValid() ? region.toInt() : -1;
}

// Meaningful only for control items: others store no control, and the missing value reads as 0,
// which is also a valid kind.
ControlKind CMyTreeCtrl::ControlOf(const QTreeWidgetItem* item) {
    return ControlKind(item->data(0, kControlRole).toInt());
}

QTreeWidgetItem* CMyTreeCtrl::AddItem(QTreeWidgetItem* parent, const QString& text, TreeItemKind kind, int region,
                                      int control) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, kKindRole, int(kind));
    // A negative region is not stored, which is how RegionOf comes to return -1.
    if (region >= 0) item->setData(0, kRegionRole, region);
    if (kind == TreeItemKind::Control) item->setData(0, kControlRole, control);
    return item;
}

QTreeWidgetItem* CMyTreeCtrl::AddRegionItem(int r, const QString& name) {
    return AddItem(objects_, name, TreeItemKind::Region, r);
}

// The control item gets its own copy of the region number, so RegionOf works on it without going
// to its parent.
void CMyTreeCtrl::AddControlItem(QTreeWidgetItem* regionItem, ControlKind kind) {
    AddItem(regionItem, QString::fromLatin1(ControlName(kind)), TreeItemKind::Control, RegionOf(regionItem), int(kind));
    regionItem->setExpanded(true);
}

// Searches by stored number because Build skips absent regions: with regions 0, 1 and 3, region 3
// is child 2.
QTreeWidgetItem* CMyTreeCtrl::RegionItem(int r) const {
    if (!objects_) return nullptr;
    for (int i = 0; i < objects_->childCount(); ++i)
        if (RegionOf(objects_->child(i)) == r) return objects_->child(i);
    return nullptr;
}

void CMyTreeCtrl::RemoveControlItem(int r, ControlKind kind) {
    QTreeWidgetItem* region = RegionItem(r);
    for (int i = 0; region && i < region->childCount(); ++i)
        if (ControlOf(region->child(i)) == kind) {
            // Deleting the current item would otherwise emit selection signals in the middle of
            // the removal.
            const QSignalBlocker quiet(this);
            delete region->child(i);
            return;
        }
}

void CMyTreeCtrl::Build(const Model& model) {
    itemCounter_ = 1;
    // Cleared first, since clear() deletes the item it points to; a RegionItem call made meanwhile
    // then finds null.
    objects_ = nullptr;
    clear();
    const std::string& rootText = model.resultsLoaded ? model.projectPath : model.importPath;
    QTreeWidgetItem* root = AddItem(nullptr, QString::fromLocal8Bit(rootText), TreeItemKind::Root);
    objects_ = AddItem(root, QStringLiteral("Object"), TreeItemKind::Objects);
    // Without a region 0 the tree still shows the first two entries, under the same numbers 0 and
    // 1.
    if (!Region(model, 0)) {
        AddRegionItem(0, QStringLiteral("Enclosure"));
        AddRegionItem(1, QStringLiteral("Environment"));
    } else {
        for (int r = 0; r < model.regionCount; ++r) {
            const RegionRecord* region = Region(model, r);
            if (!region) continue;
            QTreeWidgetItem* item = AddRegionItem(r, QString::fromLocal8Bit(RecordName(region->name)));
            // The first two regions get no control items, whatever their flags say.
            if (r < 2) continue;
            for (int k = 0; k < kControlKinds; ++k)
                if (ControlFlag(*region, ControlKind(k))) AddControlItem(item, ControlKind(k));
        }
    }
    if (model.analysisKind == AnalysisKind::Fluid) AddItem(root, QStringLiteral("Mesh"), TreeItemKind::Mesh);
    AddItem(root, QStringLiteral("Boundary"), TreeItemKind::Boundary);
    QTreeWidgetItem* option = AddItem(root, QStringLiteral("Option"), TreeItemKind::Option);
    AddItem(option, QStringLiteral("Solver"), TreeItemKind::Solver);
    AddItem(option, QStringLiteral("Property Of Fluid"), TreeItemKind::FluidProperty);
    AddItem(option, QStringLiteral("Property Of Solid"), TreeItemKind::SolidProperty);
    // Comes last because it expands only the items that exist by then.
    expandAll();
}

}  // namespace norvanta
