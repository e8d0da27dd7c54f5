/*
 * Builds and drives the side panel of a simulation program: a scene tree, a row of result tabs and
 * a pool of named widgets that are shown or hidden to suit the selection. Widgets are registered
 * by name in controls_ and positioned by Layout from places_. Model data is copied into values_,
 * and toControls writes values_ to the widgets with their signals blocked. A tree selection first
 * hides the condition widgets, then loads and shows those of the chosen region or control; a tab
 * change works the same way on the result widgets. OnInitialUpdate has to follow construction to
 * add the tabs and set the starting visibility.
 */
#include "app/input_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <cmath>

#include "app/main_doc.h"
#include "app/my_tree_ctrl.h"
#include "files/number_text.h"
#include "model/region_commands.h"
#include "model/result_frame.h"
#include "view/display/surface_force.h"

namespace norvanta {
namespace {

// The panel built last, or null. The constructor sets it and the destructor clears it only when it
// still points to the panel being destroyed.
CInputView* thePanel = nullptr;

// Selects the widget class in CreateControls. ReadOut is a line edit too, but read-only, so
// toControls can write both through the same helper.
enum class Kind { Label, Edit, ReadOut, Check, Button };

// Columns at 1.2, 1.5, 3 and 4.5 fifths of the tree's width.
enum Column { kConditions, kLists, kResults, kDisplay };

// One widget of the panel. The name becomes both the Qt object name and the key in controls_, so
// it must be unique and must match the strings passed to Show and toControls.
struct ControlSpec {
    const char* name;
    Kind kind;
    const char* text;
    Column column;
    // Pixels: dx counts from the left edge of the column and y from the top of the panel. The
    // height is not stored, because Layout decides it.
    int dx, y, width;
};

// Condition rows: a label, then up to three edits beside it.
constexpr int kEditX = 150, kEditStep = 65, kEditWidth = 60, kLabelWidth = 148;

// Expands to two table entries, a label and one edit, at the same height. The row argument is a y
// position in pixels, not a row number.
#define LABELLED(label, name, text, row) \
    {label, Kind::Label, text, kConditions, 0, row, kLabelWidth}, {name, Kind::Edit, "", kConditions, kEditX, row, kEditWidth}
// Expands to a label and three edits whose names are joined from literals, so "velocity" gives
// velocityX, velocityY and velocityZ. With the constants above, the edits start at 150, 215 and
// 280 from the column edge. The vec helper in toControls builds the same names at run time, so the
// suffixes must stay in step.
#define LABELLED3(label, name, text, row)                                                   \
    {label, Kind::Label, text, kConditions, 0, row, kLabelWidth},                           \
        {name "X", Kind::Edit, "", kConditions, kEditX, row, kEditWidth},                   \
        {name "Y", Kind::Edit, "", kConditions, kEditX + kEditStep, row, kEditWidth},       \
        {name "Z", Kind::Edit, "", kConditions, kEditX + 2 * kEditStep, row, kEditWidth}

// Many entries share the same spot on purpose, since groups such as velocity, temperature and
// pressure all start at y 0 of the conditions column and are shown one at a time. A group that
// becomes visible without hiding the previous one would be drawn over it.
const ControlSpec kControls[] = {
    // Result read-outs
    {"timeLabel", Kind::Label, "Time [s]", kResults, 0, 30, 60},
    {"timeReadout", Kind::ReadOut, "", kResults, 60, 30, 80},
    {"yPlusLabel", Kind::Label, "y+ (max)", kResults, 150, 30, 60},
    {"yPlusReadout", Kind::ReadOut, "", kResults, 210, 30, 80},
    {"sectionButtonX", Kind::Button, "X", kResults, 0, 80, 30},
    {"sectionX", Kind::Edit, "", kResults, 35, 80, 55},
    {"sectionButtonY", Kind::Button, "Y", kResults, 100, 80, 30},
    {"sectionY", Kind::Edit, "", kResults, 135, 80, 55},
    {"sectionButtonZ", Kind::Button, "Z", kResults, 200, 80, 30},
    {"sectionZ", Kind::Edit, "", kResults, 235, 80, 55},
    {"arrowScaleLabel", Kind::Label, "Scale Of Arrows", kResults, 0, 105, 100},
    {"arrowScale", Kind::Edit, "", kResults, 100, 105, 60},
    {"streamlineCheck", Kind::Check, "SL with Interval:", kResults, 0, 130, 120},
    {"streamlineInterval", Kind::Edit, "", kResults, 120, 130, 50},
    {"streamlineSectionCheck", Kind::Check, "SL On Section", kResults, 180, 130, 110},
    {"vorticityContour", Kind::Check, "Vorticity Contour View", kResults, 0, 155, 150},
    {"isoVorticityLabel", Kind::Label, "Isolate omega", kResults, 150, 155, 80},
    {"isoVorticity", Kind::Edit, "", kResults, 230, 155, 60},
    {"pressureDropLabel", Kind::Label, "Pressure Drop [Pa]", kResults, 0, 55, 120},
    {"pressureDropReadout", Kind::ReadOut, "", kResults, 120, 55, 80},
    {"forceReadoutLabel", Kind::Label, "Pressure Components [N] X,Y,Z", kResults, 0, 80, 220},
    {"forceReadoutX", Kind::ReadOut, "", kResults, 0, 100, 90},
    {"forceReadoutY", Kind::ReadOut, "", kResults, 95, 100, 90},
    {"forceReadoutZ", Kind::ReadOut, "", kResults, 190, 100, 90},
    {"momentReadoutLabel", Kind::Label, "Torque Components [Nm] X,Y,Z", kResults, 0, 125, 220},
    {"momentReadoutX", Kind::ReadOut, "", kResults, 0, 145, 90},
    {"momentReadoutY", Kind::ReadOut, "", kResults, 95, 145, 90},
    {"momentReadoutZ", Kind::ReadOut, "", kResults, 190, 145, 90},
    {"pressureContour", Kind::Check, "Pressure Contour View", kResults, 0, 170, 150},
    {"isoPressureLabel", Kind::Label, "Isolate p", kResults, 150, 170, 80},
    {"isoPressure", Kind::Edit, "", kResults, 230, 170, 60},
    {"densityContour", Kind::Check, "Density Contour View", kResults, 0, 195, 150},
    {"isoDensityLabel", Kind::Label, "Isolate rho", kResults, 150, 195, 80},
    {"isoDensity", Kind::Edit, "", kResults, 230, 195, 60},
    {"temperatureContour", Kind::Check, "Temperature Contour View", kResults, 0, 55, 150},
    {"isoTemperatureLabel", Kind::Label, "Isolate T", kResults, 150, 55, 80},
    {"isoTemperature", Kind::Edit, "", kResults, 230, 55, 60},
    {"showInterfaces", Kind::Check, "Show Interfaces", kDisplay, 10, 125, 120},
    // The region
    {"nameLabel", Kind::Label, "Name", kConditions, 0, 0, 45},
    {"regionName", Kind::Edit, "", kConditions, 50, 0, 100},
    {"elementCheck", Kind::Check, "Element", kConditions, 0, 50, 100},
    {"selectButton", Kind::Button, "Select", kConditions, 0, 75, 70},
    {"applyButton", Kind::Button, "Apply", kConditions, 75, 75, 70},
    {"areaLabel", Kind::Label, "Area [m2]", kConditions, 0, 125, kLabelWidth},
    {"areaReadout", Kind::ReadOut, "", kConditions, kEditX, 125, kEditWidth},
    {"rotatingObjectLabel", Kind::Label, "Rotating Object", kConditions, 0, 175, kLabelWidth},
    {"rotatingObject", Kind::Edit, "", kConditions, kEditX, 175, kEditWidth},
    // The controls
    LABELLED3("rotationCentreLabel", "rotationCentre", "Center of Rotation", 0),
    LABELLED3("rotationAxisLabel", "rotationAxis", "Axis Direction", 25),
    LABELLED("angularVelocityLabel", "angularVelocity", "Angler Velocity [rad/s]", 50),
    {"applyGeometryCheck", Kind::Check, "Apply geometry ", kConditions, 0, 100, kLabelWidth},
    LABELLED3("velocityLabel", "velocity", "Velocity [m/s]  X,Y,Z", 0),
    LABELLED("frequencyLabel", "frequency", "Frequency [Hz] ", 25),
    LABELLED("temperatureLabel", "temperature", "Temperature [K]", 0),
    LABELLED("heatIntensityLabel", "heatIntensity", "Heat Intensity [J]", 25),
    {"meanTemperatureLabel", Kind::Label, "Averaged Temperature [K]", kConditions, 0, 50, kLabelWidth},
    {"meanTemperatureReadout", Kind::ReadOut, "", kConditions, kEditX, 50, 100},
    {"heatFluxLabel", Kind::Label, "Heat Flux [W/m2]", kConditions, 0, 75, kLabelWidth},
    {"heatFluxReadout", Kind::ReadOut, "", kConditions, kEditX, 75, 100},
    {"stableCheck", Kind::Check, "Stable", kConditions, 0, 100, 70},
    {"insulateCheck", Kind::Check, "Insulate", kConditions, 75, 100, 80},
    LABELLED("pressureLabel", "pressure", "Pressure [Pa]", 0),
    LABELLED("densityLabel", "density", "Density [kg/m3]", 0),
    LABELLED("voltageLabel", "voltage", "Voltage [V]", 0),
    LABELLED3("currentDensityLabel", "currentDensity", "Current [A/m2]", 25),
    LABELLED("permittivityLabel", "permittivity", "Permittivity  [F/m]", 50),
    LABELLED("permeabilityLabel", "permeability", "Permeability [H/m]", 75),
    LABELLED("capacitanceLabel", "capacitance", "C=Q/V  [F]", 100),
    LABELLED("thicknessLabel", "thickness", "Thickness [mm] ", 150),
    LABELLED3("electricFieldLabel", "electricField", "Electric [E] ", 50),
    LABELLED3("magneticFieldLabel", "magneticField", "Magnetic [Wb/m2] ", 75),
    LABELLED3("forceLabel", "force", "Force[N] X,Y,Z", 0),
    LABELLED3("displacementLabel", "displacement", "Displacement[m] X,Y,Z", 0),
};
#undef LABELLED
#undef LABELLED3

// Display radios in group order, their index the group id.
const char* const kDisplayRadios[][2] = {
    {"displayNone", "None"},         {"displayPressure", "Pressure  "}, {"displayVorticity", "Vorticity"},
    {"displayDensity", "Density"},   {"displayTemperature", "Temperature "}, {"displayHeatFlow", "Heat Flow"},
    {"displayStress", "Stress"},     {"displayDisplace", "Displace"},   {"displayVoltage", "Voltage"},
    {"displayElectric", "Electric"},
};

// Headers in column order. FillSpeciesList writes column 0 and FillSpeciesRow columns 1 to 7 by
// number, so a change of order here has to be made there too.
const char* const kSpeciesColumns[] = {"Species", "Molar mass", "mol/cm3", "charge x96485[C/mol]",
                                       "Enthalpy", "Entropy",    "A",       "B"};

// Edits show a double as the class library's exchange does: 15 digits.
QString Digits(double value) { return QString::fromStdString(FormatGeneral(value, 15)); }
QString E(double value) { return QString::fromStdString(FormatScientific(value)); }

}  // namespace

// Gives code outside the view access to the panel. The result is null before a panel is built and
// after the current one is destroyed.
CInputView* TheInputView() { return thePanel; }

// Only creates the widgets and their connections. Tabs, starting visibility and first values come
// with OnInitialUpdate, which also registers the view with the document.
CInputView::CInputView(CMainDoc& document, QWidget* parent) : QWidget(parent), document_(document) {
    thePanel = this;
    CreateControls();
}

// Both pointers are compared with this first, so destroying an older panel does not unregister a
// newer one that has taken its place.
CInputView::~CInputView() {
    if (thePanel == this) thePanel = nullptr;
    if (document_.inputView() == this) document_.SetInputView(nullptr);
}

// Asks the document again on each call instead of keeping a pointer, so a replaced model is picked
// up at once. It can be null, and the callers here test for that before using it.
Model* CInputView::model() const { return document_.model(); }

// Creates each widget once, as a child of this panel, so Qt deletes them with it. Creation order
// matters because later siblings are stacked above earlier ones.
void CInputView::CreateControls() {
    // First, so that every other control lies above it.
    tabs_ = new QTabBar(this);
    // The object name is set before the insert because it is read back as the key. The tab bar is
    // in controls_, so Show can reach it, but not in places_, so Layout positions it separately.
    tabs_->setObjectName(QStringLiteral("resultTabs"));
    controls_.insert(tabs_->objectName(), tabs_);
    connect(tabs_, &QTabBar::currentChanged, this, &CInputView::OnTcnSelchangeResultTab);

    // The tree is in neither controls_ nor places_: Show cannot hide it by name, and Layout gives
    // it its geometry directly.
    tree_ = new CMyTreeCtrl(*this, this);
    // The signal also delivers the previous item, which is dropped here. The current item can be
    // null, for example when the tree is emptied, and the handler checks for that.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnTvnSelchangedSceneTree(current); });

    // Registers a widget in both collections at once: by name for Show and toControls, by position
    // for Layout. A widget that skips this step is neither found nor moved.
    const auto place = [this](QWidget* widget, const char* name, Column column, int dx, int y, int width) {
        widget->setObjectName(QLatin1String(name));
        controls_.insert(widget->objectName(), widget);
        places_.push_back({widget, column, dx, y, width});
    };
    for (const ControlSpec& spec : kControls) {
        QWidget* widget = nullptr;
        const QString text = QString::fromLatin1(spec.text);
        switch (spec.kind) {
        case Kind::Label: widget = new QLabel(text, this); break;
        case Kind::Edit: widget = new QLineEdit(this); break;
        case Kind::ReadOut: {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(true);
            widget = edit;
            break;
        }
        case Kind::Check: widget = new QCheckBox(text, this); break;
        case Kind::Button: widget = new QPushButton(text, this); break;
        }
        place(widget, spec.name, spec.column, spec.dx, spec.y, spec.width);
    }
    // The three sliders sit side by side at offsets 0, 100 and 200 in the result column. They are
    // also kept in sliders_ by axis, so that SetSliderRanges can pair each with the cell count of
    // its axis.
    static const char* const sliderNames[3] = {"sectionSliderX", "sectionSliderY", "sectionSliderZ"};
    for (int axis = 0; axis < 3; ++axis) {
        sliders_[size_t(axis)] = new QSlider(Qt::Horizontal, this);
        place(sliders_[size_t(axis)], sliderNames[axis], kResults, 100 * axis, 55, 90);
    }
    // Radio buttons with the same parent exclude one another by default. The two button groups
    // split them, so choosing a material kind does not clear the display choice.
    materialChoice_ = new QButtonGroup(this);
    auto* fluid = new QRadioButton(QStringLiteral("FLUID"), this);
    auto* solid = new QRadioButton(QStringLiteral("SOLID"), this);
    // Ids 0 for fluid and 1 for solid are the values toControls derives from solidSelected when it
    // checks a button.
    materialChoice_->addButton(fluid, 0);
    materialChoice_->addButton(solid, 1);
    place(fluid, "fluidRadio", kConditions, 0, 25, 70);
    place(solid, "solidRadio", kConditions, 75, 25, 70);
    displayChoice_ = new QButtonGroup(this);
    // The bound is the number of entries in kDisplayRadios, and i becomes the id that toControls
    // compares with the model's displayChoice. For i = 7, Displace, 7 / 5 = 1 and 7 % 5 = 2, which
    // gives dx 120 and y 50.
    for (int i = 0; i < 10; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kDisplayRadios[i][1]), this);
        displayChoice_->addButton(radio, i);
        // Two columns of five, so that each kind's radios fit a low pane.
        place(radio, kDisplayRadios[i][0], kDisplay, 10 + 110 * (i / 5), 25 * (i % 5), 105);
    }
    fluidList_ = new QListWidget(this);
    solidList_ = new QListWidget(this);
    // Right of the region's name and area.
    place(fluidList_, "fluidList", kLists, 150, 0, 150);
    // Both material lists occupy the same rectangle, so only one of them should be visible at a
    // time. SelectRegion picks it from the region's solid flag.
    place(solidList_, "solidList", kLists, 150, 0, 150);
    speciesList_ = new QTableWidget(0, 8, this);
    speciesList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    speciesList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    speciesList_->verticalHeader()->hide();
    for (int c = 0; c < 8; ++c) {
        speciesList_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(kSpeciesColumns[c])));
        speciesList_->setColumnWidth(c, 60);
    }
    // The width -1 is a marker, not a size: Layout replaces it with the distance to the result
    // column.
    place(speciesList_, "speciesList", kLists, 150, 0, -1);
    ConnectHandlers();
    // One dialog per click on a row.
    connect(speciesList_, &QTableWidget::cellClicked, this, [this](int row) { OnLvnItemchangedSpeciesList(row); });
}

