// The input panel in the real window: which controls each tree item and
// result tab shows, the per-frame read-outs and the species list.
#include <QAbstractButton>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>

#include "tests/app/panel_fixture.h"

namespace norvanta::test {
namespace {

using Names = std::vector<const char*>;

// Fixture for the panel tests. Checks go through control names, so a test can state both what must
// be visible and what must be hidden without holding widget pointers of its own.
class InputPanel : public PanelTest {
protected:
    // Uses EXPECT, not ASSERT, so one wrong control does not hide the result for the rest of the
    // list. A failure prints the control's name and the state the panel was in.
    void ExpectShown(const Names& shown, const Names& hidden, const std::string& what) {
        for (const char* name : shown) EXPECT_TRUE(Shown(name)) << name << " on " << what;
        for (const char* name : hidden) EXPECT_FALSE(Shown(name)) << name << " on " << what;
    }
    QTabBar& tabs() { return *qobject_cast<QTabBar*>(panel().control("resultTabs")); }
    // Clicks the middle of the tab as a user would, instead of setting the index, then processes
    // events so that the panel has reacted before the caller checks it.
    void ClickTab(int tab) {
        QTest::mouseClick(&tabs(), Qt::LeftButton, {}, tabs().tabRect(tab).center());
        ProcessEvents();
    }
};

TEST_F(InputPanel, BeforeAnyFileOnlyTheTreeAndTheFreeTextShow) {
    EXPECT_FALSE(panel().tree().isHidden());
    EXPECT_TRUE(Shown("rotatingObject"));
    // With an empty first list this checks just the hidden half.
    ExpectShown({}, {"resultTabs", "timeReadout", "regionName", "displayNone", "fluidList", "sectionSliderX"},
                "start");
    // The bar is hidden at this point but already holds its three tabs, so count and captions can
    // be read before a file is opened.
    EXPECT_EQ(tabs().count(), 3);
    EXPECT_EQ(tabs().tabText(0), "Velocity");
    EXPECT_EQ(tabs().tabText(1), "Pressure");
    EXPECT_EQ(tabs().tabText(2), "Temperature");
    EXPECT_EQ(Text("timeReadout"), "0");
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(panel().control("displayPressure"))->isChecked());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(panel().control("showInterfaces"))->isChecked());
}

// One row of a table test. The last label of the path names the row in failure messages. The two
// lists are samples: a control in neither list is not checked.
struct ItemCase {
    std::vector<QString> path;  // from the root
    Names shown, hidden;
};

