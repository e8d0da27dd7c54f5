// The input panel's handlers: edits, check boxes, the display choice, the
// section buttons and sliders, FLUID/SOLID, "Select", "Apply" and "Element".
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidgetItem>
#include <optional>

#include "app/commands.h"
#include "app/input_view.h"
#include "app/main_doc.h"
#include "app/my_tree_ctrl.h"
#include "app/number_check.h"
#include "files/number_text.h"
#include "model/apply_surfaces.h"
#include "model/region_commands.h"
#include "view/text_view.h"

namespace norvanta {

// Describes one edit of the panel as data, so that two handlers serve them all. The function
// pointers reach the panel's copy of the value and the model's own; OnEditTyped and OnEditFinished
// combine them. They are filled from lambdas without captures, so a rule can hold no state of its
// own.
struct EditRule {
    const char* widget;
    double& (*shown)(PanelValues&);
    // The value held now, none where the current region does not take it.
    std::optional<double> (*stored)(Model&);
    // Stores an accepted number; nothing where the current region or the
    // handler's own condition does not take it.
    void (*store)(Model&, double);
    // Checked before store is called. A store function may still ignore a number that passed, and
    // then no message appears.
    NumberRule accepts;
};

namespace {

const NumberRule kAnyNumber = NumberRule::Any();
const NumberRule kIsoLevel = NumberRule::Between(0, 1e6);
const NumberRule kAboveZero = NumberRule::GreaterThan(0);
const NumberRule kStreamlineInterval = NumberRule::IntegerBetween(0, 10000);

// The current region if its number is at least `lowest`, otherwise null. With lowest 1, region 0
// gives null, which makes the edit ignore what is typed while region 0 is current.
RegionRecord* CurrentRegion(Model& m, int lowest) {
    return m.panel.currentRegion >= lowest ? Region(m, m.panel.currentRegion) : nullptr;
}

// An edit of a field of the current region from region `lowest` on.
#define REGION_EDIT(widget, shownField, regionField, lowest, accepts)              \
    EditRule {                                                                     \
        widget, [](PanelValues& v) -> double& { return v.shownField; },           \
            [](Model& m) -> std::optional<double> {                                \
                if (RegionRecord* r = CurrentRegion(m, lowest)) return r->regionField; \
                return std::nullopt;                                               \
            },                                                                     \
            [](Model& m, double value) {                                           \
                if (RegionRecord* r = CurrentRegion(m, lowest)) r->regionField = value; \
            },                                                                     \
            accepts                                                                \
    }
// The names are joined as adjacent string literals, "velocity" "X" becoming "velocityX", so
// `widget` must be a literal and not a variable.
#define REGION_EDIT3(widget, shownField, regionField, lowest)                      \
    REGION_EDIT(widget "X", shownField[0], regionField[0], lowest, kAnyNumber),    \
        REGION_EDIT(widget "Y", shownField[1], regionField[1], lowest, kAnyNumber), \
        REGION_EDIT(widget "Z", shownField[2], regionField[2], lowest, kAnyNumber)
// An iso level; levels of 1e-10 and below are ignored.
#define ISO_EDIT(widget, shownField, level)                                                              \
    EditRule {                                                                                           \
        widget, [](PanelValues& v) -> double& { return v.shownField; },                                 \
            [](Model& m) -> std::optional<double> { return m.isoLevel[level]; },                         \
            [](Model& m, double value) {                                                                 \
                if (value > 1e-10) m.isoLevel[level] = value;                                            \
            },                                                                                           \
            kIsoLevel                                                                                    \
    }

// One entry for each number edit. The widget name must match the control's name, and the panel
// field and region field can differ, as magneticField and magnetisation do. Flow and thermal
// fields apply from region 0, electric and mechanical ones from region 1. The handlers keep
// references to these entries, so the table must outlive the view.
const EditRule kEditRules[] = {
    REGION_EDIT("frequency", frequency, frequency, 0, kAnyNumber),
    REGION_EDIT3("velocity", velocity, velocity, 0),
    REGION_EDIT3("rotationAxis", rotationAxis, rotationAxis, 0),
    REGION_EDIT3("rotationCentre", rotationCentre, rotationCentre, 0),
    REGION_EDIT("angularVelocity", angularVelocity, angularVelocity, 0, kAnyNumber),
    REGION_EDIT("pressure", pressure, pressure, 0, kAnyNumber),
    REGION_EDIT("density", density, density, 0, kAnyNumber),
    REGION_EDIT("heatIntensity", heatIntensity, heatIntensity, 0, kAnyNumber),
    REGION_EDIT("temperature", temperature, temperature, 0, kAboveZero),
    EditRule{"voltage", [](PanelValues& v) -> double& { return v.voltage; },
             [](Model& m) -> std::optional<double> {
                 if (RegionRecord* r = CurrentRegion(m, 1)) return r->voltage;
                 return std::nullopt;
             },
             [](Model& m, double value) {
                 // Written out instead of using REGION_EDIT because a typed voltage must also
                 // raise voltageSet, even when the number is 0.
                 if (RegionRecord* r = CurrentRegion(m, 1)) {
                     r->voltage = value;
                     r->voltageSet = 1;
                 }
             },
             kAnyNumber},
    REGION_EDIT3("currentDensity", currentDensity, currentDensity, 1),
    REGION_EDIT("capacitance", capacitance, capacitance, 1, kAnyNumber),
    REGION_EDIT("permittivity", permittivity, permittivity, 1, kAnyNumber),
    REGION_EDIT("permeability", permeability, permeability, 1, kAnyNumber),
    REGION_EDIT3("electricField", electricField, electricField, 1),
    REGION_EDIT3("magneticField", magneticField, magnetisation, 1),
    REGION_EDIT3("force", force, force, 1),
    REGION_EDIT3("displacement", displacement, displacement, 1),
    EditRule{"streamlineInterval", [](PanelValues& v) -> double& { return v.streamlineInterval; },
             [](Model& m) -> std::optional<double> { return m.streamlineInterval; },
             [](Model& m, double value) { m.streamlineInterval = int32_t(value); }, kStreamlineInterval},
    EditRule{"isoPressure", [](PanelValues& v) -> double& { return v.isoPressure; },
             [](Model& m) -> std::optional<double> { return m.isoLevel[0]; },
             [](Model& m, double value) { m.isoLevel[0] = value; }, kAnyNumber},
    ISO_EDIT("isoTemperature", isoTemperature, 1),
    ISO_EDIT("isoVorticity", isoVorticity, 2),
    ISO_EDIT("isoDensity", isoDensity, 3),
    // Scales of 1e9 and more are ignored.
    EditRule{"arrowScale", [](PanelValues& v) -> double& { return v.arrowScale; },
             [](Model& m) -> std::optional<double> {
                 // There is one arrow scale for each result tab. A tab outside the array has none,
                 // and the edit then ignores typing.
                 if (m.resultTab < 0 || m.resultTab >= int(m.arrowScale.size())) return std::nullopt;
                 return m.arrowScale[size_t(m.resultTab)];
             },
             [](Model& m, double value) {
                 // The limit is tested here and not in the rule, so 2e9 passes the number check
                 // and is dropped without a message. The tab is tested again because store does
                 // its own indexing.
                 if (value < 1e9 && m.resultTab >= 0 && m.resultTab < int(m.arrowScale.size()))
                     m.arrowScale[size_t(m.resultTab)] = value;
             },
             kAnyNumber},
};
#undef REGION_EDIT
#undef REGION_EDIT3
#undef ISO_EDIT

// The check-box counterpart of EditRule. It has no stored function, as a tick is always valid and
// is not read back; redraw marks the boxes whose change must show in the 3D view at once.
struct CheckRule {
    const char* widget;
    bool& (*shown)(PanelValues&);
    void (*store)(Model&, bool);
    bool redraw;
};

// For a flag of the model itself, which is stored whatever region is current.
#define MODEL_CHECK(widget, shownField, modelField, redraw) \
    CheckRule { \
        widget, [](PanelValues& v) -> bool& { return v.shownField; }, \
            [](Model& m, bool on) { m.modelField = on; }, redraw \
    }
// For a flag of the current region. With no such region the tick reaches the panel's copy but no
// record, and the view is not redrawn.
#define REGION_CHECK(widget, shownField, regionField) \
    CheckRule { \
        widget, [](PanelValues& v) -> bool& { return v.shownField; }, \
            [](Model& m, bool on) { \
                if (RegionRecord* r = CurrentRegion(m, 0)) r->regionField = on; \
            }, \
            false \
    }

// Only the two streamline boxes redraw at once; the contour flags are just stored.
// "applyGeometryCheck" writes the region's moveGeometry, not the geometryApplied flag that other
// handlers reset.
const CheckRule kCheckRules[] = {
    MODEL_CHECK("streamlineCheck", streamlines, streamlinesShown, true),
    MODEL_CHECK("streamlineSectionCheck", streamlinesOnSection, streamlinesOnSection, true),
    MODEL_CHECK("pressureContour", pressureContour, pressureContour, false),
    MODEL_CHECK("temperatureContour", temperatureContour, temperatureContour, false),
    MODEL_CHECK("vorticityContour", vorticityContour, vorticityContour, false),
    MODEL_CHECK("densityContour", densityContour, densityContour, false),
    REGION_CHECK("stableCheck", stable, stable),
    REGION_CHECK("insulateCheck", insulate, insulate),
    MODEL_CHECK("showInterfaces", showInterfaces, showInterfaces, false),
    REGION_CHECK("applyGeometryCheck", applyGeometry, moveGeometry),
};
#undef MODEL_CHECK
#undef REGION_CHECK

// The quantity of each display radio, in the group's order.
constexpr DisplayQuantity kDisplayQuantities[] = {
    DisplayQuantity::None,        DisplayQuantity::Pressure,       DisplayQuantity::Vorticity,
    DisplayQuantity::Density,     DisplayQuantity::Temperature,    DisplayQuantity::HeatFlow,
    DisplayQuantity::VonMisesStress, DisplayQuantity::Displacement, DisplayQuantity::Voltage,
    DisplayQuantity::ElectricField,
};

// The most UTF-8 bytes that OnEnChangeRegionName copies into a region's name. The name array must
// be longer than this for a closing zero to remain.
constexpr int kRegionNameBytes = 103;

}  // namespace

// Must run once, after the controls exist: a second call would connect each handler twice, and the
// casts are used without a null test. A new table entry therefore also needs a control of the same
// name and type.
void CInputView::ConnectHandlers() {
    for (const EditRule& rule : kEditRules) {
        auto* edit = qobject_cast<QLineEdit*>(control(rule.widget));
        // textEdited reports typing only and not setText, so filling the panel from the model does
        // not store the shown text back.
        connect(edit, &QLineEdit::textEdited, this, [this, &rule](const QString& text) { OnEditTyped(rule, text); });
        connect(edit, &QLineEdit::editingFinished, this, [this, &rule] { OnEditFinished(rule); });
    }
    for (const CheckRule& rule : kCheckRules) {
        auto* box = qobject_cast<QCheckBox*>(control(rule.widget));
        // clicked is used because it does not fire when the program sets the box, only when the
        // user does.
        connect(box, &QCheckBox::clicked, this, [this, &rule](bool on) {
            Model* m = model();
            if (!m) return;
            rule.shown(values_) = on;
            rule.store(*m, on);
            if (rule.redraw) Redraw();
        });
    }
    for (int axis = 0; axis < 3; ++axis) {
        const std::string button = std::string("sectionButton") + "XYZ"[axis];
        connect(qobject_cast<QPushButton*>(control(button.c_str())), &QPushButton::clicked, this,
                [this, axis] { OnBnClickedSection(axis); });
        // valueChanged also fires when the program moves the slider, but not when the value stays
        // the same. That lets OnHScroll refresh the controls without calling itself again for an
        // unchanged position.
        connect(sliders_[size_t(axis)], &QSlider::valueChanged, this,
                [this, axis](int position) { OnHScroll(axis, position); });
    }
    connect(displayChoice_, &QButtonGroup::idClicked, this, &CInputView::OnBnClickedDisplay);
    // Id 0 is fluid; the other radio is solid.
    connect(materialChoice_, &QButtonGroup::idClicked, this,
            [this](int choice) { choice == 0 ? OnBnClickedFluid() : OnBnClickedSolid(); });
    connect(qobject_cast<QPushButton*>(control("selectButton")), &QPushButton::clicked, this,
            &CInputView::OnBnClickedSelectMaterial);
    connect(qobject_cast<QPushButton*>(control("applyButton")), &QPushButton::clicked, this,
            &CInputView::OnBnClickedApply);
    connect(qobject_cast<QCheckBox*>(control("elementCheck")), &QCheckBox::clicked, this,
            &CInputView::OnBnClickedPlasma);
    connect(qobject_cast<QLineEdit*>(control("regionName")), &QLineEdit::textEdited, this,
            &CInputView::OnEnChangeRegionName);
}

// Does nothing while there is no 3D view.
void CInputView::Redraw() {
    if (CTextView* view = The3DView()) view->OnDraw();
}

void CInputView::ShowMessage(const QString& text) { ShowMessageBox(window(), text); }

// Stores a number while it is being typed. Unfinished text such as "1e" fails the check and is
// passed over in silence, because the complaint belongs to OnEditFinished.
void CInputView::OnEditTyped(const EditRule& rule, const QString& text) {
    Model* m = model();
    const CheckedNumber checked = CheckNumber(text, rule.accepts);
    if (!m || !checked.value || !rule.stored(*m)) return;
    rule.store(*m, *checked.value);
    // Reads the value back instead of keeping the typed one, since store may have ignored it:
    // 1e-12 for isoTemperature leaves the former level in both places.
    rule.shown(values_) = *rule.stored(*m);
}

// Only refuses. Valid text has nothing left to do here, as OnEditTyped has already handled it
// during typing.
void CInputView::OnEditFinished(const EditRule& rule) {
    auto* edit = qobject_cast<QLineEdit*>(control(rule.widget));
    const CheckedNumber checked = CheckNumber(edit->text(), rule.accepts);
    if (checked.value) return;
    // Back to the stored value first: the message takes the focus, and the
    // edit must not refuse a second time.
    Model* m = model();
    // Without a model or a fitting region, the panel's last value is used instead.
    if (const std::optional<double> stored = m ? rule.stored(*m) : std::nullopt) rule.shown(values_) = *stored;
    {
        // Blocks the edit's signals while the text is replaced, so nothing reacts to the
        // correction.
        const QSignalBlocker quiet(edit);
        // Fifteen digits may round the shown text, but the model keeps its full value because this
        // text is not stored.
        edit->setText(QString::fromStdString(FormatGeneral(rule.shown(values_), 15)));
    }
    ShowMessage(checked.message);
}

// Works on UTF-8 bytes, since the record holds a fixed byte array. The record, the panel's copy
// and the tree item all get the same, possibly shortened, name.
void CInputView::OnEnChangeRegionName(const QString& text) {
    Model* m = model();
    RegionRecord* region = m ? CurrentRegion(*m, 0) : nullptr;
    if (!region) return;
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kRegionNameBytes) {
        // Cut before the character that does not fit whole.
        int end = kRegionNameBytes;
        while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80) --end;
        // With 102 ASCII letters and a two-byte "é", the size is 104. Byte 103 is the second half
        // of the "é", so the cut moves back to 102 and drops the letter whole.
        bytes.truncate(end);
        auto* edit = qobject_cast<QLineEdit*>(control("regionName"));
        const QSignalBlocker quiet(edit);
        edit->setText(QString::fromUtf8(bytes));
    }
    // Clears the whole array first; a shorter name would otherwise keep the tail of the longer one
    // before it.
    std::fill(std::begin(region->name), std::end(region->name), '\0');
    std::copy(bytes.begin(), bytes.end(), region->name);
    values_.name = bytes.toStdString();
    // The tree may have no item for the region, in which case only the record changes.
    if (QTreeWidgetItem* item = tree_->RegionItem(m->panel.currentRegion)) item->setText(0, QString::fromUtf8(bytes));
}

