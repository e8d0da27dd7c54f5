#pragma once
// "Display": the background colour of the 3D view and the colours of the
// arrows of the X, Y and Z section planes.
#include <QDialog>
#include <array>

#include "model/colour.h"

namespace norvanta {

struct Model;

class configlation : public QDialog {
    Q_OBJECT
public:
    configlation(const Model& model, QWidget* parent);
    // Background, X, Y and Z arrows, as chosen so far.
    const std::array<ColorRef, 4>& colours() const { return colours_; }

private:
    // The colour dialog for slot i; its choice stays with this dialog until OK.
    void ChooseColour(int i);

    std::array<ColorRef, 4> colours_;
};

}  // namespace norvanta