// Builds one model whose tree contains each path of the table first, since the loop looks the
// items up by their labels.
TEST_F(InputPanel, FluidGroupsPerTreeItem) {
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    ExpectShown({"resultTabs", "timeReadout", "displayNone", "displayPressure", "displayDensity", "displayVorticity"},
                {"displayTemperature", "displayHeatFlow", "displayStress", "displayVoltage", "fluidRadio"},
                "fluid rebuild");
    // Objects 0 and 1 are the Enclosure and the Environment, so the first added object, Item1, is
    // number 2 both in the tree and as a region.
    Menu(Item({"Object"}), {"Add New Object"});
    for (const char* control : {"Rotation", "Velocity", "Temperature", "Pressure"})
        Menu(Object(2), {"Add New Control", control});
    // Making Item1 a solid is what lets its row expect solidList and not fluidList.
    Region(model(), 2)->isSolid = 1;
    // The axis is deliberately not a unit vector. Its length is sqrt(9 + 16) = 5, so the
    // normalised axis expected at the end is {0, 0.6, 0.8}.
    Region(model(), 2)->rotationAxis = {0, 3, 4};
    const ItemCase cases[] = {
        {{"Object", "Enclosure"}, {"regionName", "solidRadio", "solidList", "selectButton"},
         {"fluidRadio", "fluidList", "areaReadout", "elementCheck", "applyButton"}},
        {{"Object", "Environment"}, {"regionName", "fluidRadio", "solidRadio", "fluidList", "elementCheck"},
         {"solidList", "areaReadout", "applyButton"}},
        {{"Object", "Item1"}, {"regionName", "areaReadout", "areaLabel", "solidList", "applyButton", "selectButton"},
         {"fluidList", "elementCheck"}},
        {{"Object", "Item1", "Rotation"},
         {"rotationCentreX", "rotationAxisLabel", "angularVelocity", "applyGeometryCheck"},
         {"regionName", "velocityX", "temperature"}},
        {{"Object", "Item1", "Velocity"}, {"velocityX", "velocityZ", "frequency", "applyGeometryCheck"},
         {"rotationCentreX", "regionName"}},
        {{"Object", "Item1", "Temperature"},
         {"temperature", "heatIntensity", "meanTemperatureReadout", "stableCheck", "insulateCheck"},
         {"heatFluxReadout", "velocityX"}},
        {{"Object", "Item1", "Pressure"}, {"pressure", "pressureLabel"}, {"temperature", "density"}},
        {{"Boundary"}, {"resultTabs"}, {"regionName", "pressure", "fluidList"}},
    };
    // The order of the rows matters to the strength of the test: several rows hide what the row
    // before them showed. Rotation hides regionName, Velocity hides rotationCentreX and
    // Temperature hides velocityX, so a group that is not taken away is noticed.
    for (const ItemCase& c : cases) {
        Click(Item(c.path));
        ExpectShown(c.shown, c.hidden, c.path.back().toStdString());
    }
    // In a fluid model the heat intensity can be edited. The engineering test below expects the
    // same control to be visible but disabled.
    EXPECT_TRUE(qobject_cast<QWidget*>(panel().control("heatIntensity"))->isEnabled());
    // Selecting the Rotation normalised the stored axis.
    EXPECT_DOUBLE_EQ(Region(model(), 2)->rotationAxis[1], 0.6);
    EXPECT_DOUBLE_EQ(Region(model(), 2)->rotationAxis[2], 0.8);
}

// Repeats the object and control steps on an engineering model, where a Temperature control offers
// the same edits but some of them are locked.
TEST_F(InputPanel, EngineeringGroupsPerTreeItem) {
    Open(kImportMsh, ExamplePath("bar.msh"));
    ExpectShown({}, {"resultTabs", "timeReadout", "displayNone", "displayPressure", "elementCheck"}, "engineering");
    Menu(Item({"Object"}), {"Add New Object"});
    for (const char* control : {"Temperature", "Force"}) Menu(Object(2), {"Add New Control", control});
    Click(Item({"Object", "Item1", "Temperature"}));
    ExpectShown({"temperature", "heatIntensity", "stableCheck"}, {"meanTemperatureReadout"}, "engineering Temperature");
    // Being visible and being enabled are separate conditions: the two controls were just found
    // shown, and here they must refuse input.
    EXPECT_FALSE(panel().control("heatIntensity")->isEnabled());
    EXPECT_FALSE(panel().control("stableCheck")->isEnabled());
    // The test itself does not write this flag, so the 1 has to come from the program.
    EXPECT_EQ(Region(model(), 2)->stable, 1);
    Click(Item({"Object", "Item1", "Force"}));
    ExpectShown({"forceX", "forceLabel", "areaReadout"}, {"temperature", "displacementX"}, "Force");
    EXPECT_EQ(SceneTreeKind(), 8);

    // The quantity is written straight into the model, past the radio buttons, so the panel has to
    // be rebuilt before it can reflect it.
    model().displayQuantity = DisplayQuantity::VonMisesStress;
    panel().RebuildFromModel();
    ExpectShown({"displayStress", "displayDisplace"}, {"displayVoltage", "displayTemperature", "displayNone"},
                "stress display");
}

struct TabCase {
    int tab;
    Names shown, hidden;
};