// Each press flips the arrows of one section plane, independently of the other two.
void CInputView::OnBnClickedSection(int axis) {
    Model* m = model();
    if (!m) return;
    m->sectionArrows[size_t(axis)] = !m->sectionArrows[size_t(axis)];
    Redraw();
}

void CInputView::OnBnClickedDisplay(int choice) {
    Model* m = model();
    // The group's id is used directly as an index into kDisplayQuantities, so ids outside the
    // table are turned away first.
    if (!m || choice < 0 || choice >= int(std::size(kDisplayQuantities))) return;
    m->displayQuantity = kDisplayQuantities[choice];
    m->panel.displayChoice = choice;
}

// The position goes into both the panel's copy and the model before anything is refreshed: Redraw
// needs the new slice, and toControls must not bring back the old position.
void CInputView::OnHScroll(int axis, int position) {
    Model* m = model();
    if (!m) return;
    values_.section[size_t(axis)] = position;
    m->sliceIndex[size_t(axis)] = position;
    Redraw();
    toControls();
}

void CInputView::OnBnClickedFluid() { ChooseMaterialKind(false); }
void CInputView::OnBnClickedSolid() { ChooseMaterialKind(true); }

// The list that is shown always follows the choice, but only regions from 1 on change their kind.
// solidSelected is kept for OnBnClickedSelectMaterial, which decides by it which list to read.
void CInputView::ChooseMaterialKind(bool solid) {
    Model* m = model();
    if (!m) return;
    Show({"solidList"}, solid);
    Show({"fluidList"}, !solid);
    m->panel.solidSelected = solid;
    if (RegionRecord* region = CurrentRegion(*m, 1)) {
        region->isSolid = solid;
        // A change of kind makes the applied geometry out of date, so the region has to be applied
        // again.
        region->geometryApplied = 0;
        // Turning solid drops the fluid's density and material row until a solid is picked.
        // Turning fluid leaves both as they are.
        if (solid) {
            region->density = 0;
            region->materialRow = 0;
        }
    }
    toControls();
}

