/*
 * Two dialogs edit rows of the material table on the working copy edit_, one for fluids and one
 * for solids, sharing the list, edits and checks of MaterialDialog. Choosing a row loads its
 * values into the edits; typed values reach a row when "+" builds a new one or OK stores the
 * chosen one. The text has to pass a check before StoreRow or RowFromEdits reads it, since both
 * take the parsed number without testing for it. The fluid dialog also writes a few settings
 * straight into the model, while rows go back through CommitMaterialEdit on OK.
 */
#include "app/property_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/commands.h"
#include "app/dialog_parts.h"

namespace norvanta {

MaterialDialog::MaterialDialog(Model& model, QWidget* parent, const char* title)
    : QDialog(parent), model_(model), edit_(StartMaterialEdit(model)) {
    setWindowTitle(QString::fromLatin1(title));
}

void MaterialDialog::AddListControls(QGridLayout* grid, const char* listName) {
    list_ = new QListWidget;
    list_->setObjectName(QLatin1String(listName));
    grid->addWidget(list_, 0, 0, 8, 1);
    name_ = AddEdit(grid, 0, 1, "newName");
    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("+"));
    remove_ = new QPushButton(QStringLiteral("-"));
    add_->setObjectName(QStringLiteral("add"));
    remove_->setObjectName(QStringLiteral("remove"));
    // QDialog lets Enter press an auto-default button, so without this Enter in an edit could add
    // or delete a material.
    add_->setAutoDefault(false);
    remove_->setAutoDefault(false);
    buttons->addWidget(add_);
    buttons->addWidget(new QLabel(QStringLiteral("Add Material")));
    buttons->addWidget(remove_);
    buttons->addWidget(new QLabel(QStringLiteral("Delete Material")));
    grid->addLayout(buttons, 1, 1, 1, 2);
}

void MaterialDialog::AddField(QGridLayout* grid, int row, const char* name, const char* label,
                              double MaterialRecord::*member, NumberRule okRule, NumberRule addRule) {
    fields_.push_back({AddEdit(grid, row, 2, name, label), member, okRule, addRule});
}

void MaterialDialog::FillList(int count, const std::function<MaterialRecord&(int)>& row) {
    // Clearing and refilling can move the current row; blocked signals keep the selection handlers
    // from loading a row or changing selected_ meanwhile.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (int i = 0; i < count; ++i) list_->addItem(QString::fromLocal8Bit(RecordName(row(i).name)));
}

void MaterialDialog::ShowRow(const MaterialRecord& record) {
    for (const Field& f : fields_) f.edit->setText(ExactText(record.*f.member));
}

// Precondition: the edits have passed CheckForOk or CheckForAdd. Any() still gives no value for
// text that is not a finite number, and dereferencing the empty optional is undefined.
void MaterialDialog::StoreRow(MaterialRecord& record) const {
    for (const Field& f : fields_) record.*f.member = *CheckNumber(f.edit->text(), NumberRule::Any()).value;
}

bool MaterialDialog::CheckForOk(const std::vector<NumberField>& others) {
    std::vector<NumberField> checked = others;
    for (const Field& f : fields_) checked.push_back({f.edit, f.okRule});
    return CheckFields(this, checked);
}

// Two passes, so a value must meet both rules of its field. A fluid density of 0 passes Between(0,
// 1e6) but fails GreaterThan(0); one of 2e6 would pass the second rule but is stopped by the
// first.
bool MaterialDialog::CheckForAdd() {
    std::vector<NumberField> added;
    for (const Field& f : fields_) added.push_back({f.edit, f.addRule});
    return CheckForOk({}) && CheckFields(this, added);
}

MaterialRecord MaterialDialog::RowFromEdits() const {
    MaterialRecord record{};
    StoreRow(record);
    SetRecordName(record.name, name_->text().toLocal8Bit().toStdString());
    return record;
}

int MaterialDialog::ListRow() const { return list_->currentItem() && list_->currentItem()->isSelected() ? list_->currentRow() : -1; }

// The row must exist, as currentItem() is dereferenced. When the current row changes,
// setCurrentRow emits currentRowChanged and the dialog's handler reloads the edits; the explicit
// selection is what ListRow tests for.
void MaterialDialog::SelectListRow(int row) {
    list_->setCurrentRow(row);
    list_->currentItem()->setSelected(true);
}