// The base class handles the event first, then all positions are computed again from the new size.
void CInputView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

// Computes positions from the current size, hidden widgets included, so showing one later needs no
// new layout. For a panel 1000 wide, w is 200 and the columns start at 240, 300, 600 and 900; the
// tab bar then spans 600 to 900. Without a model nothing is moved, which is why OnInitialUpdate
// calls this again.
void CInputView::Layout() {
    if (!model()) return;
    const int cx = width(), cy = height();
    const int w = int(0.2 * cx);
    const int columns[4] = {int(1.2 * w), int(1.5 * w), 3 * w, int(4.5 * w)};
    tree_->setGeometry(0, 0, w, cy);
    tabs_->setGeometry(columns[kResults], 0, columns[kDisplay] - columns[kResults], 25);
    for (const Place& p : places_) {
        const int x = columns[p.column] + p.dx;
        const bool list = p.column == kLists;
        // The species list reaches the result column.
        const int width = p.width >= 0 ? p.width : columns[kResults] - x;
        // Widgets in the list column take the full panel height and the others a fixed 25 pixels.
        // At a panel width of 1000, the species table starts at 300 + 150 = 450 and gets 600 - 450
        // = 150 pixels.
        p.widget->setGeometry(x, p.y, width, list ? cy : 25);
    }
}

