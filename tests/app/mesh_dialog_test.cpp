// "Mesh controler" from the tree's "Mesh" item: the grid it sizes, the
// sliders and grids after it, and what a second mesh undoes.
#include <QSlider>
#include <QTabBar>

#include "app/lattice_dialog.h"
#include "tests/app/dialog_fixture.h"

namespace norvanta::test {
namespace {

// Fixture that opens the mesh dialog from the tree, fills it in and confirms it, and gives access
// to the section sliders, whose ranges follow from the grid.
class MeshDialog : public DialogTest {
protected:
    QTreeWidgetItem* MeshItem() { return Item({"Mesh"}); }
    // Confirms a mesh with the given texts, Automatic when `single` is
    // given; returns the text of a message box that follows, if any.
    QString ConfirmMesh(const QString& single, const QStringList& numbers = {}) {
        // The watch for a message box encloses the whole dialog, because a failure to build the
        // grid is reported after OK has accepted the numbers.
        return MessageDuring([&] {
            WithDialog<Lattice>(MeshItem(), [single, numbers](Lattice& dialog) {
                // An empty single number means explicit numbers per axis, so the Automatic box is
                // cleared in that case even if an earlier mesh left it ticked.
                Find<QCheckBox>(dialog, "automatic").setChecked(!single.isEmpty());
                if (!single.isEmpty()) Type(dialog, "meshNumber", single);
                const char* names[3] = {"meshNumberX", "meshNumberY", "meshNumberZ"};
                // The list may be shorter than three, and an axis without a text keeps what the
                // dialog shows. It must not be longer, as there are just three names.
                for (int a = 0; a < numbers.size(); ++a) Type(dialog, names[a], numbers[a]);
                ClickButton(dialog, "ok");
            });
        });
    }
    QSlider& Slider(const char* name) { return *qobject_cast<QSlider*>(panel().control(name)); }
};

TEST_F(MeshDialog, AutomaticSizesTheGridAlongTheLongestAxis) {
    OpenBox(2000, 1000, 500);
    WithDialog<Lattice>(MeshItem(), [](Lattice& dialog) {
        // A new model is not automatic: the axes show their numbers, the
        // single number its default.
        EXPECT_EQ(dialog.windowTitle(), "Mesh controler");
        EXPECT_FALSE(Find<QCheckBox>(dialog, "automatic").isChecked());
        EXPECT_EQ(Find<QLineEdit>(dialog, "meshNumber").text(), "64");
        EXPECT_EQ(Find<QLineEdit>(dialog, "meshNumberX").text(), "0");
        Find<QCheckBox>(dialog, "automatic").setChecked(true);
        ClickButton(dialog, "ok");
    });
    EXPECT_TRUE(model().meshSet);
    EXPECT_TRUE(model().automaticMesh);
    EXPECT_EQ(model().automaticMeshNumber, 64);
    // The longest axis, x, gets the full 64 and the others their share: 64 * 1000 / 2000 = 32 and
    // 64 * 500 / 2000 = 16.
    EXPECT_EQ(model().meshNumber, (std::array<int32_t, 3>{64, 32, 16}));
    // The grid has 7 more cells per axis than the mesh number: 64 + 7 = 71, 32 + 7 = 39 and 16 + 7
    // = 23.
    EXPECT_EQ(model().cellCount, (std::array<int32_t, 3>{71, 39, 23}));
    EXPECT_TRUE(model().gridAllocated);
    EXPECT_EQ(model().fluidGrid.counts(), model().cellCount);
    EXPECT_EQ(Slider("sectionSliderX").minimum(), 4);
    // The upper end is the cell count less 4.5, truncated: 71 - 4.5 = 66.5 gives 66, and for z 23
    // - 4.5 = 18.5 gives 18.
    EXPECT_EQ(Slider("sectionSliderX").maximum(), 66);
    // The slider starts one below the middle of its range: 4 to 66 has its middle at 35, and 4 to
    // 18 for z has it at 11, which gives 34 and 10.
    EXPECT_EQ(Slider("sectionSliderX").value(), 34);
    EXPECT_EQ(Slider("sectionSliderZ").maximum(), 18);
    EXPECT_EQ(Slider("sectionSliderZ").value(), 10);

    // Opened again, it shows the automatic number it stored.
    model().automaticMeshNumber = 48;
    // The stored number was changed to 48 behind the dialog's back, so seeing it proves that the
    // dialog reads the model and does not remember its last text.
    WithDialog<Lattice>(MeshItem(), [](Lattice& dialog) {
        EXPECT_TRUE(Find<QCheckBox>(dialog, "automatic").isChecked());
        EXPECT_EQ(Find<QLineEdit>(dialog, "meshNumber").text(), "48");
    });
}

TEST_F(MeshDialog, EqualExtentsGiveXTheNumberAndExplicitNumbersAreTaken) {
    OpenBox(1000, 1000, 500);
    ConfirmMesh("20");
    // With x and y equally long there is no single longest axis. Both get 20, and z gets 20 * 500
    // / 1000 = 10.
    EXPECT_EQ(model().meshNumber, (std::array<int32_t, 3>{20, 20, 10}));
    ConfirmMesh({}, {"8", "9", "10"});
    EXPECT_FALSE(model().automaticMesh);
    // Explicit numbers are not adapted to the shape of the box; just the 7 extra cells are added,
    // giving 15, 16 and 17.
    EXPECT_EQ(model().cellCount, (std::array<int32_t, 3>{15, 16, 17}));
    WithDialog<Lattice>(MeshItem(), [](Lattice& dialog) {
        EXPECT_EQ(Find<QLineEdit>(dialog, "meshNumberY").text(), "9");
    });
}

TEST_F(MeshDialog, BadNumbersKeepTheDialogOpenAndTheGridAndResults) {
    OpenBox(2000, 1000, 500);
    ConfirmMesh("16");
    ASSERT_TRUE(model().gridAllocated);
    // Marks a run by hand, so that a refused or cancelled dialog which still reset the results
    // would be noticed.
    model().time = 0.25;
    model().stepCount = 5;
    struct Case {
        bool automatic;
        BadInput bad;
    };
    // Covers both ends of the range, at 6 and 10001, and texts that are no integer at all. The
    // latter, including 1e400, which is beyond a double, get the message without a range.
    const Case cases[] = {
        {false, {"meshNumberZ", "6", "Please enter an integer between 7 and 10000."}},
        {false, {"meshNumberX", "abc", "Please enter an integer."}},
        {false, {"meshNumberY", "7.5", "Please enter an integer."}},
        {false, {"meshNumberY", "", "Please enter an integer."}},
        {true, {"meshNumber", "10001", "Please enter an integer between 7 and 10000."}},
        {true, {"meshNumber", "1e400", "Please enter an integer."}},
    };
    for (const Case& c : cases) {
        WithDialog<Lattice>(MeshItem(), [&c](Lattice& dialog) {
            Find<QCheckBox>(dialog, "automatic").setChecked(c.automatic);
            // Gives the three axes an acceptable number, so that a refusal can come only from the
            // field under test.
            for (const char* name : {"meshNumberX", "meshNumberY", "meshNumberZ"}) Type(dialog, name, "10");
            ExpectRefused(dialog, c.bad);
        });
        // These are still the numbers of the first mesh: 16, 8 and 4. The 4 is below the lower
        // limit of 7, which shows that the limit applies to what is typed and not to the numbers
        // derived from it.
        EXPECT_EQ(model().meshNumber, (std::array<int32_t, 3>{16, 8, 4})) << c.bad.text;
        EXPECT_TRUE(model().meshSet);
        // Stays true even for the rows that cleared the box, so a refused dialog does not store
        // its check state either.
        EXPECT_TRUE(model().automaticMesh);
        EXPECT_EQ(model().automaticMeshNumber, 16);
        EXPECT_TRUE(model().gridAllocated);
        EXPECT_EQ(model().stepCount, 5);
        EXPECT_EQ(model().time, 0.25);
    }
    // Cancel stores nothing either.
    WithDialog<Lattice>(MeshItem(), [](Lattice& dialog) {
        Type(dialog, "meshNumber", "32");
        ClickButton(dialog, "cancel");
    });
    EXPECT_EQ(model().automaticMeshNumber, 16);
    EXPECT_EQ(model().stepCount, 5);
}

TEST_F(MeshDialog, AFlatBodyIsRefusedWithTheExtentMessage) {
    OpenBox(1000, 1000, 0);
    // The flat body counts as geometry, so the refusal below is about its extent and not about a
    // missing model.
    ASSERT_TRUE(model().geometryPresent);
    EXPECT_EQ(ConfirmMesh("20"), "The geometry has no extent along z; a grid cannot be made.");
    EXPECT_FALSE(model().meshSet);
    EXPECT_FALSE(model().gridAllocated);
}

TEST_F(MeshDialog, AGridThatCannotBeAllocatedIsShownAndLeavesNoMesh) {
    OpenBox(1000, 1000, 1000);
    // 10000 is the largest number the dialog accepts, so the refusal comes from the allocation. On
    // a cube it asks for 10007 cells per axis, about 1e12 in total.
    const QString message = ConfirmMesh("10000");
    EXPECT_TRUE(message.contains("does not fit in memory")) << message.toStdString();
    EXPECT_FALSE(model().meshSet);
    EXPECT_FALSE(model().gridAllocated);
    // Without a mesh the start command must have no effect.
    Trigger(kStartCalculation);
    EXPECT_FALSE(model().running);
}

TEST_F(MeshDialog, ANewMeshAfterARunStartsItAgainAndKeepsGroupsAndControls) {
    OpenBox(2000, 1000, 500);
    Menu(Item({"Object"}), {"Add New Object"});
    Menu(Object(2), {"Add New Control", "Temperature"});
    ASSERT_TRUE(model().hasTemperature);
    ConfirmMesh("16");
    model().boundarySet = true;  // as the boundary confirmation leaves it
    model().time = 0.5;
    model().stepCount = 40;
    // A group filled in by hand. The values written here are compared after the second mesh to
    // tell kept groups from cleared ones.
    model().selectionGroups->groupCount = 1;
    model().selectionGroups->groupMemberCount[0] = 1;
    model().selectionGroups->groupMembers[0][1] = 3;

    ConfirmMesh("20");
    EXPECT_EQ(model().meshNumber, (std::array<int32_t, 3>{20, 10, 5}));
    EXPECT_TRUE(model().gridAllocated);
    EXPECT_EQ(model().time, 0);
    EXPECT_EQ(model().stepCount, 0);
    // The new grid also undoes the boundary confirmation, and the start command at the end of the
    // test accordingly does not set the model running.
    EXPECT_FALSE(model().boundarySet);
    EXPECT_EQ(model().selectionGroups->groupCount, 1);
    EXPECT_EQ(model().selectionGroups->groupMembers[0][1], 3u);
    EXPECT_TRUE(model().hasTemperature);
    EXPECT_TRUE(Region(model(), 2)->temperatureControl);
    Trigger(kStartCalculation);
    EXPECT_FALSE(model().running);
}

TEST_F(MeshDialog, APlasmaModelGetsItsFieldGridAndTheFieldTabsOnce) {
    OpenBox(1000, 1000, 1000);
    Click(Item({"Object", "Environment"}));
    Region(model(), 1)->mhdControl = 1;  // as "Element" leaves the Environment
    model().plasma = true;
    auto& tabs = *qobject_cast<QTabBar*>(panel().control("resultTabs"));
    ASSERT_EQ(tabs.count(), 3);
    // The second round is the point of the test: meshing again must find the two field tabs
    // already there and leave the count at 5.
    for (int i = 0; i < 2; ++i) {
        ConfirmMesh("8");
        EXPECT_TRUE(model().fieldGridAllocated);
        EXPECT_TRUE(model().panel.fieldGridReady);
        EXPECT_EQ(model().fieldGrid.counts(), model().cellCount);
        ASSERT_EQ(tabs.count(), 5) << i;
        EXPECT_EQ(tabs.tabText(3), "Electricity");
        EXPECT_EQ(tabs.tabText(4), "Magnetism");
    }
}

TEST_F(MeshDialog, OpeningAProjectSizesTheSlidersOfItsGrid) {
    OpenBox(2000, 1000, 500);
    ConfirmMesh("64");
    Data data;
    // Writing an empty file is just a way to get a path inside the scratch folder; saving then
    // fills it.
    const std::string path = scratch_.Write("box.dsf", "");
    ASSERT_TRUE(data.SaveDsf(model(), path));
    OpenBox(1000, 1000, 1000);
    ConfirmMesh("8");
    // A smaller grid on another box in between: 8 + 7 = 15 cells, and 15 - 4.5 truncated is 10.
    // The sliders therefore have to change when the project is opened, and cannot pass with
    // leftovers of the first mesh.
    ASSERT_EQ(Slider("sectionSliderX").maximum(), 10);

    Open(kOpenSimulationFdm, path);
    ASSERT_TRUE(model().gridAllocated);
    EXPECT_EQ(model().cellCount, (std::array<int32_t, 3>{71, 39, 23}));
    EXPECT_EQ(Slider("sectionSliderX").maximum(), 66);
    EXPECT_EQ(Slider("sectionSliderX").value(), 34);
    // The y axis has 39 cells and a range of 4 to 34, whose middle is 19, so the slider starts at
    // 18.
    EXPECT_EQ(Slider("sectionSliderY").value(), 18);
}

}  // namespace
}  // namespace norvanta::test
