#pragma once
// The export options: which cells the CSV file holds and which columns.
#include <QDialog>

#include <array>

#include "model/model.h"

class QCheckBox;
class QRadioButton;

namespace norvanta {

class export_file : public QDialog {
    Q_OBJECT
public:
    // Shows the model's options; "Elements" only with a plasma model.
    export_file(const Model& model, QWidget* parent = nullptr);
    // The choices shown, for OK to store.
    void Store(Model& model) const;

private:
    std::array<QRadioButton*, 2> nodes_{};
    std::array<QCheckBox*, 5> contents_{};
};

}  // namespace norvanta
