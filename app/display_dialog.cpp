/*
 * A colour chooser with four slots that works on its own copy of the model's colours. Each button
 * opens a colour dialog that replaces one slot, and OK merely accepts; the caller then reads the
 * result through colours(). The model is taken as const and is not changed here.
 */
#include "app/display_dialog.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "model/model.h"

namespace norvanta {

configlation::configlation(const Model& model, QWidget* parent) : QDialog(parent), colours_(model.colourRefs) {
    setWindowTitle(QStringLiteral("Display"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Setting of colors")));
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    static const char* const colourButtons[4][2] = {{"backgroundColour", "Color of Back Ground"},
                                            {"xArrowColour", "Color of Vx Arrow"},
                                            {"yArrowColour", "Color of Vy Arrow"},
                                            {"zArrowColour", "Color of Vz Arrow"}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(colourButtons[i][1])), i, 0);
        auto* button = new QPushButton(QStringLiteral("..."));
        button->setObjectName(QLatin1String(colourButtons[i][0]));
        // Without this, a focused colour button would take the Enter key from OK, since push
        // buttons in a dialog are auto-default.
        button->setAutoDefault(false);
        grid->addWidget(button, i, 1);
        connect(button, &QPushButton::clicked, this, [this, i] { ChooseColour(i); });
    }
    AddOkCancel(*this, layout, "Cancel", [this] { accept(); });
}

// Slot i is both the button's row and the index into colours_, so the button table must keep the
// order background, X, Y, Z.
void configlation::ChooseColour(int i) {
    const RgbBytes now = FromColorRef(colours_[size_t(i)]);
    QColorDialog dialog(QColor(now.red, now.green, now.blue), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Cancelling the colour dialog leaves the slot with its former colour.
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor chosen = dialog.selectedColor();
    colours_[size_t(i)] = ToColorRef({uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue())});
}

}  // namespace norvanta