// Sets visibility by name. A name that is not registered is skipped silently, so a misspelt one
// shows up only as a widget that does not react.
void CInputView::Show(std::initializer_list<const char*> names, bool shown) {
    for (const char* name : names)
        if (QWidget* widget = control(name)) widget->setVisible(shown);
}

// Writes values_ to the widgets in one direction only. Whatever the user has typed and has not yet
// been stored in values_ is overwritten, so callers update values_ before calling this.
void CInputView::toControls() {
    // Signals are blocked for the duration of the write, so that filling a field does not look
    // like an edit by the user. The name must belong to a line edit, since the cast result is used
    // directly.
    const auto text = [this](const char* name, const QString& value) {
        auto* edit = qobject_cast<QLineEdit*>(control(name));
        const QSignalBlocker quiet(edit);
        edit->setText(value);
    };
    const auto number = [&](const char* name, double value) { text(name, Digits(value)); };
    // Adds one letter per component, so "force" and c = 1 address the edit forceY.
    const auto vec = [&](const std::string& name, const Vec3& value) {
        for (int c = 0; c < 3; ++c) number((name + "XYZ"[c]).c_str(), value[size_t(c)]);
    };
    const auto check = [this](const char* name, bool value) {
        auto* box = qobject_cast<QCheckBox*>(control(name));
        const QSignalBlocker quiet(box);
        box->setChecked(value);
    };
    const PanelValues& v = values_;
    text("timeReadout", QString::fromStdString(v.time));
    text("yPlusReadout", QString::fromStdString(v.yPlus));
    text("pressureDropReadout", QString::fromStdString(v.pressureDrop));
    for (int c = 0; c < 3; ++c) {
        text((std::string("forceReadout") + "XYZ"[c]).c_str(), QString::fromStdString(v.forceReadout[size_t(c)]));
        text((std::string("momentReadout") + "XYZ"[c]).c_str(), QString::fromStdString(v.momentReadout[size_t(c)]));
        text((std::string("section") + "XYZ"[c]).c_str(), QString::number(v.section[size_t(c)]));
    }
    text("regionName", QString::fromStdString(v.name));
    text("rotatingObject", QString::fromStdString(v.rotatingObject));
    number("heatIntensity", v.heatIntensity);
    number("temperature", v.temperature);
    number("meanTemperatureReadout", v.meanTemperature);
    number("heatFluxReadout", v.heatFlux);
    number("arrowScale", v.arrowScale);
    vec("rotationCentre", v.rotationCentre);
    vec("rotationAxis", v.rotationAxis);
    number("angularVelocity", v.angularVelocity);
    number("isoPressure", v.isoPressure);
    number("isoTemperature", v.isoTemperature);
    number("isoVorticity", v.isoVorticity);
    number("isoDensity", v.isoDensity);
    number("streamlineInterval", v.streamlineInterval);
    vec("velocity", v.velocity);
    number("pressure", v.pressure);
    number("density", v.density);
    number("frequency", v.frequency);
    number("voltage", v.voltage);
    number("capacitance", v.capacitance);
    number("permittivity", v.permittivity);
    number("permeability", v.permeability);
    number("thickness", v.thickness);
    number("areaReadout", v.area);
    vec("electricField", v.electricField);
    vec("magneticField", v.magneticField);
    vec("force", v.force);
    vec("currentDensity", v.currentDensity);
    vec("displacement", v.displacement);
    check("pressureContour", v.pressureContour);
    check("temperatureContour", v.temperatureContour);
    check("vorticityContour", v.vorticityContour);
    check("densityContour", v.densityContour);
    check("streamlineCheck", v.streamlines);
    check("streamlineSectionCheck", v.streamlinesOnSection);
    check("stableCheck", v.stable);
    check("insulateCheck", v.insulate);
    check("showInterfaces", v.showInterfaces);
    check("applyGeometryCheck", v.applyGeometry);
    check("elementCheck", v.element);
    // The radio buttons are the exception to values_: their state is read straight from the
    // model's panel settings, and without a model they stay as they are.
    if (const Model* m = model()) {
        // An id that has no button in the group leaves the present choice unchanged.
        const auto choose = [](QButtonGroup* group, int id) {
            if (QAbstractButton* button = group->button(id)) {
                const QSignalBlocker quiet(button);
                button->setChecked(true);
            }
        };
        choose(materialChoice_, m->panel.solidSelected ? 1 : 0);
        choose(displayChoice_, m->panel.displayChoice);
    }
}

