// The input panel's edits, check boxes, radios, section buttons and sliders
// typed into and clicked as the user does, and what each stores.
#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QSlider>
#include <QTableWidget>

#include "files/number_text.h"
#include "tests/app/panel_fixture.h"

namespace norvanta::test {
namespace {

// Fixture with one added object, Item1, selected as region 2. Its helpers send keys and clicks to
// controls found by name, and can tell whether an action drew a frame.
class PanelEdits : public PanelTest {
protected:
    // The base fixture comes first because opening a file needs its window. If the final check
    // fails, GoogleTest skips the test body, so no test edits the wrong region.
    void SetUp() override {
        PanelTest::SetUp();
        Open(kImportStl, ExamplePath("body_in_box.stl"));
        AddObjects(1);
        Click(Object(2));
        ASSERT_EQ(model().panel.currentRegion, 2);
    }
    RegionRecord& Item1() { return *Region(model(), 2); }
    QLineEdit& Edit(const char* name) { return *qobject_cast<QLineEdit*>(panel().control(name)); }
    QAbstractButton& Button(const char* name) { return *qobject_cast<QAbstractButton*>(panel().control(name)); }

    // Replaces the edit's text key by key, as typing does: each complete
    // number on the way is stored.
    void Type(const char* name, const QString& text) {
        // Typing -2 passes through a lone minus sign, which is no number and stores nothing.
        // Typing 12.5 stores 1 and 12 on the way to the final value.
        QLineEdit& edit = Edit(name);
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, text);
    }
    // Replaces the whole text at once, as pasting does. The X clipboard is
    // shared with the tests running beside this one, so it is not used.
    void Paste(const char* name, const QString& text) {
        QLineEdit& edit = Edit(name);
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        // The insertion replaces the selection made just before, so the panel does not get to see
        // the text in parts.
        edit.insert(text);
    }
    // Presses Enter; the message a refusal shows, empty for none. The
    // watcher answers only boxes of this call.
    QString Enter(const char* name) {
        QString message;
        QTimer watcher;
        // An interval of 0 fires whenever the event loop is idle, including the nested loop that a
        // modal box runs while the key press is still being handled.
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&message] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Until a box is up the watcher just tries again on the next round.
            if (!box) return;
            // Title and text are joined so that one comparison checks both.
            message = box->windowTitle() + "|" + box->text();
            EXPECT_EQ(box->buttons().size(), 1);
            box->button(QMessageBox::Ok)->click();
        });
        // Must run before the key is sent: a modal box would keep the key press from returning,
        // and nothing would be there to close it.
        watcher.start();
        QTest::keyClick(&Edit(name), Qt::Key_Return);
        // The watcher is still alive here, so a box opened by a queued event is answered as well.
        ProcessEvents();
        return message;
    }
    // A pick stored for no face: the next frame only clears it, so a
    // cleared record tells that a frame ran.
    void ArmFrameProbe() {
        // The third entry is the one that FrameRan looks at. It differs from kNoPick until a frame
        // has cleared the record.
        const uint32_t names[CPickOpenGLView::kPickNames] = {0, CPickOpenGLView::kFaceCategoryName, 5000000};
        view().DrawScene(CPickOpenGLView::kStorePick, names);
    }
    bool FrameRan() { return view().pickRecord()[2] == CPickOpenGLView::kNoPick; }
};

using Field = double (*)(Model&);
// The lambda captures nothing and so converts to the plain function pointer Field. The cast to
// double lets integer and floating-point members share one table column. Region 2 is fixed here,
// so such a row is valid for Item1 alone.
#define REGION(field) [](Model& m) { return double(Region(m, 2)->field); }
#define MODEL(field) [](Model& m) { return double(m.field); }

// One edit with the text to type, the member it writes and the number expected there.
struct EditRow {
    const char* widget;
    const char* typed;
    Field field;
    double stored;
};