TEST_F(InputPanel, ResultTabsShowTheirReadOutsAndSliderRanges) {
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    // No mesh is made here. The counts are set by hand because the slider ranges checked below are
    // derived from them.
    model().cellCount = {20, 31, 12};
    model().hasRotation = true;
    // Starts with tab 1 so that the following click on tab 0 is a real change of tab. Clicking the
    // current tab again would emit no change signal.
    const TabCase cases[] = {
        {1, {"pressureDropReadout", "forceReadoutX", "momentReadoutZ", "pressureContour", "isoPressure"},
         {"sectionSliderX", "arrowScale", "vorticityContour", "isoDensity", "temperatureContour"}},
        {0, {"sectionSliderX", "sectionSliderZ", "arrowScale", "streamlineCheck", "sectionButtonY", "vorticityContour"},
         {"pressureDropReadout", "forceReadoutX", "yPlusReadout", "pressureContour"}},
        {2, {"temperatureContour", "isoTemperature", "timeReadout"}, {"sectionSliderX", "forceReadoutX", "arrowScale"}},
    };
    for (const TabCase& c : cases) {
        ClickTab(c.tab);
        EXPECT_EQ(tabs().currentIndex(), c.tab);
        ExpectShown(c.shown, c.hidden, "tab " + std::to_string(c.tab));
    }
    ClickTab(0);
    const auto* y = qobject_cast<QSlider*>(panel().control("sectionSliderY"));
    EXPECT_EQ(y->orientation(), Qt::Horizontal);
    EXPECT_EQ(y->minimum(), 4);
    EXPECT_EQ(y->maximum(), 26);  // trunc(31 - 4.5)
    // Same rule as for Y: 12 - 4.5 = 7.5, truncated to 7.
    EXPECT_EQ(qobject_cast<QSlider*>(panel().control("sectionSliderZ"))->maximum(), 7);
    // With k-epsilon the Velocity tab shows y+.
    model().turbulenceModel = 1;
    // Tab 0 is current already, so the detour over tab 1 is needed for the panel to choose its
    // read-outs again with the new turbulence model.
    ClickTab(1);
    ClickTab(0);
    EXPECT_TRUE(Shown("yPlusReadout"));
}

TEST_F(InputPanel, YPlusReadOutIsZeroUnlessAStepOfARunningOrPausedModelIsShown) {
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    struct Case {
        int tab, steps;
        double yPlus;
        bool running, paused;
        const char* shown;
    };
    // The first two rows are the ones that show the value, running and paused. Each of the last
    // four changes one condition of the first row: no step yet, another tab, neither running nor
    // paused, and a maximum of 0.
    const Case cases[] = {
        {0, 3, 12.5, true, false, "12.5"}, {0, 3, 12.5, false, true, "12.5"}, {0, 0, 12.5, true, false, "0"},
        {1, 3, 12.5, true, false, "0"},    {0, 3, 12.5, false, false, "0"},   {0, 3, 0, true, false, "0"},
    };
    for (const Case& c : cases) {
        tabs().setCurrentIndex(c.tab);
        model().stepCount = c.steps;
        model().yPlusMax = c.yPlus;
        model().running = c.running;
        model().replayPaused = c.paused;
        // The refresh is called directly after the fields are written, with no event processing by
        // the test in between, so the text belongs to exactly this row.
        panel().RefreshResults();
        EXPECT_EQ(Text("yPlusReadout"), c.shown) << c.tab << " " << c.steps << " " << c.running << c.paused;
    }
    // The last row left the model marked as running, which must not be carried into the fixture's
    // teardown.
    model().running = false;
}

TEST_F(InputPanel, ReplayShowsTheShownFramesTimeAndLeavesTypedTextAlone) {
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    ClickTab(1);
    ClickTab(0);  // shows the arrow scale
    // Three frames with distinct times and frame 1 current: the read-out must be 0.5, the frame's
    // own time, and not the 0.75 of the model's clock.
    model().frames.resize(3);
    model().frames[0].time = 0.25;
    model().frames[1].time = 0.5;
    model().frames[2].time = 0.75;
    model().currentFrame = 1;
    model().time = 0.75;  // already the next frame's
    model().resultsLoaded = true;
    model().replayPaused = true;
    panel().RefreshResults();
    EXPECT_EQ(Text("timeReadout"), "0.5");

    auto* scale = qobject_cast<QLineEdit*>(panel().control("arrowScale"));
    // A widget has keyboard focus only in an active window, so the window is activated and waited
    // for before the edit is clicked.
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
    QTest::mouseClick(scale, Qt::LeftButton);
    ASSERT_TRUE(scale->hasFocus());
    // With the whole text selected, the first key replaces it, so the edit ends up with exactly
    // the typed characters.
    scale->selectAll();
    QTest::keyClicks(scale, "0.37");
    // Several refreshes stand in for the frames that pass while a user is typing. None of them may
    // write the stored scale back over the text.
    for (int tick = 0; tick < 5; ++tick) {
        panel().RefreshResults();
        ProcessEvents(1);
    }
    EXPECT_EQ(scale->text(), "0.37");
    // The flags are cleared before the frames, so the model at no point claims loaded results
    // while its frame list is empty.
    model().resultsLoaded = model().replayPaused = false;
    model().frames.clear();
}