// Registers the view first, then fills and hides the widgets. Values and layout come last, when
// the tabs exist and the model, if there is one, can be read.
void CInputView::OnInitialUpdate() {
    document_.SetInputView(this);
    if (const Model* m = model()) values_.time = FormatGeneral(m->time);
    {
        // Adding the first tab to an empty tab bar makes it current and emits currentChanged.
        // Unblocked, that would run the tab handler in the middle of this setup.
        const QSignalBlocker quiet(tabs_);
        for (const char* tab : {"Velocity", "Pressure", "Temperature"}) tabs_->addTab(QString::fromLatin1(tab));
    }
    // Hides the tab bar as well, because it is registered in controls_; ShowResultControls brings
    // it back for a fluid analysis. The rotatingObject edit is left out of the hiding.
    for (QWidget* widget : controls_)
        if (widget != control("rotatingObject")) widget->hide();
    tree_->show();
    toControls();
    Layout();
}

// Splits the one material table into two lists. Fluids occupy rows 2 to f + 1 and solids follow
// directly: with f = 3 and s = 2, fluids are rows 2, 3, 4 and solids rows 5, 6. List row 0 is
// therefore material 2 for fluids and f + 2 for solids. The kMaxMaterials test keeps the index
// within the table when the counts are too large.
void CInputView::FillMaterialLists(const Model& model) {
    fluidList_->clear();
    solidList_->clear();
    const auto name = [&model](int row) { return QString::fromLatin1(RecordName(model.materials[size_t(row)].name)); };
    const int f = model.fluidMaterialCount, s = model.solidMaterialCount;
    for (int row = f + 2; row <= f + s + 1 && row < kMaxMaterials; ++row) solidList_->addItem(name(row));
    for (int row = 2; row <= f + 1 && row < kMaxMaterials; ++row) fluidList_->addItem(name(row));
}