TEST_F(PanelEdits, EveryEditStoresItsNumber) {
    // The names of edits and members do not always match: the magneticField edits write
    // magnetisation, and the four iso edits share the array isoLevel in the order pressure,
    // temperature, vorticity, density.
    const EditRow rows[] = {
        {"frequency", "12.5", REGION(frequency), 12.5},
        {"velocityX", "1.5", REGION(velocity[0]), 1.5},
        {"velocityY", "-2", REGION(velocity[1]), -2},
        {"velocityZ", "3e-3", REGION(velocity[2]), 3e-3},
        {"rotationAxisX", "0.25", REGION(rotationAxis[0]), 0.25},
        {"rotationAxisY", "0.5", REGION(rotationAxis[1]), 0.5},
        {"rotationAxisZ", "1", REGION(rotationAxis[2]), 1},
        {"rotationCentreX", "-0.01", REGION(rotationCentre[0]), -0.01},
        {"rotationCentreY", "0.02", REGION(rotationCentre[1]), 0.02},
        {"rotationCentreZ", "0.03", REGION(rotationCentre[2]), 0.03},
        {"angularVelocity", "6.25", REGION(angularVelocity), 6.25},
        {"pressure", "101325", REGION(pressure), 101325},
        {"density", "998.2", REGION(density), 998.2},
        {"heatIntensity", "40", REGION(heatIntensity), 40},
        {"temperature", "350", REGION(temperature), 350},
        {"voltage", "7", REGION(voltage), 7},
        {"currentDensityX", "1", REGION(currentDensity[0]), 1},
        {"currentDensityY", "2", REGION(currentDensity[1]), 2},
        {"currentDensityZ", "3", REGION(currentDensity[2]), 3},
        {"capacitance", "1e-9", REGION(capacitance), 1e-9},
        {"permittivity", "2e-11", REGION(permittivity), 2e-11},
        {"permeability", "1.3e-6", REGION(permeability), 1.3e-6},
        {"electricFieldX", "10", REGION(electricField[0]), 10},
        {"electricFieldY", "20", REGION(electricField[1]), 20},
        {"electricFieldZ", "30", REGION(electricField[2]), 30},
        {"magneticFieldX", "0.1", REGION(magnetisation[0]), 0.1},
        {"magneticFieldY", "0.2", REGION(magnetisation[1]), 0.2},
        {"magneticFieldZ", "0.3", REGION(magnetisation[2]), 0.3},
        {"forceX", "4", REGION(force[0]), 4},
        {"forceY", "5", REGION(force[1]), 5},
        {"forceZ", "6", REGION(force[2]), 6},
        {"displacementX", "1e-4", REGION(displacement[0]), 1e-4},
        {"displacementY", "2e-4", REGION(displacement[1]), 2e-4},
        {"displacementZ", "3e-4", REGION(displacement[2]), 3e-4},
        {"streamlineInterval", "25", MODEL(streamlineInterval), 25},
        {"isoPressure", "0", MODEL(isoLevel[0]), 0},
        {"isoTemperature", "450", MODEL(isoLevel[1]), 450},
        {"isoVorticity", "0.5", MODEL(isoLevel[2]), 0.5},
        {"isoDensity", "1.25", MODEL(isoLevel[3]), 1.25},
        {"arrowScale", "0.05", MODEL(arrowScale[0]), 0.05},
    };
    for (const EditRow& row : rows) {
        Type(row.widget, row.typed);
        EXPECT_EQ(Enter(row.widget), "") << row.widget;
        // Compared exactly: the typed text and the literal in the table denote the same decimal
        // number, so both have to give the same double.
        EXPECT_EQ(row.field(model()), row.stored) << row.widget;
        // Enter must not reformat an accepted text: 3e-3 stays as typed and does not turn into
        // 0.003.
        EXPECT_EQ(Edit(row.widget).text(), row.typed) << row.widget;
    }
    // Typing a voltage also marks it as given.
    EXPECT_EQ(Item1().voltageSet, 1);

    // The values the handlers ignore leave the model alone, without a message.
    const EditRow ignored[] = {
        {"isoTemperature", "0", MODEL(isoLevel[1]), 450},
        {"isoVorticity", "1e-10", MODEL(isoLevel[2]), 0.5},
        {"arrowScale", "1e9", MODEL(arrowScale[0]), 0.05},
    };
    for (const EditRow& row : ignored) {
        // Pasted and not typed, because the keys of 1e9 or 1e-10 would pass through 1, a number in
        // its own right, which would be stored and spoil the comparison.
        Paste(row.widget, row.typed);
        EXPECT_EQ(Enter(row.widget), "") << row.widget;
        EXPECT_EQ(row.field(model()), row.stored) << row.widget;
    }

    // Region-from-1 edits leave the Enclosure alone; the others take it.
    Click(Object(0));
    // Region 0 is the Enclosure. Its voltage stays 0 although the edit received the keys, while
    // the temperature typed the same way is stored.
    Type("voltage", "9");
    Type("temperature", "280");
    EXPECT_EQ(Region(model(), 0)->voltage, 0);
    EXPECT_EQ(Region(model(), 0)->temperature, 280);
}