TEST_F(InputPanel, PressureTabReadsTheForceOfTheCurrentRegion) {
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    ClickTab(1);
    model().force = {1.5, -2, 0.125};
    model().moment = {0, 3e-7, 1e6};
    panel().RefreshResults();
    EXPECT_EQ(Text("forceReadoutX"), "1.5");
    EXPECT_EQ(Text("forceReadoutY"), "-2");
    EXPECT_EQ(Text("forceReadoutZ"), "0.125");
    // The small and the large moment exercise the exponent form, which is that of C's %g: at six
    // significant digits 1e6 becomes 1e+06 and 3e-7 becomes 3e-07.
    EXPECT_EQ(Text("momentReadoutY"), "3e-07");
    EXPECT_EQ(Text("momentReadoutZ"), "1e+06");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(panel().control("forceReadoutX"))->isReadOnly());
}

TEST_F(InputPanel, SpeciesListFromADatabase) {
    // The folder is declared before the paths and lives to the end of the test, so the files are
    // there when the database is loaded. The reactions file exists but is empty.
    ScratchFolder folder;
    DatabasePaths paths{folder.Write("species.dat", "E 0.00054858 -1 0 0 20.786 0\nAR 39.948 0 0 154.8 20.786 0\n"),
                        folder.Write("reactions.dat", "")};
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    Click(Item({"Object", "Environment"}));
    Menu(Item({"Object"}), {"Add New Object"});
    Click(Object(2));
    auto* list = qobject_cast<QTableWidget*>(panel().control("speciesList"));
    panel().FillSpeciesList();
    EXPECT_EQ(list->rowCount(), 0) << "no species before a load";
    ASSERT_TRUE(LoadSpeciesDatabase(panel().speciesTables(), model(), {}, paths));
    ASSERT_EQ(list->columnCount(), 8);
    EXPECT_EQ(list->horizontalHeaderItem(3)->text(), "charge x96485[C/mol]");
    EXPECT_EQ(list->columnWidth(7), 60);

    panel().FillSpeciesList();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), "E");
    // The charge is the third field of the database line but appears in column 3, the fourth, so
    // the columns do not simply repeat the order of the file.
    EXPECT_EQ(list->item(0, 3)->text(), "-1");
    // The mass 39.948 is cut to a whole number; rounding would have given 40.
    EXPECT_EQ(list->item(1, 1)->text(), "39");
    EXPECT_EQ(list->item(1, 5)->text(), "1.548000e+02");

    Click(Item({"Object", "Enclosure"}));
    panel().FillSpeciesList();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(1, 0)->text(), "AR");
    // For the Enclosure the name column is filled, while this cell was not given an item at all.
    // QTableWidget returns null for such a cell, so there is no text to compare.
    EXPECT_EQ(list->item(1, 1), nullptr);

    // An MHD object shows its species in place of the material lists.
    Region(model(), 2)->mhdControl = 1;
    // The Enclosure is selected at this point, so clicking Item1 is a change of selection and
    // makes the panel take up the flag just set.
    Click(Object(2));
    EXPECT_TRUE(Shown("speciesList"));
    EXPECT_FALSE(Shown("fluidList"));
    EXPECT_TRUE(model().hasMhd);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(panel().control("elementCheck"))->isChecked());
    // The test does not call FillSpeciesList again here: selecting the object has to bring back
    // the full columns by itself.
    EXPECT_EQ(list->item(0, 3)->text(), "-1");
}

}  // namespace
}  // namespace norvanta::test