// Copies the highlighted material into the current region. Fluids are accepted from region 0 on,
// solids only from region 1, and both paths reset the geometry flags. With nothing highlighted the
// region stays unchanged.
void CInputView::OnBnClickedSelectMaterial() {
    Model* m = model();
    if (!m) return;
    if (!m->panel.solidSelected) {
        const QList<QListWidgetItem*> chosen = fluidList_->selectedItems();
        if (chosen.isEmpty()) return;
        // The fluid list starts at material row 2, so its first line (0) is row 2 and its fourth
        // (3) is row 5.
        const MaterialRecord* row = MaterialRow(*m, fluidList_->row(chosen.front()) + 2);
        if (RegionRecord* region = CurrentRegion(*m, 0); region && row) {
            TakeFluidMaterial(*region, row);
            region->materialRow = row->tag;
            region->isSolid = 0;
            // Set after TakeFluidMaterial, so a newly picked fluid starts at 300 whatever the
            // region had before.
            region->temperature = 300;
            region->geometryApplied = 0;
            region->moveGeometry = 0;
        }
        Show({"fluidList", "solidList"}, false);
    } else {
        const int s = SolidListRow();
        RegionRecord* region = CurrentRegion(*m, 1);
        // These tests come before the direct indexing below: s is negative without a selection,
        // and the row must exist in the material table.
        if (s < 0 || !region || !MaterialRow(*m, FirstSolidRow(*m) + s)) return;
        TakeSolidMaterial(*region, m->materials[size_t(FirstSolidRow(*m) + s)]);
        region->geometryApplied = 0;
        region->moveGeometry = 0;
    }
    toControls();
}