// Changes only the texts in values_. They reach the screen through a following toControls or
// through the read-outs in RefreshResults.
void CInputView::FormatForceAndMoment(const Model& model) {
    for (size_t c = 0; c < 3; ++c) {
        values_.forceReadout[c] = FormatGeneral(model.force[c]);
        values_.momentReadout[c] = FormatGeneral(model.moment[c]);
    }
}

// Refreshes the whole panel from the model. Without geometry it stops after the lists and texts,
// leaving the tree, the result controls and the other views untouched.
void CInputView::RebuildFromModel() {
    Model* m = model();
    if (!m) return;
    // This pass still shows the old time and force texts. They are formatted below, so both ways
    // out of the method call toControls again.
    toControls();
    FillMaterialLists(*m);
    values_.time = FormatGeneral(m->time);
    FormatForceAndMoment(*m);
    if (!m->geometryPresent) {
        toControls();
        return;
    }
    {
        // Rebuilding the tree can change its current item. With signals on, the selection handler
        // would run against a tree that is only partly built.
        const QSignalBlocker quiet(tree_);
        tree_->Build(*m);
    }
    ShowResultControls(*m);
    toControls();
    document_.UpdateAllViews(this);
}

// The tab control, the time and the display radios of the analysis kind.
void CInputView::ShowResultControls(const Model& m) {
    const bool fluid = m.analysisKind == AnalysisKind::Fluid;
    // A fluid analysis has the tab bar, the time and the flow quantities; temperature joins them
    // only when the model carries it. The radios of the other analysis kinds are hidden
    // explicitly, because an earlier model may have left them visible.
    if (fluid) {
        Show({"resultTabs", "timeReadout", "timeLabel", "displayNone", "displayPressure", "displayDensity",
              "displayVorticity"},
             true);
        Show({"displayTemperature"}, m.hasTemperature);
        Show({"displayHeatFlow", "displayStress", "displayDisplace", "displayVoltage", "displayElectric",
              "fluidRadio", "solidRadio", "areaReadout"},
             false);
    } else {
        Show({"resultTabs", "timeReadout", "timeLabel", "elementCheck"}, false);
        // Hides all display radios first, so that the switch only has to open the pair that
        // belongs to the quantity. For example, both Voltage and ElectricField lead to the voltage
        // and electric radios, and a quantity without a case leaves none.
        for (const auto& radio : kDisplayRadios) Show({radio[0]}, false);
        switch (m.displayQuantity) {
        case DisplayQuantity::Displacement:
        case DisplayQuantity::VonMisesStress: Show({"displayStress", "displayDisplace"}, true); break;
        case DisplayQuantity::Voltage:
        case DisplayQuantity::ElectricField: Show({"displayVoltage", "displayElectric"}, true); break;
        case DisplayQuantity::Temperature:
        case DisplayQuantity::HeatFlow: Show({"displayTemperature", "displayHeatFlow"}, true); break;
        default: break;
        }
    }
    // Comes after both branches because the loop in the other branch has just hidden the density
    // radio.
    if (m.compressible) Show({"displayDensity"}, true);
}

// Updates the read-outs and the arrow scale without a full toControls, so the remaining edits keep
// what the user is typing. Unlike toControls, it also leaves a field alone while that field has
// the focus.
void CInputView::RefreshResults() {
    const Model* m = model();
    if (!m) return;
    const int tab = tabs_->currentIndex();
    // A replayed frame's time: time already holds the next one's.
    values_.time = FormatGeneral(ShownTime(*m));
    // The scale is stored per result tab. An index outside the array keeps the last scale instead
    // of reading past the end.
    if (m->resultTab >= 0 && m->resultTab < int(m->arrowScale.size()))
        values_.arrowScale = m->arrowScale[size_t(m->resultTab)];
    // The value is shown only on the first tab, after at least one step, with a positive maximum,
    // and while the model runs or a replay is paused. Otherwise the text is "0".
    const bool yPlusShown = tab == 0 && m->stepCount > 0 && m->yPlusMax > 0 && (m->running || m->replayPaused);
    values_.yPlus = yPlusShown ? FormatGeneral(m->yPlusMax) : "0";
    // The mean pressure, forces and moments are computed only while the pressure tab is current;
    // on other tabs the old texts are kept.
    if (tab == 1) {
        values_.pressureDrop = FormatGeneral(MeanPatchPressure(*m));
        FormatForceAndMoment(*m);
    }
    // Skipping the focused field matters most for arrowScale, which can be edited: a refresh
    // during typing would replace the input.
    const auto readOut = [this](const char* name, const std::string& value) {
        auto* edit = qobject_cast<QLineEdit*>(control(name));
        if (edit->hasFocus()) return;
        const QSignalBlocker quiet(edit);
        edit->setText(QString::fromStdString(value));
    };
    readOut("timeReadout", values_.time);
    readOut("yPlusReadout", values_.yPlus);
    readOut("pressureDropReadout", values_.pressureDrop);
    readOut("arrowScale", FormatGeneral(values_.arrowScale, 15));
    for (int c = 0; c < 3; ++c) {
        readOut((std::string("forceReadout") + "XYZ"[c]).c_str(), values_.forceReadout[size_t(c)]);
        readOut((std::string("momentReadout") + "XYZ"[c]).c_str(), values_.momentReadout[size_t(c)]);
    }
}

// Keeps the section sliders away from the first and last cells. With 100 cells on an axis, 100 -
// 4.5 = 95.5 is cut to 95, so the range is 4 to 95. If the upper end falls below 4, Qt leaves 4 as
// the only value. Signals are blocked because a new range can move the slider's value.
void CInputView::SetSliderRanges(const Model& m) {
    for (size_t axis = 0; axis < 3; ++axis) {
        const QSignalBlocker quiet(sliders_[axis]);
        sliders_[axis]->setRange(4, int(std::trunc(m.cellCount[axis] - 4.5)));
    }
}

