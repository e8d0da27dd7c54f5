/*
 * Two modal forms that copy numbers from the model into line edits and write them back only on OK.
 * The boundary form works on a private copy of the settings: the radio handlers change that copy,
 * and OnOK fills in the rest and hands it to the model, so Cancel leaves the model as it was. The
 * species form edits one index of a region's species arrays directly, but also not before OK. In
 * both, CheckFields must pass before Value reads an edit, because Value takes the parsed number
 * without testing for one.
 */
#include "app/boundary_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "model/model.h"

namespace norvanta {
namespace {

// Makes one labelled row of N edits in columns 1 to N, with the label in column 0. Object names
// end in X, Y, Z for three edits and in the index otherwise, so "electronMobility" with N = 4
// gives electronMobility0 to electronMobility3.
template <size_t N>
std::array<QLineEdit*, N> AddEdits(QGridLayout* grid, int row, const char* label, const char* name) {
    grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
    std::array<QLineEdit*, N> edits{};
    for (size_t c = 0; c < N; ++c) {
        // The string literal is indexed to pick one letter, and N is fixed at compile time, so c
        // stays within "XYZ" on that branch.
        const std::string suffix = N == 3 ? std::string(1, "XYZ"[c]) : std::to_string(c);
        edits[c] = AddEdit(grid, row, int(c) + 1, (std::string(name) + suffix).c_str());
    }
    return edits;
}

// Writes through ExactText, so an untouched edit reads back as the same double when OK is pressed.
template <size_t N>
void Show(const std::array<QLineEdit*, N>& edits, const std::array<double, N>& values) {
    for (size_t c = 0; c < N; ++c) edits[c]->setText(ExactText(values[c]));
}

// Precondition: the text has already passed CheckFields. An edit without a valid number would
// leave the optional empty, and dereferencing that is undefined.
double Value(QLineEdit* edit) { return *CheckNumber(edit->text(), NumberRule::Any()).value; }

template <size_t N>
std::array<double, N> Values(const std::array<QLineEdit*, N>& edits) {
    std::array<double, N> values{};
    for (size_t c = 0; c < N; ++c) values[c] = Value(edits[c]);
    return values;
}

template <size_t N>
void Enable(const std::array<QLineEdit*, N>& edits, bool enabled) {
    for (QLineEdit* edit : edits) edit->setEnabled(enabled);
}

// True as soon as one element carries one of the types; an empty element list gives false.
bool HasType(const std::vector<MeshElement>& elements, std::initializer_list<int32_t> types) {
    for (const MeshElement& e : elements)
        for (int32_t type : types)
            if (e.surfaceType == type) return true;
    return false;
}

}  // namespace

// Each side of the gate is looked up in both the facets and the tetrahedra, so type 1 on a facet
// and type 3 on a tetrahedron pass together. Type 1 alone fails, and so does a model without a
// mesh.
bool HasInflowAndOutflow(const Model& model) {
    if (!model.mesh) return false;
    const FemMesh& mesh = *model.mesh;
    const auto has = [&mesh](std::initializer_list<int32_t> types) {
        return HasType(mesh.facets, types) || HasType(mesh.tetrahedra, types);
    };
    return has({1}) && has({2, 3});
}

// Copies the model's settings into values_ first, then builds the widgets group by group, lists
// the fields to check, connects the radios and fills the edits last, when every pointer has been
// set.
boundary::boundary(Model& model, QWidget* parent)
    : QDialog(parent), model_(model), values_(model.boundarySettings) {
    setWindowTitle(QStringLiteral("Boundary Condition"));
    auto* layout = new QVBoxLayout(this);

    QGridLayout* initial = AddGroup(layout, "1.Initial Condition  ");
    initial->addWidget(new QLabel(QStringLiteral("Range [m] X,Y,Z")), 0, 0);
    // range_ holds minimum and maximum in turn, so axis Y (a = 1) uses slots 2 and 3. OnInitDialog
    // reads the same layout.
    for (int a = 0; a < 3; ++a) {
        const std::string axis(1, "XYZ"[a]);
        range_[size_t(2 * a)] = AddEdit(initial, a + 1, 1, ("rangeMin" + axis).c_str());
        initial->addWidget(new QLabel(QStringLiteral("-")), a + 1, 2);
        range_[size_t(2 * a + 1)] = AddEdit(initial, a + 1, 3, ("rangeMax" + axis).c_str());
    }
    // The range only shows the domain's extent: it is read-only, is not in fields_ and is not
    // written back by OnOK.
    for (QLineEdit* edit : range_) edit->setReadOnly(true);
    initialVelocity_ = AddEdits<3>(initial, 4, "Initial Velocity [m/s] X,Y,Z", "initialVelocity");
    initialTemperature_ = AddEdit(initial, 5, 1, "initialTemperature", "Temperature [K]");

    QGridLayout* momentum = AddGroup(layout, "2.Momentum");
    momentum_ = new QButtonGroup(this);
    static const char* const radios[2][2] = {{"orthogonal", "Orthogonal to the Boundary"}, {"arbitrary", "Arbitrary"}};
    // The button ids 0 and 1 are what the connections below look up, so the order of the radios
    // table decides which handler each one gets.
    for (int id = 0; id < 2; ++id) {
        auto* radio = new QRadioButton(QString::fromLatin1(radios[id][1]));
        radio->setObjectName(QLatin1String(radios[id][0]));
        momentum_->addButton(radio, id);
        momentum->addWidget(radio, 0, 2 * id, 1, 2);
    }
    inflowRate_ = AddEdit(momentum, 1, 1, "inflowRate", "Input Flow [L/min]");
    inflowTemperature_ = AddEdit(momentum, 1, 3, "inflowTemperature", "with temperature [K]");
    momentum->addWidget(new QLabel(QStringLiteral("X")), 2, 1);
    momentum->addWidget(new QLabel(QStringLiteral("Y")), 2, 2);
    momentum->addWidget(new QLabel(QStringLiteral("Z")), 2, 3);
    patchVelocity_ = AddEdits<3>(momentum, 3, "Velocity [m/s] ", "patchVelocity");
    acceleration_ = AddEdits<3>(momentum, 4, "Acceleration [m/s2] ", "acceleration");
    frequency_ = AddEdits<3>(momentum, 5, "Frequency [Hz]", "frequency");
    momentum->addWidget(new QLabel(QStringLiteral("**Please click surfaces previously with right button**")), 6, 0, 1,
                        4);

    QGridLayout* plasma = AddGroup(layout, "3.Plasma, MHD");
    plasma->addWidget(new QLabel(QStringLiteral("External Field")), 0, 0);
    electricField_ = AddEdits<3>(plasma, 1, "Electric [V/m]", "electricField");
    magneticField_ = AddEdits<3>(plasma, 2, "Magnetic [A/m]", "magneticField");
    plasma->addWidget(new QLabel(QStringLiteral("Mobility A1,A2,Beta1,Beta2")), 3, 0);
    electronMobility_ = AddEdits<4>(plasma, 4, "Electron", "electronMobility");
    ionMobility_ = AddEdits<4>(plasma, 5, "Ion", "ionMobility");

    QGridLayout* cylinder = AddGroup(layout, "4.Cylindrical Option");
    cylindricalize_ = AddCheck(cylinder, 0, 0, "cylindricalize", "Cylindricalize");
    radius_ = AddEdit(cylinder, 1, 1, "radius", "Radius Ri [m] of Midst from Origin");
    AddOkCancel(*this, layout, "CANCEL", [this] { OnOK(); });

    // Temperatures must be above zero, so 0 K is refused, while the radius may be exactly 0. The
    // other fields take any number.
    const NumberRule any = NumberRule::Any(), aboveZero = NumberRule::GreaterThan(0);
    const auto add = [this](const auto& edits, const NumberRule& rule) {
        for (QLineEdit* edit : edits) fields_.push_back({edit, rule});
    };
    add(initialVelocity_, any);
    fields_.push_back({initialTemperature_, aboveZero});
    fields_.push_back({inflowRate_, any});
    fields_.push_back({inflowTemperature_, aboveZero});
    // The list holds pointers to the member arrays, which must have been filled by AddEdits by
    // now; fields_ copies the edit pointers out of them.
    for (const auto* edits : {&patchVelocity_, &acceleration_, &frequency_, &electricField_, &magneticField_})
        add(*edits, any);
    add(electronMobility_, any);
    add(ionMobility_, any);
    fields_.push_back({radius_, NumberRule::AtLeast(0)});

    // clicked comes from the user and not from setChecked, so the stored modes change only when a
    // radio is really pressed. OK without a press keeps the modes the model had.
    connect(momentum_->button(0), &QRadioButton::clicked, this, &boundary::OnOrthogonal);
    connect(momentum_->button(1), &QRadioButton::clicked, this, &boundary::OnArbitrary);
    OnInitDialog();
}

// Fills the edits from values_, except the range, the radius and the inflow temperature, which
// come from the model itself. It then sets which fields can be edited, starting with the patch
// fields locked.
void boundary::OnInitDialog() {
    const Model& m = model_;
    for (size_t a = 0; a < 3; ++a) {
        range_[2 * a]->setText(ExactText(m.domainMin[a]));
        range_[2 * a + 1]->setText(ExactText(m.domainMax[a]));
    }
    const BoundarySettings& b = values_;
    Show(initialVelocity_, b.initialVelocity);
    initialTemperature_->setText(ExactText(b.initialTemperature));
    inflowRate_->setText(ExactText(b.inflowRate));
    // The Enclosure's temperature is the inflow temperature.
    const RegionRecord* enclosure = Region(m, 0);
    // The stored inflow temperature is only the fallback for a model without region 0.
    inflowTemperature_->setText(ExactText(enclosure ? enclosure->temperature : b.inflowTemperature));
    Show(patchVelocity_, b.patchVelocity);
    Show(acceleration_, b.acceleration);
    Show(frequency_, b.forcingFrequency);
    Show(electricField_, b.externalElectricField);
    Show(magneticField_, b.externalMagneticField);
    Show(electronMobility_, b.electronMobility);
    Show(ionMobility_, b.ionMobility);
    cylindricalize_->setChecked(b.cylindricalize != 0);
    radius_->setText(ExactText(m.cylinderRadius));
    // Evaluated once per dialog, since the mesh is not changed here; both radio handlers rely on
    // it.
    patchGate_ = HasInflowAndOutflow(m);
    // Flow rate and patch velocity are alternatives, so both start disabled until a radio handler
    // opens one of them, and only if the gate holds.
    inflowRate_->setEnabled(false);
    Enable(patchVelocity_, false);
    inflowTemperature_->setEnabled(true);
    // A finite-element model has the external fields, mobilities and cylindrical option greyed
    // out. Their edits keep the stored values, which OnOK still reads and writes back.
    if (m.analysisKind == AnalysisKind::FiniteElement) {
        for (const auto* edits : {&electricField_, &magneticField_}) Enable(*edits, false);
        Enable(electronMobility_, false);
        Enable(ionMobility_, false);
        cylindricalize_->setEnabled(false);
        radius_->setEnabled(false);
    }
}

// Selects the flow-rate mode and leaves vectorMode as it is. The mode is recorded even when the
// gate fails; only the switching of the edits depends on the gate.
void boundary::OnOrthogonal() {
    values_.flowRateMode = 1;
    if (!patchGate_) return;
    inflowRate_->setEnabled(true);
    Enable(patchVelocity_, false);
}

// The counterpart of OnOrthogonal: it turns the flow-rate mode off, sets vectorMode as well, and
// opens the velocity edits in place of the flow rate.
void boundary::OnArbitrary() {
    values_.flowRateMode = 0;
    values_.vectorMode = 1;
    if (!patchGate_) return;
    inflowRate_->setEnabled(false);
    Enable(patchVelocity_, true);
}

// Returns with the dialog still open and the model untouched if a field fails. Past that check,
// every field is converted before the first write to the model.
void boundary::OnOK() {
    if (!CheckFields(this, fields_)) return;
    BoundarySettings& b = values_;
    b.initialVelocity = Values(initialVelocity_);
    b.initialTemperature = Value(initialTemperature_);
    b.inflowRate = Value(inflowRate_);
    b.inflowTemperature = Value(inflowTemperature_);
    b.patchVelocity = Values(patchVelocity_);
    b.acceleration = Values(acceleration_);
    b.forcingFrequency = Values(frequency_);
    b.externalElectricField = Values(electricField_);
    b.externalMagneticField = Values(magneticField_);
    b.electronMobility = Values(electronMobility_);
    b.ionMobility = Values(ionMobility_);
    b.cylindricalize = cylindricalize_->isChecked() ? 1 : 0;
    Model& m = model_;
    // Some settings live in the model twice. The forcing amplitude, region 0's temperature and the
    // cylindrical flag must be updated along with boundarySettings, or the two copies would
    // disagree.
    m.forcingAmplitude = b.acceleration;
    if (RegionRecord* enclosure = Region(m, 0)) enclosure->temperature = b.inflowTemperature;
    m.cylinderRadius = Value(radius_);
    m.boundarySettings = b;
    m.cylindrical = b.cylindricalize != 0;
    accept();
}

// Binds a reference to the region's record, so the region must exist and its record must stay in
// place for as long as the dialog lives.
boundary_plasma::boundary_plasma(Model& model, int region, int species, QWidget* parent)
    : QDialog(parent), region_(*Region(model, region)), species_(species) {
    setWindowTitle(QStringLiteral("Species"));
    auto* layout = new QVBoxLayout(this);
    QGridLayout* initial = AddGroup(layout, "1. Initializing");
    concentration_ = AddEdit(initial, 0, 1, "concentration", "Mol Density [mol/cm3]");
    QGridLayout* statics = AddGroup(layout, "2. Static property");
    charge_ = AddEdit(statics, 0, 1, "charge", "Charge  [C/mol]");
    statics->addWidget(new QLabel(QStringLiteral("x 96485.3")), 0, 2);
    enthalpy_ = AddEdit(statics, 1, 1, "enthalpy", "Enthalpy [J/mol]");
    entropy_ = AddEdit(statics, 2, 1, "entropy", "Entropy [J/mol K]");
    QGridLayout* heat = AddGroup(layout, "3. Heat capacity [J/Mol K]  = Cp = A+B*T");
    coeffA_ = AddEdit(heat, 0, 1, "coeffA", "A ");
    coeffB_ = AddEdit(heat, 1, 1, "coeffB", "B");
    AddOkCancel(*this, layout, "CANCEL", [this] { OnOK(); });

    // The species number indexes the arrays without a range check; the caller must pass one that
    // they hold.
    const size_t s = size_t(species);
    concentration_->setText(ExactText(region_.speciesConcentration[s]));
    charge_->setText(ExactText(region_.speciesCharge[s]));
    enthalpy_->setText(ExactText(region_.speciesEnthalpy[s]));
    entropy_->setText(ExactText(region_.speciesEntropy[s]));
    coeffA_->setText(ExactText(region_.speciesCoeffA[s]));
    coeffB_->setText(ExactText(region_.speciesCoeffB[s]));
}

// Only the density has a limit, zero or more. A failed check returns before any assignment, so the
// region is not left half updated.
void boundary_plasma::OnOK() {
    const NumberRule any = NumberRule::Any();
    if (!CheckFields(this, {{concentration_, NumberRule::AtLeast(0)},
                            {charge_, any},
                            {enthalpy_, any},
                            {entropy_, any},
                            {coeffA_, any},
                            {coeffB_, any}}))
        return;
    const size_t s = size_t(species_);
    region_.speciesConcentration[s] = Value(concentration_);
    region_.speciesCharge[s] = Value(charge_);
    region_.speciesEnthalpy[s] = Value(enthalpy_);
    region_.speciesEntropy[s] = Value(entropy_);
    region_.speciesCoeffA[s] = Value(coeffA_);
    region_.speciesCoeffB[s] = Value(coeffB_);
    accept();
}

}  // namespace norvanta
