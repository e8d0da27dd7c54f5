#pragma once
// "Mesh controler": the grid size, per axis or as one number along the
// longest axis with "Automatic".
#include <QDialog>

#include "model/mesh_confirmation.h"

class QCheckBox;
class QLineEdit;

namespace norvanta {

class Lattice : public QDialog {
    Q_OBJECT
public:
    Lattice(Model& model, QWidget* parent);
    // What OK confirmed; the caller chooses the grid from it.
    const MeshRequest& request() const { return request_; }

private:
    void OnOK();

    Model& model_;
    MeshRequest request_;
    QLineEdit* numbers_[3];
    QLineEdit* single_;
    QCheckBox* automatic_;
};

}  // namespace norvanta
