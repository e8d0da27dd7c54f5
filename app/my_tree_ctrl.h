#pragma once
// The scene tree: the objects with their controls, the mesh, the boundary
// and the option dialogs. Items carry what they stand for as item data, so
// that neither selection nor the menus depend on names.
#include <QTreeWidget>

#include "model/region_commands.h"

namespace norvanta {

class CInputView;
struct Model;

enum class TreeItemKind : int {
    Root,
    Objects,
    Region,
    Control,
    Mesh,
    Boundary,
    Option,
    Solver,
    FluidProperty,
    SolidProperty,
};

// The kind of the last selected item: 0 region, 1 Rotation, 2 Velocity,
// 3 Temperature, 4 Pressure, 5 Density, 6 MHD, 8 Force or Displacement.
// "Apply" reads it.
int& SceneTreeKind();

class CMyTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    CMyTreeCtrl(CInputView& panel, QWidget* parent);

    // Deletes every item and builds the tree of the loaded model; the item
    // counter starts again at 1.
    void Build(const Model& model);

    static TreeItemKind KindOf(const QTreeWidgetItem* item);
    // The region an object or control item stands for, -1 for other items.
    static int RegionOf(const QTreeWidgetItem* item);
    static ControlKind ControlOf(const QTreeWidgetItem* item);

    // The item of region r, null when there is none.
    QTreeWidgetItem* RegionItem(int r) const;
    // Removes the item of region r's control, when it has one.
    void RemoveControlItem(int r, ControlKind kind);
    int itemCounter() const { return itemCounter_; }

    // The right-click menu of an item; the item is selected first.
    void OnContextMenu(const QPoint& position);
    // Commands on the item that opened the menu.
    void OnAddNewObject();
    // Runs "Display"; OK stores the colours and the view's clear colour.
    void OnDisplay();
    void OnDeleteObject(QTreeWidgetItem* item);
    void OnDeleteControl(QTreeWidgetItem* item);
    void OnAddControl(QTreeWidgetItem* regionItem, ControlKind kind);

private:
    static constexpr int kKindRole = Qt::UserRole;
    static constexpr int kRegionRole = Qt::UserRole + 1;
    static constexpr int kControlRole = Qt::UserRole + 2;

    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& text, TreeItemKind kind, int region = -1,
                             int control = 0);
    QTreeWidgetItem* AddRegionItem(int r, const QString& name);
    void AddControlItem(QTreeWidgetItem* regionItem, ControlKind kind);
    void OpenObjectsMenu(const QPoint& at);
    void OpenRegionMenu(QTreeWidgetItem* item, const QPoint& at);
    void OpenControlMenu(QTreeWidgetItem* item, const QPoint& at);

    CInputView& panel_;
    QTreeWidgetItem* objects_ = nullptr;
    int itemCounter_ = 1;
};

}  // namespace norvanta