// Rebuilds the visible result controls from nothing: everything that depends on the tab is hidden
// in two batches, then the switch shows what this tab needs. A new tab-dependent widget must be
// added to one of the hiding lists, or it will stay on screen after leaving its tab.
void CInputView::OnTcnSelchangeResultTab(int tab) {
    Model* m = model();
    if (!m) return;
    Show({"forceReadoutLabel", "momentReadoutLabel", "forceReadoutX", "forceReadoutY", "forceReadoutZ",
          "momentReadoutX", "momentReadoutY", "momentReadoutZ", "pressureDropLabel", "pressureDropReadout",
          "pressureLabel", "pressure", "densityLabel", "density", "sectionX", "sectionY", "sectionZ",
          "yPlusReadout", "yPlusLabel"},
         false);
    if (m->analysisKind == AnalysisKind::Fluid) {
        Show({"timeReadout", "timeLabel"}, true);
        Show({"displayTemperature"}, m->hasTemperature);
        Show({"displayHeatFlow", "displayStress", "displayDisplace", "displayVoltage", "displayElectric"}, false);
        // A compressible flow offers the temperature radio even when hasTemperature is false, so
        // this has to come after the line that applies that flag.
        if (m->compressible) Show({"displayDensity", "displayTemperature"}, true);
    } else {
        ShowResultControls(*m);
    }
    Show({"sectionButtonX", "sectionButtonY", "sectionButtonZ", "arrowScale", "arrowScaleLabel", "isoPressure",
          "isoPressureLabel", "pressureContour", "isoTemperature", "isoTemperatureLabel", "temperatureContour",
          "isoVorticity", "isoVorticityLabel", "vorticityContour", "isoDensity", "isoDensityLabel", "densityContour",
          "applyButton", "sectionSliderX", "sectionSliderY", "sectionSliderZ", "stableCheck", "insulateCheck",
          "streamlineCheck", "streamlineInterval", "streamlineSectionCheck"},
         false);
    // Shared by the velocity tab and the plasma tabs. The ranges are set before the sliders
    // appear, so they match the present grid.
    const auto showSections = [&] {
        SetSliderRanges(*m);
        Show({"sectionSliderX", "sectionSliderY", "sectionSliderZ", "arrowScale", "arrowScaleLabel",
              "streamlineCheck", "streamlineInterval", "streamlineSectionCheck", "sectionButtonX", "sectionButtonY",
              "sectionButtonZ"},
             true);
    };
    // resultTab selects the arrow scale used by RefreshResults. The first three tabs share entry
    // 0, while tabs 3 and 4 store their own index.
    switch (tab) {
    case 0:
        m->resultTab = 0;
        Show({"vorticityContour", "isoVorticity", "isoVorticityLabel"}, true);
        showSections();
        if (m->turbulenceModel == 1) Show({"yPlusReadout", "yPlusLabel"}, true);
        break;
    case 1:
        m->resultTab = 0;
        // Computed here so that the toControls at the end shows current figures at once, without
        // waiting for the next RefreshResults.
        values_.pressureDrop = FormatGeneral(MeanPatchPressure(*m));
        FormatForceAndMoment(*m);
        Show({"pressureDropLabel", "pressureDropReadout", "forceReadoutLabel", "forceReadoutX", "forceReadoutY",
              "forceReadoutZ"},
             true);
        if (m->hasRotation) Show({"momentReadoutLabel", "momentReadoutX", "momentReadoutY", "momentReadoutZ"}, true);
        Show({"pressureContour", "isoPressure", "isoPressureLabel"}, true);
        if (m->compressible) Show({"densityContour", "isoDensity", "isoDensityLabel"}, true);
        break;
    case 2:
        m->resultTab = 0;
        Show({"temperatureContour", "isoTemperature", "isoTemperatureLabel"}, true);
        break;
    case 3:
    case 4:
        // Without plasma, resultTab stays as it was and no further controls are shown.
        if (!m->plasma) break;
        m->resultTab = tab;
        showSections();
        break;
    default: break;
    }
    toControls();
}

// Clears the table and refills it for the current region. Region 0, or no valid region, gives rows
// with the species name only.
void CInputView::FillSpeciesList() {
    speciesList_->setRowCount(0);
    const Model* m = model();
    if (!m) return;
    const RegionRecord* region = m->panel.currentRegion > 0 ? Region(*m, m->panel.currentRegion) : nullptr;
    // Each row index reads both the species table and the slots of a region record, so the
    // smallest of the three limits applies.
    const int rows = std::min({m->speciesCount, int(speciesTables_.species.size()), kRegionSpeciesSlots});
    for (int s = 0; s < rows; ++s) {
        const SpeciesRecord& species = speciesTables_.species[size_t(s)];
        // A species named END closes the list early, even when the counts would allow more rows.
        if (species.Name() == "END") break;
        speciesList_->insertRow(s);
        const auto cell = [&](int column, const QString& text) {
            // The table takes ownership of the item, so it is not deleted here.
            speciesList_->setItem(s, column, new QTableWidgetItem(text));
        };
        cell(0, QString::fromLatin1(species.Name().data(), int(species.Name().size())));
        if (region) FillSpeciesRow(s, *region);
    }
}

// Fills columns 1 to 7 of a row that must already exist, as Qt ignores items for rows outside the
// table. The index s must also be below kRegionSpeciesSlots; FillSpeciesList ensures both.
void CInputView::FillSpeciesRow(int s, const RegionRecord& region) {
    const auto cell = [&](int column, const QString& text) { speciesList_->setItem(s, column, new QTableWidgetItem(text)); };
    // The conversion to int drops any fraction, so 39.9 would appear as 39. The charge in column 3
    // is treated the same way.
    cell(1, QString::number(int(region.speciesMolarMass[s])));
    cell(2, E(region.speciesConcentration[s]));
    cell(3, QString::number(int(region.speciesCharge[s])));
    cell(4, E(region.speciesEnthalpy[s]));
    cell(5, E(region.speciesEntropy[s]));
    cell(6, E(region.speciesCoeffA[s]));
    cell(7, E(region.speciesCoeffB[s]));
}

// Creates the region records on first need. Loaded results count as having them already. When
// creation fails the flag stays unset, so the next tree selection tries again.
bool CInputView::EnsureRegions() {
    Model* m = model();
    if (!m) return false;
    if (m->panel.regionsCreated || m->resultsLoaded) return true;
    if (!CreateRegionRecords(*m)) return false;
    m->panel.regionsCreated = true;
    return true;
}

