/*
 * Builds a fixed modal box in its constructor: three text lines stacked in a column over an OK
 * button whose accepted signal closes the dialog.
 */
#include "app/about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace norvanta {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Norvanta"));
    auto* layout = new QVBoxLayout(this);
    // Each label is a child of the dialog, which deletes it; the texts are plain ASCII, so
    // fromLatin1 reads them unchanged.
    for (const char* text :
         {"Norvanta version 1.0",
          "  Norvanta can calculate flow mechanics, strain, displacement, electricity,  heat transfer,  etc. ",
          "  We have no responsibility for any unexpected result compared to this software. Please be aware "
          "of applicability."})
        layout->addWidget(new QLabel(QString::fromLatin1(text), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace norvanta
