/*
 * Edits the run settings of a Model in one dialog: the constructor builds the widgets,
 * OnInitDialog fills them from the model, and OnOK checks the number fields and writes the
 * settings back. Which option boxes can be ticked depends on the model's twoFluid, plasma,
 * hasTemperature, turbulenceModel and compressible fields at the start, and on clicks afterwards.
 * Disabling a box does not clear it, and OnOK reads ticks without looking at the enabled state, so
 * a greyed box still sets its option. The dialog holds a reference, so the model must outlive it.
 */
#include "app/solver_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/dialog_parts.h"
#include "app/number_check.h"
#include "files/number_text.h"
#include "model/model.h"

namespace norvanta {
namespace {

// The button ids 0 and 1 are the positions in `radios` and also the values the model stores, so
// swapping the two entries would change the meaning of the setting. An entry is the object name,
// then the label; labels go through UTF-8 because some hold Greek letters.
QButtonGroup* AddRadios(QDialog* dialog, QGridLayout* grid, int row, const char* const (&radios)[2][2]) {
    auto* group = new QButtonGroup(dialog);
    for (int id = 0; id < 2; ++id) {
        auto* radio = new QRadioButton(QString::fromUtf8(radios[id][1]));
        radio->setObjectName(QLatin1String(radios[id][0]));
        group->addButton(radio, id);
        grid->addWidget(radio, row, id);
    }
    return group;
}

QString General(double value) { return QString::fromStdString(FormatGeneral(value)); }

void Tick(QCheckBox* check, bool ticked, bool enabled) {
    check->setChecked(ticked);
    check->setEnabled(enabled);
}

}  // namespace

SolverInput::SolverInput(Model& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Solver Setting"));
    auto* layout = new QVBoxLayout(this);
    QGridLayout* basic = AddGroup(layout, "Basic");
    timeIncrement_ = AddEdit(basic, 0, 1, "timeIncrement", "Time Increment");
    stepsToInput_ = AddEdit(basic, 1, 1, "stepsToInput", "Steps to Input");
    iterationNumber_ = AddEdit(basic, 2, 1, "iterationNumber", "Iteration Number");
    saveInterval_ = AddEdit(basic, 3, 1, "saveInterval", "Interval of  Saves");
    basic->addWidget(new QLabel(QStringLiteral("Solver for Diffusive Terms")), 4, 0, 1, 2);
    static const char* const diffusion[2][2] = {{"implicitly", "Implicitly"}, {"explicitly", "Explicitly"}};
    diffusionSolver_ = AddRadios(this, basic, 5, diffusion);
    autoAdjust_ = AddCheck(basic, 6, 0, "autoAdjust", "Automatic Adjust against Divergent");
    basic->addWidget(new QLabel(QStringLiteral("Velocity and/or Temperature ?")), 7, 0, 1, 2);
    velocity_ = AddCheck(basic, 8, 0, "solveVelocity", "Velocity");
    temperature_ = AddCheck(basic, 8, 1, "solveTemperature", "Temperature");
    thermalRadiation_ = AddCheck(basic, 9, 0, "thermalRadiation", "Thermal Radiation");

    QGridLayout* gas = AddGroup(layout, "Compressible/Turbulence");
    cp_ = AddEdit(gas, 0, 1, "cp", "Cp");
    cv_ = AddEdit(gas, 0, 3, "cv", "Cv");
    cMu_ = AddEdit(gas, 1, 1, "cm", "Cm");
    smagorinsky_ = AddEdit(gas, 1, 3, "cs", "Cs");
    gas->addWidget(new QLabel(QStringLiteral("for SGS (incompressible)\nor 1/7 law (compressible)")), 1, 4);
    c1_ = AddEdit(gas, 2, 1, "c1", "C1");
    c2_ = AddEdit(gas, 2, 3, "c2", "C2");
    sigmaK_ = AddEdit(gas, 3, 1, "sigmaK", "σk");
    sigmaEpsilon_ = AddEdit(gas, 3, 3, "sigmaE", "σe");
    static const char* const production[2][2] = {{"productionSS", "P=μt SS"},
                                                 {"productionKatoLaunder", "P=μt SΩ (Kato-Launder)"}};
    productionTerm_ = AddRadios(this, gas, 4, production);
    turbulence_ = AddCheck(gas, 5, 0, "turbulenceModel", "Turbulence Model");
    largeDeformation_ = AddCheck(gas, 5, 1, "largeDeformation", "Large Deformation");
    compressible_ = AddCheck(gas, 6, 0, "compressible", "Compressible ");
    largeEddy_ = AddCheck(gas, 6, 1, "largeEddySimulation", "Large Eddy Simulation");
    AddOkCancel(*this, layout, "CANCEL", [this] { OnOK(); });

    // clicked fires for the user's clicks, not for setChecked, so ticks set by OnInitDialog or by
    // a handler do not start these handlers.
    connect(turbulence_, &QCheckBox::clicked, this, &SolverInput::OnTurbulenceModel);
    connect(compressible_, &QCheckBox::clicked, this, &SolverInput::OnCompressible);
    // Runs last because it dereferences the widgets created above.
    OnInitDialog();
}

// The enabling rules run in this order; later steps override earlier ones.
void SolverInput::OnInitDialog() {
    const Model& m = model_;
    timeIncrement_->setText(General(m.timeIncrement));
    stepsToInput_->setText(QString::number(m.stepsToInput));
    iterationNumber_->setText(QString::number(m.iterationNumber));
    saveInterval_->setText(General(m.saveInterval));
    cp_->setText(General(m.cp));
    cv_->setText(General(m.cv));
    cMu_->setText(General(m.cMu));
    smagorinsky_->setText(General(m.smagorinskyConstant));
    c1_->setText(General(m.c1));
    c2_->setText(General(m.c2));
    sigmaK_->setText(General(m.sigmaK));
    sigmaEpsilon_->setText(General(m.sigmaEpsilon));
    // button() gives null for an id other than 0 or 1. No radio is then checked, and unless the
    // user picks one, checkedId() is -1 and OnOK stores 0.
    if (QAbstractButton* radio = diffusionSolver_->button(m.diffusionSolver)) radio->setChecked(true);
    if (QAbstractButton* radio = productionTerm_->button(m.productionTerm)) radio->setChecked(true);
    velocity_->setChecked(m.solveVelocity);
    // When hasTemperature is false the box is cleared as well as greyed, so OK stores
    // solveTemperature as false.
    Tick(temperature_, m.hasTemperature && m.solveTemperature, m.hasTemperature);
    if (m.twoFluid) {
        largeDeformation_->setEnabled(true);
        Tick(compressible_, false, false);
    } else {
        Tick(largeDeformation_, false, false);
        compressible_->setEnabled(true);
        if (m.plasma) Tick(compressible_, true, false);
    }
    if (m.turbulenceModel != 1) {
        turbulence_->setChecked(false);
        largeEddy_->setChecked(false);
        // Lifts the locks set above. A plasma model of one fluid without turbulence had
        // Compressible ticked and greyed; the box ends up enabled, and the last step sets its tick
        // from m.compressible.
        compressible_->setEnabled(true);
        largeEddy_->setEnabled(false);
    } else {
        turbulence_->setChecked(true);
        Tick(largeEddy_, m.largeEddySimulation, true);
        if (m.twoFluid) Tick(compressible_, false, false);
    }
    autoAdjust_->setChecked(m.autoAdjust);
    // Puts back the stored tick that the one-fluid branch cleared, though the box stays greyed
    // there; the compressible branch below clears it again.
    largeDeformation_->setChecked(m.largeDeformation);
    thermalRadiation_->setChecked(m.thermalRadiation);
    if (m.compressible) {
        compressible_->setChecked(true);
        Tick(largeDeformation_, false, false);
    } else {
        compressible_->setChecked(false);
        largeEddy_->setEnabled(m.turbulenceModel == 1);
    }
}

// Runs after the click, so isChecked() is the new state. For two fluids, turning turbulence on
// also ticks Large Eddy Simulation; for one fluid it just unlocks that box. Turning it off clears
// and locks the box, so its tick does not outlive the turbulence model.
void SolverInput::OnTurbulenceModel() {
    const bool twoFluid = model_.twoFluid;
    if (turbulence_->isChecked()) {
        if (twoFluid) {
            Tick(largeEddy_, true, true);
            largeDeformation_->setEnabled(true);
        } else {
            largeDeformation_->setEnabled(false);
            largeEddy_->setEnabled(true);
        }
        // Comes after the two-fluid choice so that it wins: with Compressible ticked, Large Eddy
        // Simulation is ticked and locked, and Large Deformation is greyed.
        if (compressible_->isChecked()) {
            Tick(largeEddy_, true, false);
            largeDeformation_->setEnabled(false);
        }
    } else {
        if (twoFluid) largeDeformation_->setEnabled(true);
        Tick(largeEddy_, false, false);
    }
}

void SolverInput::OnCompressible() {
    if (compressible_->isChecked()) largeDeformation_->setEnabled(false);
}

void SolverInput::OnOK() {
    const NumberRule positive = NumberRule::GreaterThan(0);
    // The checks come before the first write, so a refused field leaves the model untouched and
    // the dialog open. The two counts must be whole numbers; 0 steps is accepted, 0 iterations is
    // not.
    if (!CheckFields(this, {{timeIncrement_, positive},
                            {stepsToInput_, NumberRule::IntegerAtLeast(0)},
                            {iterationNumber_, NumberRule::IntegerAtLeast(1)},
                            {saveInterval_, NumberRule::AtLeast(0)},
                            {cp_, positive},
                            {cv_, positive},
                            {cMu_, positive},
                            {smagorinsky_, NumberRule::AtLeast(0)},
                            {c1_, NumberRule::Any()},
                            {c2_, NumberRule::Any()},
                            {sigmaK_, positive},
                            {sigmaEpsilon_, positive}}))
        return;
    const auto value = [](QLineEdit* edit) { return *CheckNumber(edit->text(), NumberRule::Any()).value; };
    Model& m = model_;
    m.timeIncrement = m.baseTimeIncrement = value(timeIncrement_);
    // Checked as integers; at most the int range, as larger counts never end a run.
    m.stepsToInput = int32_t(std::min(value(stepsToInput_), 2147483647.0));
    // The limit is applied to the double, before the cast, because converting an out-of-range
    // double is undefined: 3000000000 becomes 2147483647.
    m.iterationNumber = int32_t(std::min(value(iterationNumber_), 2147483647.0));
    m.saveInterval = value(saveInterval_);
    m.cp = value(cp_);
    m.cv = value(cv_);
    // Derived values are renewed with their sources. A cp of 1000 and a cv of 800 give 1.25, and
    // the check for cv above 0 rules out a division by zero.
    m.heatCapacityRatio = m.cp / m.cv;
    m.cMu = value(cMu_);
    // Kept in step with cMu: 0.09 gives 0.3.
    m.sqrtCMu = std::sqrt(m.cMu);
    m.smagorinskyConstant = value(smagorinsky_);
    m.c1 = value(c1_);
    m.c2 = value(c2_);
    m.sigmaK = value(sigmaK_);
    m.sigmaEpsilon = value(sigmaEpsilon_);
    m.diffusionSolver = diffusionSolver_->checkedId() == 1 ? 1 : 0;
    m.productionTerm = productionTerm_->checkedId() == 1 ? 1 : 0;
    m.autoAdjust = autoAdjust_->isChecked();
    m.turbulenceModel = turbulence_->isChecked() ? 1 : 0;
    m.largeDeformation = largeDeformation_->isChecked();
    m.compressible = compressible_->isChecked();
    m.largeEddySimulation = largeEddy_->isChecked();
    m.solveVelocity = velocity_->isChecked();
    m.solveTemperature = temperature_->isChecked();
    m.thermalRadiation = thermalRadiation_->isChecked();
    accept();
}

}  // namespace norvanta