// Has no column for an expected value: whatever the member holds before the input must still be
// there afterwards.
struct RefusalRow {
    const char* widget;
    const char* typed;
    const char* message;
    Field field;
};

TEST_F(PanelEdits, BadInputIsRefusedVisiblyAndStoresNothing) {
    // Gives the temperature a known value that differs from the bad texts, so the rows below have
    // something to preserve and to show again.
    Type("temperature", "310");
    ASSERT_EQ(Enter("temperature"), "");
    // A text that is no number, or no integer where one is needed, gets the plain message, and a
    // readable number outside the limits gets the one that names them. 1e300 in the integer edit
    // is treated as out of range, and 2.5 as not an integer.
    const RefusalRow rows[] = {
        {"temperature", "abc", "Please enter a number.", REGION(temperature)},
        {"temperature", "1e", "Please enter a number.", REGION(temperature)},
        {"temperature", "-", "Please enter a number.", REGION(temperature)},
        {"temperature", "0", "Please enter a number greater than 0.", REGION(temperature)},
        {"isoTemperature", "2e6", "Please enter a number between 0 and 1000000.", MODEL(isoLevel[1])},
        {"isoDensity", "-1", "Please enter a number between 0 and 1000000.", MODEL(isoLevel[3])},
        {"streamlineInterval", "1e300", "Please enter an integer between 0 and 10000.", MODEL(streamlineInterval)},
        {"streamlineInterval", "2.5", "Please enter an integer.", MODEL(streamlineInterval)},
        {"velocityX", "1..2", "Please enter a number.", REGION(velocity[0])},
    };
    for (const RefusalRow& row : rows) {
        const double before = row.field(model());
        // Typed key by key, 1e or 2e6 would already have stored its leading digit before becoming
        // malformed or too large.
        Paste(row.widget, row.typed);
        // Checked before Enter as well, because edits store while the text changes and not just on
        // confirmation.
        EXPECT_EQ(row.field(model()), before) << row.typed << ": nothing stored while malformed";
        EXPECT_EQ(Enter(row.widget), QString("Norvanta ver2.0|") + row.message) << row.typed;
        EXPECT_EQ(row.field(model()), before) << row.typed;
        // After the refusal the edit goes back to the stored number, so text and model agree
        // again.
        EXPECT_EQ(Edit(row.widget).text(), QString::fromStdString(FormatGeneral(before, 15)))
            << row.typed << ": the edit shows the stored value again";
    }

    // A malformed X does not keep Y from being stored.
    Type("velocityX", "abc");
    // Enter is not pressed in either edit. Y is stored by typing alone, and X keeps its malformed
    // text because nothing has confirmed or replaced it.
    Type("velocityY", "4");
    EXPECT_EQ(Item1().velocity[1], 4);
    EXPECT_EQ(Item1().velocity[0], 0);
    EXPECT_EQ(Text("velocityX"), "abc");
}