// Returns the row within the solid list, or -1 without a selection. It is not a material index:
// with three fluids the solids start at material 5, so row 1 stands for material 6.
int CInputView::SolidListRow() const {
    const QList<QListWidgetItem*> chosen = solidList_->selectedItems();
    return chosen.isEmpty() ? -1 : solidList_->row(chosen.front());
}

// Does nothing unless the top-level window is a QMainWindow. In that case statusBar() creates the
// bar if there is none yet.
void CInputView::ShowStatus(const QString& text) {
    if (auto* frame = qobject_cast<QMainWindow*>(window())) frame->statusBar()->showMessage(text);
}

// Resets the area. The material lists are hidden only when the model is on its fluid choice; with
// solid chosen they keep their visibility.
void CInputView::OnObjectAdded() {
    values_.area = 0;
    if (const Model* m = model(); m && !m->panel.solidSelected) Show({"fluidList", "solidList"}, false);
    toControls();
}

// With no region selected, none of the region's fields may stay open, so all condition groups are
// hidden before the values are written.
void CInputView::OnCurrentRegionCleared() {
    if (Model* m = model()) HideConditionGroups(*m);
    toControls();
}

// Clears the way for the next selection, since the groups overlap on screen. Any widget that
// SelectRegion or SelectControl can show should be listed here. The Isolate fields of the result
// tabs are hidden too and return with the next tab change.
void CInputView::HideConditionGroups(const Model& m) {
    Show({"rotationCentreLabel", "rotationCentreX", "rotationCentreY", "rotationCentreZ", "rotationAxisLabel",
          "rotationAxisX", "rotationAxisY", "rotationAxisZ", "angularVelocityLabel", "angularVelocity",
          "velocityLabel", "velocityX", "velocityY", "velocityZ", "frequencyLabel", "frequency", "pressureLabel",
          "pressure", "densityLabel", "density", "temperatureLabel", "temperature", "heatIntensityLabel",
          "heatIntensity", "meanTemperatureLabel", "meanTemperatureReadout", "heatFluxLabel", "heatFluxReadout",
          "voltageLabel", "voltage", "currentDensityLabel", "currentDensityX", "currentDensityY", "currentDensityZ",
          "permittivityLabel", "permittivity", "permeabilityLabel", "permeability", "capacitanceLabel",
          "capacitance", "electricFieldLabel", "electricFieldX", "electricFieldY", "electricFieldZ",
          "magneticFieldLabel", "magneticFieldX", "magneticFieldY", "magneticFieldZ", "forceLabel", "forceX",
          "forceY", "forceZ", "displacementLabel", "displacementX", "displacementY", "displacementZ", "yPlusReadout",
          "yPlusLabel", "nameLabel", "regionName", "areaLabel", "areaReadout", "speciesList", "isoPressure",
          "isoPressureLabel", "isoTemperature", "isoTemperatureLabel", "isoVorticity", "isoVorticityLabel",
          "isoDensity", "isoDensityLabel", "fluidRadio", "solidRadio", "elementCheck", "fluidList", "solidList",
          "selectButton", "applyButton", "stableCheck", "insulateCheck", "applyGeometryCheck", "thicknessLabel",
          "thickness"},
         false);
    // Depends on the model alone, not on the selected item, so it is set to shown or hidden each
    // time.
    Show({"showInterfaces"}, m.twoFluid);
}

// Entry point for a tree selection. It returns before hiding anything if there is no model or
// item, or if the region records cannot be created. The handlers below fill values_ and choose the
// widgets, and the final toControls puts the values on screen.
void CInputView::OnTvnSelchangedSceneTree(QTreeWidgetItem* item) {
    Model* m = model();
    if (!m || !item || !EnsureRegions()) return;
    HideConditionGroups(*m);
    switch (CMyTreeCtrl::KindOf(item)) {
    case TreeItemKind::Region: SelectRegion(*m, CMyTreeCtrl::RegionOf(item)); break;
    case TreeItemKind::Control:
        // A control edits its own region.
        if (Region(*m, CMyTreeCtrl::RegionOf(item))) m->panel.currentRegion = CMyTreeCtrl::RegionOf(item);
        // Has to follow the assignment above, because SelectControl takes its region from
        // currentRegion rather than from the item.
        SelectControl(*m, CMyTreeCtrl::ControlOf(item));
        break;
    default: OpenItemDialog(item); break;
    }
    toControls();
}

// Shows the name, material choice and area of region r. Region 0 is handled as solid only and has
// no fluid choice; the others show the list that fits their solid flag, or the species table when
// mhdControl is set. An index without a record changes nothing.
void CInputView::SelectRegion(Model& m, int r) {
    const RegionRecord* region = Region(m, r);
    if (!region) return;
    // Set before FillSpeciesList runs, which reads the region from here.
    m.panel.currentRegion = r;
    // SceneTreeKind returns a reference, so this is an assignment. 0 stands for a region;
    // SelectControl stores nonzero numbers for conditions.
    SceneTreeKind() = 0;
    Show({"elementCheck"}, false);
    if (r == 0) {
        Show({"solidRadio", "solidList"}, true);
        Show({"fluidRadio"}, false);
        m.panel.solidSelected = true;
    } else {
        // Region 1 governs the Element box: it is offered on region 1 itself, and on later regions
        // only once region 1 has mhdControl set. The record may be absent, hence the null test.
        const RegionRecord* environment = Region(m, 1);
        if (m.analysisKind == AnalysisKind::Fluid && (r == 1 || (environment && environment->mhdControl)))
            Show({"elementCheck"}, true);
        if (region->mhdControl) {
            FillSpeciesList();
            m.hasMhd = true;
            values_.element = true;
            Show({"speciesList"}, true);
            Show({"fluidList", "solidList"}, false);
        } else {
            Show({"fluidRadio", "solidRadio"}, true);
            values_.element = false;
            m.panel.solidSelected = region->isSolid != 0;
            Show({region->isSolid ? "solidList" : "fluidList"}, true);
        }
    }
    Show({"selectButton"}, true);
    // Brings the radio buttons in line with solidSelected. The name, area and other values set
    // below reach the screen through the toControls at the end of OnTvnSelchangedSceneTree.
    toControls();
    values_.name = std::string(RecordName(region->name));
    Show({"nameLabel", "regionName"}, true);
    if (r == 0) {
        values_.temperature = region->temperature;
        values_.pressure = region->pressure;
        values_.density = region->density;
    } else {
        // The area is loaded from region 1 on, but shown only from region 2 on. Apply needs region
        // 2 or higher as well, and objects must have been added.
        values_.area = region->area;
        if (r >= 2) Show({"areaLabel", "areaReadout"}, true);
        Show({"applyButton"}, objectsAdded_ && r >= 2);
    }
}

