/*
 * A form for the export options that reads the model in its constructor and writes it back only in
 * Store. OK just accepts, so the caller has to call Store afterwards for the choices to take
 * effect.
 */
#include "app/export_file_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace norvanta {

export_file::export_file(const Model& model, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Dialog"));
    auto* layout = new QVBoxLayout(this);

    auto* output = new QGroupBox(QStringLiteral("Output "), this);
    auto* outputLayout = new QVBoxLayout(output);
    // The group makes the two radios exclusive, so Store needs to look at the first one only.
    auto* group = new QButtonGroup(this);
    const char* nodeTexts[2] = {"All Nodes", "Nodes on Section"};
    for (int n = 0; n < 2; ++n) {
        nodes_[size_t(n)] = new QRadioButton(QString::fromLatin1(nodeTexts[n]), output);
        group->addButton(nodes_[size_t(n)], n);
        outputLayout->addWidget(nodes_[size_t(n)]);
    }
    // Any value other than 0 shows as "Nodes on Section", and Store then writes it as 1, so a
    // stored 2 becomes 1.
    nodes_[model.exportNodes == 0 ? 0 : 1]->setChecked(true);
    layout->addWidget(output);

    auto* contents = new QGroupBox(QStringLiteral("Contents"), this);
    auto* contentsLayout = new QVBoxLayout(contents);
    const char* contentTexts[5] = {"Velocity", "Pressure", "Temperature", "Density", "Elements"};
    // The index ties the text, the check box and the model's exportContents entry together; a
    // changed order here would change the meaning of stored options.
    for (size_t c = 0; c < contents_.size(); ++c) {
        contents_[c] = new QCheckBox(QString::fromLatin1(contentTexts[c]), contents);
        contents_[c]->setChecked(model.exportContents[c]);
        contentsLayout->addWidget(contents_[c]);
    }
    // Disabling does not untick the box, so Store writes the "Elements" option back as it was
    // found.
    contents_[4]->setEnabled(model.plasma);
    contentsLayout->addWidget(new QLabel(QStringLiteral("If k-epsiron is active, k and epsiron are included."), contents));
    layout->addWidget(contents);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void export_file::Store(Model& model) const {
    model.exportNodes = nodes_[0]->isChecked() ? 0 : 1;
    for (size_t c = 0; c < contents_.size(); ++c) model.exportContents[c] = contents_[c]->isChecked();
}

}  // namespace norvanta
