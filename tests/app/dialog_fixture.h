#pragma once
// The settings dialogs driven as the user does: opened from their tree
// item, typed into, confirmed with OK or left with the cancel button, and the
// message boxes they show answered.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <sstream>

#include "tests/app/panel_fixture.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace norvanta::test {

// An ASCII STL box of the given extents in millimetres, centred on the origin.
inline std::string BoxStl(double x, double y, double z) {
    FemMesh mesh;
    AddCube(mesh, {0, 0, 0}, 0.5, 0);
    std::ostringstream stl;
    stl << "solid box\n";
    for (const MeshElement& facet : mesh.facets) {
        stl << " facet normal 0 0 0\n  outer loop\n";
        for (int v = 0; v < 3; ++v) {
            const Vec3& p = facet.vertices[size_t(v)];
            stl << "   vertex " << x * p[0] << " " << y * p[1] << " " << z * p[2] << "\n";
        }
        stl << "  endloop\n endfacet\n";
    }
    stl << "endsolid box\n";
    return stl.str();
}

template <typename T>
T& Find(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

inline void Type(QWidget& dialog, const char* edit, const QString& text) {
    auto& field = Find<QLineEdit>(dialog, edit);
    field.setFocus();
    field.clear();
    QTest::keyClicks(&field, text);
}

// On the button's indicator: a check box or radio takes a click only on its
// indicator and text, not on the rest of its row.
inline void ClickButton(QWidget& dialog, const char* name) {
    auto& button = Find<QAbstractButton>(dialog, name);
    const bool indicator = qobject_cast<QCheckBox*>(&button) || qobject_cast<QRadioButton*>(&button);
    QTest::mouseClick(&button, Qt::LeftButton, {}, indicator ? QPoint(6, button.height() / 2) : button.rect().center());
}

struct MessageWatch {
    bool armed = true;
    QString text;
};

// Answers every message box until the watch is disarmed.
inline void AnswerMessages(std::shared_ptr<MessageWatch> watch) {
    QTimer::singleShot(0, [watch] {
        if (!watch->armed) return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            watch->text = box->text();
            box->accept();
        }
        AnswerMessages(watch);
    });
}

// Answers the message boxes that come while `act` runs; returns the text
// of the last, empty when none came.
inline QString MessageDuring(const std::function<void()>& act) {
    auto watch = std::make_shared<MessageWatch>();
    AnswerMessages(watch);
    act();
    watch->armed = false;
    return watch->text;
}

// Clicks OK: returns the text of the message box it showed, empty for none.
inline QString OkWithMessage(QWidget& dialog) {
    return MessageDuring([&dialog] { ClickButton(dialog, "ok"); });
}

// A field, a text it must not take, and the message that says so.
struct BadInput {
    const char* field;
    const char* text;
    const char* message;
    const char* button = "ok";  // the button that checks it
};

// Types the bad text and presses the button: the message shows, the dialog
// stays open and the field has the focus.
inline void ExpectRefused(QDialog& dialog, const BadInput& bad) {
    Type(dialog, bad.field, QString::fromUtf8(bad.text));
    const QString message = MessageDuring([&] { ClickButton(dialog, bad.button); });
    EXPECT_EQ(message.toStdString(), bad.message) << bad.field << " " << bad.text;
    EXPECT_TRUE(dialog.isVisible()) << bad.field;
    EXPECT_EQ(dialog.focusWidget(), &Find<QLineEdit>(dialog, bad.field)) << bad.field;
}

class DialogTest : public PanelTest {
protected:
    ScratchFolder scratch_;

    void OpenBox(double x, double y, double z) {
        Open(kImportStl, scratch_.Write("box.stl", BoxStl(x, y, z)));
    }

    // Opens the dialog of the tree item and lets `use` work in it; the item
    // is left afterwards, so that the next click selects it again.
    template <typename T>
    void WithDialog(QTreeWidgetItem* item, std::function<void(T&)> use) {
        ASSERT_NE(item, nullptr);
        auto opened = std::make_shared<bool>(false);
        AnswerDialog<T>([opened, use](T& dialog) {
            *opened = true;
            use(dialog);
            if (dialog.isVisible()) dialog.reject();
        });
        Click(item);
        EXPECT_TRUE(*opened);
        tree().setCurrentItem(tree().topLevelItem(0));
    }
};

}  // namespace norvanta::test