PropertyLiquid::PropertyLiquid(Model& model, QWidget* parent) : MaterialDialog(model, parent, "Property Of Fluid") {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    AddListControls(grid, "fluidList");
    const NumberRule any = NumberRule::Any(), positive = NumberRule::GreaterThan(0);
    const NumberRule bounded = NumberRule::Between(0, 1e6);
    AddField(grid, 2, "density", "Density [kg/m3]", &MaterialRecord::density, bounded, positive);
    AddField(grid, 3, "viscosity", "Dynamic Viscosity [Pa.s]", &MaterialRecord::viscosity, bounded, positive);
    AddField(grid, 4, "cp", "Heat Capacity Cp [J/K]", &MaterialRecord::cp, any, positive);
    AddField(grid, 5, "diffusivity", "Heat Diffusivity [m2/s]", &MaterialRecord::thermalDiffusivity, any, positive);
    AddField(grid, 6, "expansion", "Thermal Expansion [1/K]", &MaterialRecord::thermalExpansion, any, positive);
    AddField(grid, 7, "molarMass", "Molar Mass[kg/mol]", &MaterialRecord::molarMass, any, any);
    AddField(grid, 8, "ratio", "Heat Capacity Ratio Cp/Cv [-]", &MaterialRecord::heatCapacityRatio, any, any);
    friction_ = AddEdit(grid, 9, 2, "friction", "Artificial Friction");
    tensionOn_ = AddCheck(grid, 10, 1, "surfaceTensionOn", "Surface Stress [N/m]");
    tension_ = AddEdit(grid, 10, 2, "surfaceTension");
    AddOkCancel(*this, layout, "CANCEL", [this] { OnOK(); });

    FillList(edit_.fluids, [this](int i) -> MaterialRecord& { return edit_.fluid(i); });
    tension_->setText(ExactText(model.surfaceTension));
    // The back of fields_ is the ratio edit, so its AddField call has to stay the last one. It
    // shows the model's ratio until a row is loaded.
    fields_.back().edit->setText(ExactText(model.heatCapacityRatio));
    tensionOn_->setChecked(model.surfaceTensionOn != 0);
    friction_->setText(ExactText(model.artificialFriction));
    connect(list_, &QListWidget::currentRowChanged, this, &PropertyLiquid::OnSelChangeMaterial);
    connect(add_, &QPushButton::clicked, this, &PropertyLiquid::OnAddMaterial);
    connect(remove_, &QPushButton::clicked, this, &PropertyLiquid::OnDeleteMaterial);
}

// The current row is -1 when the list has none, and then selected_ and the edits stay as they
// were. Loading a row overwrites typed values that have not been stored.
void PropertyLiquid::OnSelChangeMaterial() {
    const int row = list_->currentRow();
    if (row < 0 || row >= edit_.fluids) return;
    selected_ = row;
    ShowRow(edit_.fluid(row));
}

void PropertyLiquid::OnAddMaterial() {
    if (!CheckForAdd()) return;
    MaterialRecord fluid = RowFromEdits();
    // Set before AddFluid, while the count is still the old one: with 3 fluids the new tag is 5.
    fluid.tag = edit_.fluids + 2;
    if (Status added = AddFluid(edit_, fluid); !added) {
        ShowMessageBox(this, QString::fromStdString(added.reason()));
        return;
    }
    list_->addItem(QString::fromLocal8Bit(RecordName(fluid.name)));
    SelectListRow(edit_.fluids - 1);
}

void PropertyLiquid::OnDeleteMaterial() {
    // selected_ is not reset after a removal, so the upper bound stops a second "-" from indexing
    // past the end once the last row is gone.
    if (selected_ < 0 || selected_ >= edit_.fluids || FluidInUse(model_, edit_, selected_)) return;
    RemoveFluid(edit_, selected_);
    FillList(edit_.fluids, [this](int i) -> MaterialRecord& { return edit_.fluid(i); });
}