// Loads one condition of the current region into values_ and shows its edits. It expects
// HideConditionGroups to have run, since most cases only add widgets. Two cases also write to the
// record itself: rotation scales the axis, and temperature sets flags outside fluid analyses.
void CInputView::SelectControl(Model& m, ControlKind kind) {
    RegionRecord* region = Region(m, m.panel.currentRegion);
    if (!region) return;
    const bool fluid = m.analysisKind == AnalysisKind::Fluid;
    const bool flat = !m.threeDimensionalMesh;
    // Converts metres to the millimetres named in the label, so 0.002 becomes 2. It is loaded for
    // each kind of control, but its field is shown only for meshes that are not three-dimensional.
    values_.thickness = m.meshThickness * 1000;
    switch (kind) {
    case ControlKind::Rotation: {
        SceneTreeKind() = 1;
        Show({"rotationCentreLabel", "rotationCentreX", "rotationCentreY", "rotationCentreZ", "rotationAxisLabel",
              "rotationAxisX", "rotationAxisY", "rotationAxisZ", "angularVelocityLabel", "angularVelocity"},
             true);
        Show({"applyGeometryCheck"}, fluid && region->isSolid);
        // A reference, so the unit axis is stored in the region and not just displayed. (3, 0, 4)
        // has length 5 and becomes (0.6, 0, 0.8). A zero axis is left as it is, which avoids a
        // division by zero.
        Vec3& axis = region->rotationAxis;
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (length > 0)
            for (double& c : axis) c /= length;
        values_.rotationCentre = region->rotationCentre;
        values_.rotationAxis = axis;
        values_.angularVelocity = region->angularVelocity;
        values_.applyGeometry = region->moveGeometry;
        break;
    }
    case ControlKind::Velocity:
        SceneTreeKind() = 2;
        Show({"velocityLabel", "velocityX", "velocityY", "velocityZ", "frequencyLabel", "frequency"}, true);
        Show({"applyGeometryCheck"}, region->isSolid);
        values_.frequency = region->frequency;
        values_.velocity = region->velocity;
        values_.applyGeometry = region->moveGeometry;
        break;
    case ControlKind::Temperature: {
        SceneTreeKind() = 3;
        // Outside fluid analyses the temperature is fixed as stable and not insulated. This is
        // written to the record before values_ is filled, so the boxes show the forced state.
        if (!fluid) {
            region->stable = 1;
            region->insulate = 0;
        }
        Show({"temperatureLabel", "temperature", "stableCheck", "insulateCheck", "heatIntensityLabel",
              "heatIntensity"},
             true);
        Show({"meanTemperatureLabel", "meanTemperatureReadout"}, fluid);
        // Outside fluid analyses these widgets stay visible but greyed out, so the forced flags
        // can be seen but not changed. The same call enables them again for a fluid model.
        for (const char* name : {"heatIntensityLabel", "heatIntensity", "stableCheck", "insulateCheck"})
            control(name)->setEnabled(fluid);
        // The heat flux is shown only while the model runs or when results have been loaded.
        Show({"heatFluxLabel", "heatFluxReadout"}, m.running || m.resultsLoaded);
        values_.heatIntensity = region->heatIntensity;
        values_.temperature = region->temperature;
        values_.meanTemperature = region->meanTemperature;
        values_.heatFlux = region->heatFlux;
        values_.stable = region->stable;
        values_.insulate = region->insulate;
        break;
    }
    case ControlKind::Pressure:
        SceneTreeKind() = 4;
        Show({"pressureLabel", "pressure"}, true);
        values_.pressure = region->pressure;
        break;
    case ControlKind::Density:
        SceneTreeKind() = 5;
        Show({"densityLabel", "density"}, true);
        values_.density = region->density;
        break;
    case ControlKind::Mhd:
        SceneTreeKind() = 6;
        Show({"voltageLabel", "voltage", "currentDensityLabel", "currentDensityX", "currentDensityY",
              "currentDensityZ", "permittivityLabel", "permittivity", "permeabilityLabel", "permeability",
              "areaLabel", "areaReadout"},
             true);
        // Capacitance is offered for regions that are not solid, and thickness only for flat
        // meshes.
        Show({"capacitanceLabel", "capacitance"}, !region->isSolid);
        Show({"thicknessLabel", "thickness"}, flat);
        Show({"speciesList"}, false);
        values_.voltage = region->voltage;
        values_.currentDensity = region->currentDensity;
        values_.capacitance = region->capacitance;
        values_.permittivity = region->permittivity;
        values_.permeability = region->permeability;
        break;
    case ControlKind::Force:
        SceneTreeKind() = 8;
        Show({"forceLabel", "forceX", "forceY", "forceZ", "areaLabel", "areaReadout"}, true);
        Show({"thicknessLabel", "thickness"}, flat);
        // Region 0 does not load its force, so the edits keep the values from before.
        if (m.panel.currentRegion > 0) values_.force = region->force;
        break;
    case ControlKind::Displacement:
        SceneTreeKind() = 8;
        Show({"displacementLabel", "displacementX", "displacementY", "displacementZ", "areaLabel", "areaReadout"},
             true);
        values_.displacement = region->displacement;
        break;
    case ControlKind::Electronics:
        Show({"voltageLabel", "voltage", "areaLabel", "areaReadout"}, true);
        // The current density is loaded in any state, but its edits appear only while the model is
        // running.
        Show({"currentDensityLabel", "currentDensityX", "currentDensityY", "currentDensityZ"}, m.running);
        Show({"thicknessLabel", "thickness"}, flat);
        values_.voltage = region->voltage;
        values_.electricField = region->electricField;
        values_.magneticField = region->magnetisation;
        values_.currentDensity = region->currentDensity;
        break;
    }
}

}  // namespace norvanta
