#pragma once
// Pieces every settings dialog is built from: labelled edits, group boxes
// and the OK / cancel row, and the text that shows a stored double.
#include <QDialog>
#include <QString>
#include <functional>

class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace norvanta {

// The shortest of 15 or 17 significant digits that reads back as the same
// double, so that OK without a change stores what was there.
QString ExactText(double value);

// An edit named `name` at (row, column) of the grid, with `label` to its left
// when given.
QLineEdit* AddEdit(QGridLayout* grid, int row, int column, const char* name, const char* label = nullptr);
QCheckBox* AddCheck(QGridLayout* grid, int row, int column, const char* name, const char* text);
// A group box titled `title` holding a grid, added to `layout`.
QGridLayout* AddGroup(QBoxLayout* layout, const char* title);

// "OK" runs `onOk`, which accepts the dialog when it stores; the second
// button, titled `cancelText`, rejects it.
void AddOkCancel(QDialog& dialog, QBoxLayout* layout, const char* cancelText, std::function<void()> onOk);

}  // namespace norvanta
