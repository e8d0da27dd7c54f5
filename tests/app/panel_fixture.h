#pragma once
// The program with a model loaded through File > Open, and the scene tree
// driven as the user does: clicks on items and choices in their menus.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/my_tree_ctrl.h"
#include "tests/app/app_fixture.h"

namespace norvanta::test {

inline std::string ExamplePath(const char* name) { return std::string(NORVANTA_TEST_DATA) + "/../../examples/" + name; }

// Chooses the entries of `path` in the next popup menu and its submenus, by
// clicking each entry. `enabled` receives the enabled state of every entry
// of the last menu, by text.
inline void ChooseInNextMenu(std::vector<QString> path, std::map<QString, bool>* enabled = nullptr, int tries = 400) {
    QTimer::singleShot(0, [path, enabled, tries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* entry = nullptr;
        if (menu && menu->isVisible())
            for (QAction* action : menu->actions())
                if (action->text() == path.front()) entry = action;
        if (!entry) {
            if (tries > 0) ChooseInNextMenu(path, enabled, tries - 1);
            return;
        }
        if (path.size() == 1 && enabled)
            for (QAction* action : menu->actions()) (*enabled)[action->text()] = action->isEnabled();
        if (entry->menu()) {
            // A submenu opens on its entry; choose in it next.
            menu->setActiveAction(entry);
            ChooseInNextMenu({path.begin() + 1, path.end()}, enabled);
            return;
        }
        if (!entry->isEnabled()) {
            // A greyed entry does nothing: the menu and its parents close.
            while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    });
}

class PanelTest : public AppTest {
protected:
    CInputView& panel() { return *frame().inputView(); }
    CMyTreeCtrl& tree() { return panel().tree(); }

    void Open(int command, const std::string& path) {
        ChooseInNextFileDialog(path);
        Trigger(command);
        ProcessEvents();
    }

    // The item reached by texts from the root, the root's own text omitted.
    QTreeWidgetItem* Item(std::vector<QString> texts) {
        QTreeWidgetItem* item = tree().topLevelItem(0);
        for (const QString& text : texts) {
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; item && i < item->childCount() && !found; ++i)
                if (item->child(i)->text(0) == text) found = item->child(i);
            item = found;
        }
        return item;
    }
    QTreeWidgetItem* Object(int r) { return tree().RegionItem(r); }

    void Click(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        tree().scrollToItem(item);
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(item).center());
        ProcessEvents();
    }

    // A right click on the item, then the entries of `path` in its menu.
    void Menu(QTreeWidgetItem* item, std::vector<QString> path, std::map<QString, bool>* enabled = nullptr) {
        ASSERT_NE(item, nullptr);
        tree().scrollToItem(item);
        const QPoint at = tree().visualItemRect(item).center();
        QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, at);
        ChooseInNextMenu(std::move(path), enabled);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree().viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree().viewport(), &event);
        ProcessEvents();
    }

    void AddObjects(int count) {
        for (int i = 0; i < count; ++i) Menu(Item({"Object"}), {"Add New Object"});
    }

    // Texts of an item's children.
    static std::vector<std::string> Children(const QTreeWidgetItem* item) {
        std::vector<std::string> texts;
        for (int i = 0; item && i < item->childCount(); ++i) texts.push_back(item->child(i)->text(0).toStdString());
        return texts;
    }

    bool Shown(const char* name) {
        QWidget* widget = panel().control(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget && !widget->isHidden();
    }
    QString Text(const char* name) { return qobject_cast<QLineEdit*>(panel().control(name))->text(); }
};

}  // namespace norvanta::test
