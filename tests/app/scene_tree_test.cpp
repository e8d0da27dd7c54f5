// The scene tree in the real window: its items after File > Open, the
// regions its first click creates, and objects and controls added and
// deleted through its menus only.
#include <QMessageBox>
#include <QStatusBar>

#include "model/region_commands.h"
#include "tests/app/panel_fixture.h"

namespace norvanta::test {
namespace {

using Strings = std::vector<std::string>;

// The tests open an example file, build objects and controls through the tree's menus, and compare
// the tree's items with the region records and the model's has... flags. Region 0 is the
// Enclosure, 1 the Environment, and added objects start at 2; the tree and the records must agree
// on these numbers after every add, delete and rebuild. The first two records do not exist until
// the tree is first used, so a test opens a file and clicks or adds an object before it reads a
// region. Refused commands are recognised by an unchanged tree and model.
class SceneTree : public PanelTest {
protected:
    // The STL body gives a fluid model, the mesh file below an engineering one. This choice
    // decides which controls are greyed and which material new objects get.
    void OpenBody() { Open(kImportStl, ExamplePath("body_in_box.stl")); }
    void OpenBar() { Open(kImportMsh, ExamplePath("bar.msh")); }
    // A control's item under object r, null when there is none.
    QTreeWidgetItem* ControlItem(int r, const char* name) {
        // Object() may give null; the loop condition tests it, so a missing object ends in null
        // like a missing control.
        QTreeWidgetItem* object = Object(r);
        for (int i = 0; object && i < object->childCount(); ++i)
            if (object->child(i)->text(0) == QLatin1String(name)) return object->child(i);
        return nullptr;
    }
    // Reports no result: a refused or greyed choice shows only in the object's children and the
    // model.
    void AddControl(int r, const char* name) { Menu(Object(r), {"Add New Control", QLatin1String(name)}); }
};

TEST_F(SceneTree, OpenedBodyShowsItsPathAndTheFixedItems) {
    OpenBody();
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_EQ(tree().topLevelItem(0)->text(0).toStdString(), model().importPath);
    EXPECT_EQ(Children(tree().topLevelItem(0)), (Strings{"Object", "Mesh", "Boundary", "Option"}));
    EXPECT_EQ(Children(Item({"Object"})), (Strings{"Enclosure", "Environment"}));
    EXPECT_EQ(Children(Item({"Option"})), (Strings{"Solver", "Property Of Fluid", "Property Of Solid"}));
    EXPECT_TRUE(tree().isHeaderHidden());
    // The tree already lists Enclosure and Environment, but opening the file has made no record
    // for them.
    EXPECT_EQ(Region(model(), 0), nullptr);

    // The first click anywhere creates both records, then handles the item.
    Click(Item({"Object", "Environment"}));
    ASSERT_EQ(model().regionCount, 2);
    const RegionRecord* enclosure = Region(model(), 0);
    const RegionRecord* environment = Region(model(), 1);
    ASSERT_TRUE(enclosure && environment);
    EXPECT_EQ(RecordName(enclosure->name), "Enclosure");
    EXPECT_EQ(enclosure->isSolid, 1);
    EXPECT_EQ(enclosure->materialRow, 0);
    EXPECT_DOUBLE_EQ(enclosure->temperature, 300);
    EXPECT_EQ(RecordName(environment->name), "Environment");
    EXPECT_EQ(environment->materialRow, model().primaryFluid);
    EXPECT_DOUBLE_EQ(environment->density, model().materials[size_t(model().primaryFluid)].density);
    // Region 1 is current, so the click that created the records was also handled as a click on
    // the Environment.
    EXPECT_EQ(model().panel.currentRegion, 1);
    EXPECT_EQ(Text("regionName"), "Environment");
}

TEST_F(SceneTree, MeshFileHasNoMeshItemAndAProjectWithResultsShowsItsPath) {
    OpenBar();
    EXPECT_EQ(Children(tree().topLevelItem(0)), (Strings{"Object", "Boundary", "Option"}));

    // No results file is read: the rebuild picks the root item's text from this flag and the
    // project path.
    model().resultsLoaded = true;
    model().projectPath = "results/run.dsf";
    panel().RebuildFromModel();
    EXPECT_EQ(tree().topLevelItem(0)->text(0), "results/run.dsf");
}

TEST_F(SceneTree, AddNewObjectNamesByTheCounterWithTheDefaults) {
    OpenBody();
    // Two objects make four regions, because the Enclosure and Environment are created on the way;
    // Item2 is therefore region 3.
    AddObjects(2);  // before any click: first use runs first
    EXPECT_EQ(Children(Item({"Object"})), (Strings{"Enclosure", "Environment", "Item1", "Item2"}));
    ASSERT_EQ(model().regionCount, 4);
    const RegionRecord& item2 = *Region(model(), 3);
    EXPECT_EQ(RecordName(item2.name), "Item2");
    EXPECT_EQ(item2.creationNumber, 2u);
    EXPECT_EQ(item2.materialRow, model().primaryFluid);
    EXPECT_EQ(item2.isSolid, 0);
    EXPECT_DOUBLE_EQ(item2.temperature, 300);
    EXPECT_DOUBLE_EQ(item2.permittivity, 8.854187816999858e-12);
    EXPECT_TRUE(panel().objectsAdded());

    // The counter starts again after a rebuild.
    panel().RebuildFromModel();
    // The new object is region 4 yet is called Item1 again. Names can repeat, so code must
    // identify an object by its region number.
    AddObjects(1);
    EXPECT_EQ(RecordName(Region(model(), 4)->name), "Item1");
}

TEST_F(SceneTree, EngineeringObjectTakesTheFirstSolidRowAfterAFluidWasAdded) {
    OpenBar();
    // The count is set before the table is filled and before the first object is added, since new
    // records take their row from that table.
    model().fluidMaterialCount = 14;
    FillDefaultMaterials(model());
    AddObjects(1);
    ASSERT_EQ(model().regionCount, 3);
    EXPECT_EQ(Region(model(), 2)->materialRow, 16);
    EXPECT_EQ(Region(model(), 2)->isSolid, 1);
    // In an engineering model the Environment starts on the same solid row, not on the primary
    // fluid as in a fluid model.
    EXPECT_EQ(Region(model(), 1)->materialRow, 16);
}

TEST_F(SceneTree, AtMostOneHundredObjects) {
    OpenBody();
    // One object goes through the menu so that the first two regions exist; they count towards the
    // limit. The rest are added directly to the model.
    AddObjects(1);
    while (model().regionCount < kMaxRegions) ASSERT_TRUE(norvanta::AddObject(model(), 0, -1));
    AddObjects(1);
    EXPECT_EQ(model().regionCount, kMaxRegions);
    EXPECT_EQ(frame().statusBar()->currentMessage(), "At most 100 objects.");
}

TEST_F(SceneTree, GreyedEntriesByAnalysisKind) {
    struct Case {
        bool engineering, plasma;
        Strings greyed;
    };
    // Plasma frees only MHD in a fluid model. An engineering model greys the flow controls and
    // MHD, and frees Electronics, Force and Displacement.
    const Case cases[] = {
        {false, false, {"MHD", "Electronics", "Force", "Displacement"}},
        {false, true, {"Electronics", "Force", "Displacement"}},
        {true, false, {"Velocity", "Density", "MHD"}},
    };
    for (const Case& c : cases) {
        // Each case opens its file afresh, so the added object is region 2 every time.
        c.engineering ? OpenBar() : OpenBody();
        AddObjects(1);
        model().plasma = c.plasma;
        std::map<QString, bool> enabled;
        // Rotation is greyed in none of the cases, so choosing it is valid; the call also collects
        // the state of every entry in the submenu.
        Menu(Object(2), {"Add New Control", "Rotation"}, &enabled);
        // Without this count an entry missing from the menu would pass unnoticed, as the loop sees
        // only what was collected.
        ASSERT_EQ(enabled.size(), 9u);
        for (const auto& [entry, on] : enabled) {
            const bool greyed = std::count(c.greyed.begin(), c.greyed.end(), entry.toStdString()) > 0;
            EXPECT_EQ(on, !greyed) << entry.toStdString() << (c.engineering ? " engineering" : " fluid");
        }
        // The Environment's menu cannot delete it.
        std::map<QString, bool> environmentMenu;
        Menu(Object(1), {"Delete"}, &environmentMenu);
        EXPECT_FALSE(environmentMenu[QStringLiteral("Delete")]);
        EXPECT_NE(Region(model(), 1), nullptr);
    }
}

// An object can hold two of Temperature, Pressure and Density but not the third, and no control
// twice. Rotation and Velocity can share an object.
TEST_F(SceneTree, AddControlRefusals) {
    OpenBody();
    AddObjects(2);
    AddControl(2, "Temperature");
    AddControl(2, "Pressure");
    AddControl(2, "Density");  // a third of the three
    AddControl(2, "Temperature");  // twice
    EXPECT_EQ(Children(Object(2)), (Strings{"Temperature", "Pressure"}));
    EXPECT_TRUE(model().hasTemperature && model().hasPressure);
    AddControl(3, "Rotation");
    AddControl(3, "Velocity");
    EXPECT_EQ(Children(Object(3)), (Strings{"Rotation", "Velocity"}));
    EXPECT_EQ(Region(model(), 3)->ownIndex, 3u);
    EXPECT_TRUE(model().hasRotation && model().hasVelocity);

    // Greyed in a fluid model: choosing them adds nothing.
    AddControl(3, "Force");
    EXPECT_EQ(Region(model(), 3)->forceControl, 0);
}

// The exclusion spans the whole model, not one object: Electronics on object 2 keeps both Force
// and Displacement off object 3.
TEST_F(SceneTree, ForceAndElectronicsExcludeEachOther) {
    OpenBar();
    AddObjects(2);
    AddControl(2, "Electronics");
    AddControl(3, "Force");
    AddControl(3, "Displacement");
    EXPECT_EQ(Children(Object(2)), (Strings{"Electronics"}));
    EXPECT_EQ(Children(Object(3)), Strings{});
    EXPECT_TRUE(model().hasElectronics);
    EXPECT_FALSE(model().hasForce);

    // Deleting the only Electronics lifts the exclusion. Force then takes its place and blocks
    // Electronics in turn.
    Menu(ControlItem(2, "Electronics"), {"Delete"});
    AddControl(3, "Force");
    AddControl(2, "Electronics");
    EXPECT_EQ(Children(Object(3)), (Strings{"Force"}));
    EXPECT_EQ(Children(Object(2)), Strings{});
}

TEST_F(SceneTree, MhdBeforeTheEnvironmentsPlasmaAsksForIt) {
    OpenBody();
    AddObjects(1);
    model().plasma = true;  // the entry is greyed without it
    QString caption, text;
    // Set up before the menu choice that opens the box. The texts are copied out because the box
    // is gone when they are checked.
    AnswerDialog<QMessageBox>([&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        box.accept();
    });
    AddControl(2, "MHD");
    EXPECT_EQ(caption, kMessageTitle);
    EXPECT_EQ(text, "Please select Plasma-Checkbox for Environment before here.");
    EXPECT_EQ(Region(model(), 2)->mhdControl, 0);

    // On the Environment: its flag, without an item.
    AddControl(1, "MHD");
    // This flag on region 1 is what the refusal above asked for; with it set, the same choice on
    // object 2 succeeds.
    EXPECT_EQ(Region(model(), 1)->mhdControl, 1);
    EXPECT_EQ(Children(Object(1)), Strings{});
    AddControl(2, "MHD");
    EXPECT_EQ(Children(Object(2)), (Strings{"MHD"}));
    EXPECT_TRUE(model().hasMhd);
}

// Once a step has been taken, a control can't be deleted. With the count back at 0 it can, and the
// has... flags are worked out again from the controls that remain.
TEST_F(SceneTree, DeleteControlRefusedAfterAStepAndFlagsFollowTheRecompute) {
    OpenBar();
    AddObjects(2);
    AddControl(2, "Rotation");
    AddControl(3, "Temperature");
    AddControl(3, "Pressure");
    model().stepCount = 1;
    Menu(ControlItem(3, "Temperature"), {"Delete"});
    EXPECT_NE(ControlItem(3, "Temperature"), nullptr);
    EXPECT_EQ(Region(model(), 3)->temperatureControl, 1);
    model().stepCount = 0;

    struct Step {
        int region;
        const char* control;
        bool temperature, force, rotation;
    };
    // The rows build on each other and must run in this order. hasForce doesn't need a Force
    // control: Pressure alone keeps it true after Rotation has gone, and it falls only with the
    // last row.
    const Step steps[] = {
        {3, "Temperature", false, true, true},  // Pressure and Rotation still give force
        {2, "Rotation", false, true, false},
        {3, "Pressure", false, false, false},
    };
    for (const Step& s : steps) {
        Menu(ControlItem(s.region, s.control), {"Delete"});
        EXPECT_EQ(ControlItem(s.region, s.control), nullptr) << s.control;
        EXPECT_EQ(model().hasTemperature, s.temperature) << s.control;
        EXPECT_EQ(model().hasForce, s.force) << s.control;
        EXPECT_EQ(model().hasRotation, s.rotation) << s.control;
    }
}

// Region 4 is removed, so every stored number above it drops by one and those below stay: 5
// becomes 4, 6 becomes 5, 3 remains 3. This has to reach the records, tree items, mesh facets and
// grid cells alike.
TEST_F(SceneTree, DeletingObjectThreeOfFiveMovesTheLaterOnesDown) {
    OpenBody();
    AddObjects(5);  // regions 2..6
    ASSERT_EQ(model().regionCount, 7);
    AddControl(5, "Velocity");
    FemMesh& mesh = *model().mesh;
    ASSERT_GE(mesh.facets.size(), 3u);
    // Owners are chosen on both sides of region 4. Region 4 itself gets none, because an object
    // that owns surfaces can't be deleted.
    mesh.facets[0].ownerRegion = 5;
    mesh.facets[1].ownerRegion = 6;
    mesh.facets[2].ownerRegion = 3;
    ASSERT_TRUE(model().fluidGrid.Allocate({2, 2, 2}));
    model().fluidGrid(0, 0, 0).regionId = 6;
    model().fluidGrid(0, 0, 1).regionId = 3;

    // Makes the doomed object current, so that the delete has a selection and an open page to
    // clear.
    Click(Object(4));
    Menu(Object(4), {"Delete"});
    EXPECT_EQ(model().regionCount, 6);
    EXPECT_EQ(Children(Item({"Object"})), (Strings{"Enclosure", "Environment", "Item1", "Item2", "Item4", "Item5"}));
    EXPECT_EQ(RecordName(Region(model(), 4)->name), "Item4");
    EXPECT_EQ(Object(4)->text(0), "Item4");
    EXPECT_EQ(ControlItem(4, "Velocity")->text(0), "Velocity");
    EXPECT_EQ(mesh.facets[0].ownerRegion, 4);
    EXPECT_EQ(mesh.facets[1].ownerRegion, 5);
    EXPECT_EQ(mesh.facets[2].ownerRegion, 3);
    EXPECT_EQ(model().fluidGrid(0, 0, 0).regionId, 5);
    EXPECT_EQ(model().fluidGrid(0, 0, 1).regionId, 3);
    // After the delete no region is current, and the page's name field is hidden; the number 4
    // would now mean Item4.
    EXPECT_EQ(model().panel.currentRegion, -100);
    EXPECT_FALSE(Shown("regionName"));

    // The moved object's control edits the moved record.
    Click(ControlItem(4, "Velocity"));
    // The control was added under region 5. Its item must follow the new number, or edits would
    // reach the wrong record.
    EXPECT_EQ(model().panel.currentRegion, 4);
    // An object that owns surfaces stays.
    Menu(Object(4), {"Delete"});
    // Facet 0 was moved from region 5 to 4 by the earlier delete, and that ownership now protects
    // Item4.
    EXPECT_EQ(model().regionCount, 6);
}

TEST_F(SceneTree, ObjectWithAppliedTetrahedronFacesStays) {
    OpenBar();
    AddObjects(2);
    ASSERT_FALSE(model().mesh->tetrahedra.empty());
    // A single tetrahedron face that names region 2 is enough to keep the object.
    model().mesh->tetrahedra[0].faceRegions[1] = 2;
    Menu(Object(2), {"Delete"});
    EXPECT_EQ(model().regionCount, 4);
    EXPECT_NE(Object(2), nullptr);
    // With the face back at 0, the other object, which owns no face, is deleted and four regions
    // become three.
    model().mesh->tetrahedra[0].faceRegions[1] = 0;
    Menu(Object(3), {"Delete"});
    EXPECT_EQ(model().regionCount, 3);
}

// Two objects share a name and a third is called like the fixed Mesh item. A search by text would
// give region 2 for region 3, or open the mesh page for region 4.
TEST_F(SceneTree, SelectionUsesTheItemNotItsName) {
    OpenBody();
    AddObjects(3);
    AddControl(2, "Temperature");
    SetRecordName(Region(model(), 3)->name, "Item1");
    SetRecordName(Region(model(), 4)->name, "Mesh");
    // A value unlike the default 300, so the field shows which record was read.
    Region(model(), 2)->temperature = 321;
    panel().RebuildFromModel();
    EXPECT_EQ(Children(Item({"Object"})), (Strings{"Enclosure", "Environment", "Item1", "Item1", "Mesh"}));

    const int expected[] = {2, 3, 4};
    for (int r : expected) {
        Click(Object(r));
        EXPECT_EQ(model().panel.currentRegion, r);
    }
    // Moves the current region to the Enclosure first, so the 2 expected below can only come from
    // the control's own item.
    Click(Object(0));
    Click(ControlItem(2, "Temperature"));
    EXPECT_EQ(model().panel.currentRegion, 2);
    EXPECT_EQ(Text("temperature"), "321");
    EXPECT_EQ(SceneTreeKind(), 3);
}

}  // namespace
}  // namespace norvanta::test
