/*
 * Shared builders for dialog rows, plus the conversion of doubles to edit text. The widgets are
 * created without a parent and get one from the layout they join, so that layout must end up
 * installed on a widget, which then owns them.
 */
#include "app/dialog_parts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "files/number_text.h"

namespace norvanta {

// 0.1 reads back from 15 digits and stays "0.1". The sum 0.1 + 0.2 would print as 0.3, a different
// double, so it is printed again with 17 digits.
QString ExactText(double value) {
    std::string text = FormatGeneral(value, 15);
    if (ParseDouble(text) != value) text = FormatGeneral(value, 17);
    return QString::fromStdString(text);
}

// A label takes the column to the left, so a labelled edit needs column 1 or higher.
QLineEdit* AddEdit(QGridLayout* grid, int row, int column, const char* name, const char* label) {
    if (label) grid->addWidget(new QLabel(QString::fromUtf8(label)), row, column - 1);
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    grid->addWidget(edit, row, column);
    return edit;
}

QCheckBox* AddCheck(QGridLayout* grid, int row, int column, const char* name, const char* text) {
    auto* check = new QCheckBox(QString::fromUtf8(text));
    check->setObjectName(QLatin1String(name));
    grid->addWidget(check, row, column);
    return check;
}

QGridLayout* AddGroup(QBoxLayout* layout, const char* title) {
    auto* group = new QGroupBox(QString::fromUtf8(title));
    auto* grid = new QGridLayout(group);
    layout->addWidget(group);
    return grid;
}

void AddOkCancel(QDialog& dialog, QBoxLayout* layout, const char* cancelText, std::function<void()> onOk) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QString::fromLatin1(cancelText));
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // The dialog is the context object, so the connection ends with it. OK does not close the
    // dialog by itself; onOk has to call accept.
    QObject::connect(ok, &QPushButton::clicked, &dialog, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

}  // namespace norvanta
