/*
 * Builds the mesh dialog from the model and turns its typed fields into a MeshRequest. The
 * constructor fills the fields from the stored mode; OnOK checks them, fills request_ and accepts.
 * The mode and the automatic number also go into the model, while the per-axis numbers travel only
 * in the request.
 */
#include "app/lattice_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "app/number_check.h"

namespace norvanta {

Lattice::Lattice(Model& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Mesh controler"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    static const char* const names[3][2] = {
        {"meshNumberX", "Mesh Number X"}, {"meshNumberY", "Mesh Number Y"}, {"meshNumberZ", "Mesh Number Z"}};
    for (int a = 0; a < 3; ++a) numbers_[a] = AddEdit(grid, a, 1, names[a][0], names[a][1]);
    single_ = AddEdit(grid, 3, 1, "meshNumber", "Mesh Number");
    automatic_ = AddCheck(grid, 3, 2, "automatic", "Automatic");
    AddOkCancel(*this, layout, "CANCEL", [this] { OnOK(); });

    // Only the stored mode's fields show model values: automatic leaves the three axis fields at
    // 0, per-axis leaves the single field at 64.
    std::array<int32_t, 3> shown{};
    int32_t single = 64;
    if (model.automaticMesh) single = model.automaticMeshNumber;
    else shown = model.meshNumber;
    automatic_->setChecked(model.automaticMesh);
    single_->setText(QString::number(single));
    for (int a = 0; a < 3; ++a) numbers_[a]->setText(QString::number(shown[size_t(a)]));
}

void Lattice::OnOK() {
    const NumberRule rule = NumberRule::IntegerBetween(kMinMeshNumber, kMaxMeshNumber);
    const bool automatic = automatic_->isChecked();
    // Only the chosen mode's fields are checked, so the zeros of the other mode cannot block OK. A
    // failed check keeps the dialog open.
    if (automatic ? !CheckFields(this, {{single_, rule}})
                  : !CheckFields(this, {{numbers_[0], rule}, {numbers_[1], rule}, {numbers_[2], rule}}))
        return;
    request_.automatic = automatic;
    if (automatic) {
        // Dereferencing the value relies on CheckFields having passed the same text under the same
        // rule.
        request_.automaticNumber = int32_t(*CheckNumber(single_->text(), rule).value);
    } else {
        for (size_t a = 0; a < 3; ++a) request_.numbers[a] = int32_t(*CheckNumber(numbers_[a]->text(), rule).value);
    }
    model_.automaticMesh = automatic;
    if (automatic) model_.automaticMeshNumber = request_.automaticNumber;
    accept();
}

}  // namespace norvanta