// Leaves the work to ApplyPickedSurfaces and then refreshes the panel. The interface box is
// revealed when two fluids are reported, and is not hidden again here.
void CInputView::OnBnClickedApply() {
    Model* m = model();
    if (!m) return;
    const AppliedSurfaces applied = ApplyPickedSurfaces(*m, document_.selectionMode(), SceneTreeKind() == 0);
    if (applied.twoFluids) Show({"showInterfaces"}, true);
    // The area is taken over only for regions from 2 on; for lower ones the panel keeps the value
    // it had.
    if (const RegionRecord* region = CurrentRegion(*m, 2)) values_.area = region->area;
    toControls();
}

// Ticking loads the species data and turns the plasma model on; unticking removes the MHD control.
// The panel's copy of the tick is set first and withdrawn if loading fails, so that toControls
// shows the real outcome.
void CInputView::OnBnClickedPlasma() {
    Model* m = model();
    if (!m) return;
    const bool ticked = qobject_cast<QCheckBox*>(control("elementCheck"))->isChecked();
    const int r = m->panel.currentRegion;
    RegionRecord* region = CurrentRegion(*m, 0);
    values_.element = ticked;
    if (ticked) {
        const Status loaded = LoadSpeciesDatabase(speciesTables_, *m, [this](const std::string& text) {
            ShowMessage(QString::fromStdString(text));
        });
        if (loaded) {
            // Plasma needs temperature and pressure as well, so the three flags go on together,
            // and the step count starts again from 0. This happens even without a current region.
            m->plasma = m->hasTemperature = m->hasPressure = true;
            m->stepCount = 0;
            Show({"speciesList"}, true);
            Show({"fluidList", "solidList"}, false);
            // Comes after loading, because the list is filled from the species data.
            FillSpeciesList();
            if (region) region->mhdControl = 1;
        } else {
            ShowMessage(QStringLiteral("Can not find the dat-file which describes chemical property"));
            // The model's flags have not been touched at this point, so only the tick has to be
            // undone.
            values_.element = false;
        }
    } else {
        // The Environment's check is the plasma model's, which every region's MHD control needs.
        const int first = r == 1 ? 1 : r, last = r == 1 ? m->regionCount - 1 : r;
        if (r == 1) m->plasma = false;
        // With four regions, unticking in region 1 clears regions 1, 2 and 3, while unticking in
        // region 3 clears only that one. Numbers without a record are skipped.
        for (int i = first; i <= last; ++i)
            if (RegionRecord* cleared = Region(*m, i)) {
                cleared->mhdControl = 0;
                // The tree entry goes together with the flag, or the tree would still offer a
                // control that the region no longer has.
                tree_->RemoveControlItem(i, ControlKind::Mhd);
            }
        Show({"speciesList"}, false);
        // Brings back the material list that fits the region's kind, the fluid list if there is no
        // region.
        Show({region && region->isSolid ? "solidList" : "fluidList"}, true);
        Show({"areaReadout", "areaLabel"}, true);
    }
    toControls();
}

}  // namespace norvanta