void PropertyLiquid::OnOK() {
    const int row = ListRow();
    // Friction and tension are checked even with no row chosen; the material edits join when there
    // is a row to store them in, and may stay blank otherwise.
    const std::vector<NumberField> always = {{friction_, NumberRule::Between(0, 10000)},
                                             {tension_, NumberRule::Any()}};
    if (!(row >= 0 ? CheckForOk(always) : CheckFields(this, always))) return;
    Model& m = model_;
    m.surfaceTensionOn = tensionOn_->isChecked() ? 1 : 0;
    m.artificialFriction = *CheckNumber(friction_->text(), NumberRule::Any()).value;
    m.surfaceTension = *CheckNumber(tension_->text(), NumberRule::Any()).value;
    // Taken from the model's own cp and cv; the ratio edit goes into the row through StoreRow.
    m.heatCapacityRatio = m.cp / m.cv;
    if (row >= 0) StoreRow(edit_.fluid(row));
    if (row >= 0 || edit_.moved) CommitMaterialEdit(m, edit_);
    accept();
}

PropertySolid::PropertySolid(Model& model, QWidget* parent)
    : MaterialDialog(model, parent, "Property Of Material") {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    AddListControls(grid, "solidList");
    const NumberRule any = NumberRule::Any(), positive = NumberRule::GreaterThan(0);
    const NumberRule young = NumberRule::AtLeast(0), poisson = NumberRule::StrictlyBetween(-1, 0.5);
    // OK stores into the row under the rules "+" applies.
    AddField(grid, 2, "density", "Density [kg/m3]", &MaterialRecord::density, positive, positive);
    AddField(grid, 3, "cp", "Heat Capacity [J/K]", &MaterialRecord::cp, positive, positive);
    AddField(grid, 4, "diffusivity", "Thermal  Diffusivity [m2s]", &MaterialRecord::thermalDiffusivity, positive,
             positive);
    AddField(grid, 5, "conductivity", "Electrical Conductivity [S/m]", &MaterialRecord::conductivity, any, any);
    AddField(grid, 6, "youngModulus", "Young's Modulus [Pa]", &MaterialRecord::youngModulus, young, young);
    AddField(grid, 7, "poissonRatio", "Poisson's ratio [-]", &MaterialRecord::poissonRatio, poisson, poisson);
    AddOkCancel(*this, layout, "CANCEL", [this] { OnOK(); });

    FillList(edit_.solids, [this](int i) -> MaterialRecord& { return edit_.solid(i); });
    connect(list_, &QListWidget::currentRowChanged, this, &PropertySolid::OnSelChangeMaterial);
    connect(add_, &QPushButton::clicked, this, &PropertySolid::OnAddMaterial);
    connect(remove_, &QPushButton::clicked, this, &PropertySolid::OnDeleteMaterial);
}

void PropertySolid::OnSelChangeMaterial() {
    const int row = list_->currentRow();
    if (row < 0 || row >= edit_.solids) return;
    selected_ = row + 1;
    ShowRow(edit_.solid(row));
}

void PropertySolid::OnAddMaterial() {
    if (!CheckForAdd()) return;
    MaterialRecord solid = RowFromEdits();
    solid.isSolid = 1;
    if (Status added = AddSolid(edit_, solid); !added) {
        ShowMessageBox(this, QString::fromStdString(added.reason()));
        return;
    }
    list_->addItem(QString::fromLocal8Bit(RecordName(solid.name)));
    SelectListRow(edit_.solids - 1);
}

void PropertySolid::OnDeleteMaterial() {
    if (selected_ == 0 || SolidInUse(model_, edit_, selected_ - 1)) return;
    RemoveSolid(edit_, selected_ - 1);
    // FillList blocks signals, so no handler resets selected_; zero keeps a later OK from storing
    // the edits into the row that moved into this place.
    selected_ = 0;
    FillList(edit_.solids, [this](int i) -> MaterialRecord& { return edit_.solid(i); });
    for (const Field& f : fields_) f.edit->clear();
}

// Works from selected_, not from ListRow. With 0 the edits are neither checked nor stored, which
// lets OK close the dialog after a deletion has emptied them; edit_.moved then decides whether the
// table is committed.
void PropertySolid::OnOK() {
    if (selected_ > 0 && !CheckForAdd()) return;
    if (selected_ > 0) StoreRow(edit_.solid(selected_ - 1));
    if (selected_ > 0 || edit_.moved) CommitMaterialEdit(model_, edit_);
    accept();
}

}  // namespace norvanta