TEST_F(PanelEdits, TheNameTakesAtMost103BytesAndTheTreeFollows) {
    Type("regionName", "Inlet");
    EXPECT_EQ(RecordName(Item1().name), "Inlet");
    // The tree label changes while the name is being typed, without Enter.
    EXPECT_EQ(Object(2)->text(0), "Inlet");
    // 60 two-byte characters: 51 fit, the 52nd would be cut in half.
    const QString accents(60, QChar(0xE9));
    Paste("regionName", accents);
    // 51 characters of two bytes are 102 bytes. A 52nd would need 104, one more than the limit of
    // 103, so the cut falls on a whole character and one byte stays free.
    EXPECT_EQ(std::string(Item1().name).size(), 102u);
    EXPECT_EQ(QString::fromUtf8(Item1().name), QString(51, QChar(0xE9)));
    // The edit itself is shortened too, so it does not show a longer name than the one stored.
    EXPECT_EQ(Text("regionName"), QString(51, QChar(0xE9)));
    EXPECT_EQ(Object(2)->text(0), QString(51, QChar(0xE9)));
}

// The last member tells whether a click on this box must draw a frame at once.
struct CheckRow {
    const char* widget;
    bool (*field)(Model&);
    bool redraws;
};

TEST_F(PanelEdits, CheckBoxesSectionButtonsAndSliders) {
    // Of these boxes the two for streamlines redraw from the click itself; for the others the
    // probe must still be armed afterwards.
    const CheckRow rows[] = {
        {"streamlineCheck", [](Model& m) { return m.streamlinesShown; }, true},
        {"streamlineSectionCheck", [](Model& m) { return m.streamlinesOnSection; }, true},
        {"pressureContour", [](Model& m) { return m.pressureContour; }, false},
        {"temperatureContour", [](Model& m) { return m.temperatureContour; }, false},
        {"vorticityContour", [](Model& m) { return m.vorticityContour; }, false},
        {"densityContour", [](Model& m) { return m.densityContour; }, false},
        {"stableCheck", [](Model& m) { return bool(Region(m, 2)->stable); }, false},
        {"insulateCheck", [](Model& m) { return bool(Region(m, 2)->insulate); }, false},
        {"showInterfaces", [](Model& m) { return m.showInterfaces; }, false},
        {"applyGeometryCheck", [](Model& m) { return bool(Region(m, 2)->moveGeometry); }, false},
    };
    for (const CheckRow& row : rows) {
        // Two clicks cover switching on and off. The model is compared with the button and not
        // with a fixed value, so the state the box starts in does not matter.
        for (int click = 0; click < 2; ++click) {
            ArmFrameProbe();
            Button(row.widget).click();
            EXPECT_EQ(row.field(model()), Button(row.widget).isChecked()) << row.widget;
            // No events are processed between the click and this check, so it sees a frame only if
            // the handler draws it directly.
            EXPECT_EQ(FrameRan(), row.redraws) << row.widget;
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Indexing the literal picks the axis letter, so axis 1 gives sectionButtonY.
        const std::string button = std::string("sectionButton") + "XYZ"[axis];
        const bool before = model().sectionArrows[size_t(axis)];
        ArmFrameProbe();
        Button(button.c_str()).click();
        // Here the stored flag must flip with each click, whatever it was before.
        EXPECT_NE(model().sectionArrows[size_t(axis)], before) << button;
        EXPECT_TRUE(FrameRan()) << button;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const std::string name = std::string("sectionSlider") + "XYZ"[axis];
        auto* slider = qobject_cast<QSlider*>(panel().control(name.c_str()));
        // No mesh has been made in this test, so the slider is given a range by hand that leaves
        // room for a step.
        slider->setRange(4, 20);
        ArmFrameProbe();
        // Performs the slider's own single step, as an arrow key does, so the handlers run as they
        // would for a user.
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // One step has to reach three places: the slice in the model, the number beside the slider
        // and the picture.
        EXPECT_EQ(model().sliceIndex[size_t(axis)], slider->value()) << name;
        EXPECT_EQ(Text((std::string("section") + "XYZ"[axis]).c_str()), QString::number(slider->value())) << name;
        EXPECT_TRUE(FrameRan()) << name;
    }
}

TEST_F(PanelEdits, DisplayRadiosChooseTheQuantity) {
    // The order of the rows is part of the test, because the position in this table is also the
    // expected displayChoice, from 0 for none to 9 for the electric field.
    const std::pair<const char*, DisplayQuantity> radios[] = {
        {"displayNone", DisplayQuantity::None},           {"displayPressure", DisplayQuantity::Pressure},
        {"displayVorticity", DisplayQuantity::Vorticity}, {"displayDensity", DisplayQuantity::Density},
        {"displayTemperature", DisplayQuantity::Temperature}, {"displayHeatFlow", DisplayQuantity::HeatFlow},
        {"displayStress", DisplayQuantity::VonMisesStress}, {"displayDisplace", DisplayQuantity::Displacement},
        {"displayVoltage", DisplayQuantity::Voltage},     {"displayElectric", DisplayQuantity::ElectricField},
    };
    int choice = 0;
    for (const auto& [radio, quantity] : radios) {
        Button(radio).click();
        EXPECT_EQ(model().displayQuantity, quantity) << radio;
        EXPECT_EQ(model().panel.displayChoice, choice++) << radio;
    }
}

TEST_F(PanelEdits, FluidSolidAndSelect) {
    auto* fluids = qobject_cast<QListWidget*>(panel().control("fluidList"));
    auto* solids = qobject_cast<QListWidget*>(panel().control("solidList"));
    Button("fluidRadio").click();
    EXPECT_EQ(Item1().isSolid, 0);
    EXPECT_FALSE(model().panel.solidSelected);
    EXPECT_TRUE(Shown("fluidList"));
    EXPECT_FALSE(Shown("solidList"));
    // The list row and the material table differ by 2: row 1 is entry 3. Solids follow the same
    // rule after the fluids, so row 2 further down is fluidMaterialCount + 4.
    fluids->setCurrentRow(1);  // water
    Button("selectButton").click();
    const MaterialRecord& water = model().materials[3];
    // What is stored is the tag of the material record, not the row chosen in the list.
    EXPECT_EQ(Item1().materialRow, water.tag);
    EXPECT_EQ(Item1().density, water.density);
    EXPECT_EQ(Item1().cp, water.cp);
    EXPECT_EQ(Item1().thermalDiffusivity, water.thermalDiffusivity);
    EXPECT_EQ(Item1().conductivity, water.conductivity);
    // The test has not typed a temperature, so the 300 comes with the choice of the material.
    EXPECT_EQ(Item1().temperature, 300);
    // Choosing a material also sets the electromagnetic constants of vacuum. The permeability, 4
    // pi e-7, is a computed product and is compared with a tolerance of a few units in the last
    // place; the permittivity is compared exactly.
    EXPECT_DOUBLE_EQ(Item1().permeability, 4e-7 * 3.141592653589793);
    EXPECT_EQ(Item1().permittivity, 8.854187816999858e-12);
    // Select closes the list again, so the panel is back without it once the choice is made.
    EXPECT_FALSE(Shown("fluidList"));

    Button("solidRadio").click();
    EXPECT_EQ(Item1().isSolid, 1);
    // Changing from fluid to solid drops the values of the water chosen before, so the region does
    // not keep a fluid's density as a solid.
    EXPECT_EQ(Item1().density, 0);
    EXPECT_EQ(Item1().materialRow, 0);
    EXPECT_TRUE(Shown("solidList"));
    // Without a selected row the button must do nothing, which the density of 0 left by the radio
    // makes visible.
    solids->clearSelection();
    Button("selectButton").click();
    EXPECT_EQ(Item1().density, 0) << "no solid chosen: nothing";
    solids->setCurrentRow(2);
    Button("selectButton").click();
    const MaterialRecord& solid = model().materials[size_t(model().fluidMaterialCount + 4)];
    EXPECT_EQ(solid.used, 1);
    EXPECT_EQ(Item1().density, solid.density);
    EXPECT_EQ(Item1().viscosity, solid.viscosity);
    // Unlike a fluid, a solid leaves materialRow at 0; its values are copied but no tag is kept.
    EXPECT_EQ(Item1().materialRow, 0);
    EXPECT_EQ(Item1().isSolid, 1);
}

TEST_F(PanelEdits, ElementWithoutTheDatabaseShowsItsMessageAndStaysClear) {
    ScratchFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    // The database is looked for relative to the current directory, so the test moves to a scratch
    // folder that holds no database. The file x is written just to learn the folder's path.
    std::filesystem::current_path(std::filesystem::path(folder.Write("x", "")).parent_path());
    Click(Object(1));
    ASSERT_TRUE(Shown("elementCheck"));
    // Shared with the callback, which holds its own reference and so can write to the text
    // whenever it runs.
    auto message = std::make_shared<QString>();
    AnswerDialog<QMessageBox>([message](QMessageBox& box) {
        *message = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(&Button("elementCheck"), Qt::LeftButton);
    ProcessEvents();
    // The current directory belongs to the whole process, so it is put back before the checks and
    // before another test can depend on it.
    std::filesystem::current_path(before);
    EXPECT_EQ(*message, "Can not find the dat-file which describes chemical property");
    // The click had ticked the box, and the failed load has to take the tick away again along with
    // leaving the model unchanged.
    EXPECT_FALSE(Button("elementCheck").isChecked());
    EXPECT_FALSE(model().plasma);
    EXPECT_EQ(Region(model(), 1)->mhdControl, 0);
}

TEST_F(PanelEdits, ElementLoadsTheDatabaseAndClearingItOnTheEnvironmentRemovesTheMhdControls) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::string(NORVANTA_TEST_DATA) + "/../..");  // holds Database/
    Click(Object(1));
    QTest::mouseClick(&Button("elementCheck"), Qt::LeftButton);
    ProcessEvents();
    std::filesystem::current_path(before);
    EXPECT_TRUE(Button("elementCheck").isChecked());
    EXPECT_TRUE(model().plasma);
    // The test adds no temperature or pressure control, so both flags have to be set by switching
    // the element option on.
    EXPECT_TRUE(model().hasTemperature);
    EXPECT_TRUE(model().hasPressure);
    EXPECT_EQ(Region(model(), 1)->mhdControl, 1);
    EXPECT_TRUE(Shown("speciesList"));
    EXPECT_FALSE(Shown("fluidList"));
    // Just asks for some species, so the test does not depend on how many the database holds.
    EXPECT_GT(qobject_cast<QTableWidget*>(panel().control("speciesList"))->rowCount(), 0);

    // Item1 gets an MHD control of its own, to show that clearing the option on the Environment
    // reaches other regions too.
    Menu(Object(2), {"Add New Control", "MHD"});
    ASSERT_EQ(Children(Object(2)), (std::vector<std::string>{"MHD"}));
    // Returns to the Environment, because adding the control was done on another object and the
    // box acts on the selected region.
    Click(Object(1));
    ASSERT_TRUE(Button("elementCheck").isChecked());
    QTest::mouseClick(&Button("elementCheck"), Qt::LeftButton);
    ProcessEvents();
    EXPECT_FALSE(model().plasma);
    EXPECT_EQ(Region(model(), 1)->mhdControl, 0);
    // The control was added to Item1 but the box was cleared on the Environment, so this is where
    // the effect on other regions shows.
    EXPECT_EQ(Region(model(), 2)->mhdControl, 0);
    EXPECT_TRUE(Children(Object(2)).empty()) << "the cleared control's item goes with it";
    EXPECT_FALSE(Shown("speciesList"));
    EXPECT_TRUE(Shown("areaReadout"));
}

}  // namespace
}  // namespace norvanta::test
