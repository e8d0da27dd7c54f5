// "Property Of Fluid" and "Property Of Material" from the tree's "Option"
// items: rows shown, edited, added and deleted, and the regions that follow
// their materials when rows move.
#include <QListWidget>

#include "app/property_dialogs.h"
#include "tests/app/dialog_fixture.h"

namespace norvanta::test {
namespace {

// Opens each dialog from the tree, works its lists and fields with clicks and typing, and compares
// the model before and after. The fluid and solid lists are two windows onto one material table:
// fluids start at row 2 and solids follow directly, so with 13 fluids the solids start at row 15.
// Adding or deleting a row therefore shifts the rows behind it, and the regions and the second
// fluid, which refer to materials by row number, have to be shifted too. Stored() gives a snapshot
// for the cases where nothing may change: a cancelled dialog or refused input.
class PropertyDialogs : public DialogTest {
protected:
    QTreeWidgetItem* FluidItem() { return Item({"Option", "Property Of Fluid"}); }
    // The item says "Solid", but the dialog it opens is titled "Property Of Material".
    QTreeWidgetItem* SolidItem() { return Item({"Option", "Property Of Solid"}); }
    static QListWidget& List(QDialog& dialog, const char* name) { return Find<QListWidget>(dialog, name); }
    // The row is scrolled into view first: the rectangle of a row outside the viewport would put
    // the click where the list cannot receive it.
    static void ClickRow(QListWidget& list, int row) {
        list.scrollToItem(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
    }
    std::string RowName(int row) { return std::string(RecordName(model().materials[size_t(row)].name)); }
    // Goes through the region's row number to the name, so a test can tell that a region kept its
    // material although the number changed.
    std::string RegionMaterial(int r) { return RowName(Region(model(), r)->materialRow); }
    QListWidget& PanelList(const char* name) { return *qobject_cast<QListWidget*>(panel().control(name)); }
    // The table, the counts and the regions' rows, to see that nothing changed.
    auto Stored() {
        // Each record is encoded to bytes, so one comparison covers whatever the image holds
        // without listing fields. Missing regions count as row -1, which makes a region created or
        // lost in between show up as well.
        std::vector<uint8_t> bytes;
        for (const MaterialRecord& m : model().materials) {
            std::vector<uint8_t> image(MaterialRecord::kImageSize);
            EncodeMaterialRecord(m, std::span<uint8_t, MaterialRecord::kImageSize>(image.data(), image.size()));
            bytes.insert(bytes.end(), image.begin(), image.end());
        }
        std::vector<int> rows;
        for (int r = 0; r < model().regionCount; ++r)
            rows.push_back(Region(model(), r) ? Region(model(), r)->materialRow : -1);
        return std::make_tuple(bytes, model().fluidMaterialCount, model().solidMaterialCount, rows,
                               model().artificialFriction, model().surfaceTension, model().surfaceTensionOn);
    }
    // Fills in a complete, acceptable new fluid, so a test can add it as it is or spoil one field
    // and know which one caused the refusal. Friction and surface tension are left alone.
    void TypeFluid(QDialog& dialog, const char* name) {
        Type(dialog, "newName", QString::fromLatin1(name));
        for (const char* field : {"density", "viscosity", "cp", "diffusivity", "expansion"}) Type(dialog, field, "2");
        Type(dialog, "molarMass", "58.4");
        Type(dialog, "ratio", "1.2");
    }
};

TEST_F(PropertyDialogs, FluidRowsAreShownEditedAndCancelled) {
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    // Both values are set before the dialog opens, to show that it reads them from the model and
    // not from a material row.
    model().artificialFriction = 2.5;
    model().heatCapacityRatio = 1.4;
    WithDialog<PropertyLiquid>(FluidItem(), [this](PropertyLiquid& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Property Of Fluid");
        QListWidget& list = List(dialog, "fluidList");
        ASSERT_EQ(list.count(), 13);
        EXPECT_EQ(list.item(1)->text(), "Water (H2O,liquid)");
        EXPECT_EQ(Find<QLineEdit>(dialog, "friction").text(), "2.5");
        EXPECT_EQ(Find<QLineEdit>(dialog, "ratio").text(), "1.4");
        ClickRow(list, 1);
        EXPECT_EQ(Find<QLineEdit>(dialog, "density").text(), "1000");
        EXPECT_EQ(Find<QLineEdit>(dialog, "viscosity").text(), "1e-06");
        Type(dialog, "density", "998.2");
        Type(dialog, "ratio", "1.01");
        Type(dialog, "friction", "3");
        ClickButton(dialog, "surfaceTensionOn");
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(model().materials[3].density, 998.2);
    // The row takes the edited ratio, the model its cp / cv.
    EXPECT_EQ(model().materials[3].heatCapacityRatio, 1.01);
    EXPECT_EQ(model().heatCapacityRatio, model().cp / model().cv);
    EXPECT_EQ(model().artificialFriction, 3);
    EXPECT_EQ(model().surfaceTensionOn, 1);
    // Air, the row above the edited one, keeps its density: the edit went to list row 1, table row
    // 3, alone.
    EXPECT_EQ(model().materials[2].density, 1.2);

    const auto before = Stored();
    // An added row, a deleted row and a new friction are all pending in one dialog, so cancel has
    // to drop each kind of change.
    WithDialog<PropertyLiquid>(FluidItem(), [this](PropertyLiquid& dialog) {
        ClickRow(List(dialog, "fluidList"), 0);
        TypeFluid(dialog, "Brine");
        ClickButton(dialog, "add");
        ClickRow(List(dialog, "fluidList"), 4);
        ClickButton(dialog, "remove");
        Type(dialog, "friction", "9");
        ClickButton(dialog, "cancel");
    });
    EXPECT_EQ(Stored(), before);
}

// The new fluid goes behind the 13 others, to list row 13 and table row 15. That was Structural
// Steel's place, so the solids move to 16 and onward, and region 2 must go from 15 to 16 to stay
// on steel.
TEST_F(PropertyDialogs, AnAddedFluidSurvivesOkAndTheSolidsAndTheirRegionsMoveDown) {
    Open(kImportMsh, ExamplePath("bar.msh"));
    AddObjects(1);
    ASSERT_EQ(RegionMaterial(2), "Structural Steel (default)");
    WithDialog<PropertyLiquid>(FluidItem(), [this](PropertyLiquid& dialog) {
        TypeFluid(dialog, "Brine");
        ClickButton(dialog, "add");
        QListWidget& list = List(dialog, "fluidList");
        ASSERT_EQ(list.count(), 14);
        EXPECT_EQ(list.item(13)->text(), "Brine");
        EXPECT_EQ(list.currentRow(), 13);
        EXPECT_TRUE(list.item(13)->isSelected());
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(model().fluidMaterialCount, 14);
    EXPECT_EQ(RowName(15), "Brine");
    // An added fluid's tag equals its table row; an added solid gets 0.
    EXPECT_EQ(model().materials[15].tag, 15);
    EXPECT_EQ(model().materials[15].molarMass, 58.4);
    EXPECT_EQ(model().materials[15].heatCapacityRatio, 1.2);
    EXPECT_EQ(RowName(16), "Structural Steel (default)");
    EXPECT_EQ(RegionMaterial(2), "Structural Steel (default)");
    EXPECT_EQ(Region(model(), 2)->materialRow, 16);
    EXPECT_EQ(PanelList("fluidList").count(), 14);
    EXPECT_EQ(PanelList("fluidList").item(13)->text(), "Brine");
    EXPECT_EQ(PanelList("solidList").item(0)->text(), "Structural Steel (default)");
}

// Deleting list row 4 removes table row 6. Rows behind it move up by one, so region 2 and the
// second fluid go from 9 to 8 and steel from 15 to 14, while region 3 on row 3 stays. The names
// saved beforehand show that every region kept its material.
TEST_F(PropertyDialogs, AUsedFluidStaysAndAnUnusedOneGoesWithTheRegionsOnTheirMaterials) {
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    AddObjects(2);
    Region(model(), 2)->materialRow = 9;   // Acetone... after the deleted row
    Region(model(), 3)->materialRow = 3;   // Water, before it
    model().secondFluid = 9;
    const std::string names[4] = {RegionMaterial(0), RegionMaterial(1), RegionMaterial(2), RegionMaterial(3)};
    WithDialog<PropertyLiquid>(FluidItem(), [this](PropertyLiquid& dialog) {
        QListWidget& list = List(dialog, "fluidList");
        ClickRow(list, 0);  // the Environment's Air
        ClickButton(dialog, "remove");
        EXPECT_EQ(list.count(), 13);
        ClickRow(list, 4);  // Argon, used by none
        ClickButton(dialog, "remove");
        EXPECT_EQ(list.count(), 12);
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(model().fluidMaterialCount, 12);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(RegionMaterial(r), names[r]) << r;
    EXPECT_EQ(Region(model(), 2)->materialRow, 8);
    EXPECT_EQ(model().secondFluid, 8);
    EXPECT_EQ(RowName(model().primaryFluid), "Air (gas,default)");
    EXPECT_EQ(RowName(14), "Structural Steel (default)");
}

TEST_F(PropertyDialogs, FluidNumbersAndAFullTableAreRefused) {
    Open(kImportStl, ExamplePath("body_in_box.stl"));
    // Adding is stricter than editing. A density of -1 is refused by the range from 0 to 1000000,
    // whose lower end is allowed; with "add", 0 itself is refused. The other cases cover values
    // above the range, text and an empty field.
    const BadInput cases[] = {
        {"density", "-1", "Please enter a number between 0 and 1000000."},
        {"viscosity", "2e6", "Please enter a number between 0 and 1000000."},
        {"friction", "10001", "Please enter a number between 0 and 10000."},
        {"cp", "abc", "Please enter a number."},
        {"surfaceTension", "", "Please enter a number."},
        {"density", "0", "Please enter a number greater than 0.", "add"},
        {"expansion", "-0.001", "Please enter a number greater than 0.", "add"},
        {"molarMass", "x", "Please enter a number.", "add"},
    };
    Click(Item({"Object", "Environment"}));  // first use creates the regions
    // Taken once the regions exist; otherwise their creation would look like a change made by the
    // first refused dialog.
    const auto before = Stored();
    for (const BadInput& c : cases) {
        WithDialog<PropertyLiquid>(FluidItem(), [this, &c](PropertyLiquid& dialog) {
            // A selected row and a full set of good values leave the field from `c` as the one
            // reason to refuse.
            ClickRow(List(dialog, "fluidList"), 2);
            TypeFluid(dialog, "Brine");
            ExpectRefused(dialog, c);
            EXPECT_EQ(List(dialog, "fluidList").count(), 13);
        });
        EXPECT_EQ(Stored(), before) << c.field << " " << c.text;
    }

    // That makes 100 rows, so the next one has no room. The refused add must not stop ok from
    // closing the dialog with 13 fluids.
    model().solidMaterialCount = 85;  // 2 + 13 + 85 rows
    WithDialog<PropertyLiquid>(FluidItem(), [this](PropertyLiquid& dialog) {
        TypeFluid(dialog, "Brine");
        EXPECT_EQ(MessageDuring([&] { ClickButton(dialog, "add"); }), "The material table is full.");
        EXPECT_EQ(List(dialog, "fluidList").count(), 13);
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(model().fluidMaterialCount, 13);
}

TEST_F(PropertyDialogs, SolidRowsAreEditedAddedAndDeleted) {
    Open(kImportMsh, ExamplePath("bar.msh"));
    AddObjects(1);  // on Structural Steel
    model().materials[17].used = 1;  // Copper, once taken by an object
    WithDialog<PropertySolid>(SolidItem(), [this](PropertySolid& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Property Of Material");
        QListWidget& list = List(dialog, "solidList");
        ASSERT_EQ(list.count(), 13);
        // No row is selected when the dialog opens, so the material fields start out empty.
        for (const char* field : {"density", "cp", "youngModulus", "poissonRatio"})
            EXPECT_EQ(Find<QLineEdit>(dialog, field).text(), "") << field;
        ClickRow(list, 3);  // Aluminium
        EXPECT_EQ(Find<QLineEdit>(dialog, "youngModulus").text(), "72000000000");
        Type(dialog, "density", "2710");
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(model().materials[18].density, 2710);
    EXPECT_EQ(RowName(18), "Aluminium");

    WithDialog<PropertySolid>(SolidItem(), [this](PropertySolid& dialog) {
        QListWidget& list = List(dialog, "solidList");
        // Two separate reasons keep a row: a region refers to it now, or its `used` mark is set
        // although no region here does. Both refusals leave the list as it was, so the numbers
        // stay valid.
        for (int used : {0, 2}) {  // a region's row, a used row
            ClickRow(list, used);
            ClickButton(dialog, "remove");
            EXPECT_EQ(list.count(), 13) << used;
        }
        ClickRow(list, 1);  // Stainless Steel
        ClickButton(dialog, "remove");
        EXPECT_EQ(list.count(), 12);
        Type(dialog, "newName", "Tungsten");
        for (const char* field : {"density", "cp", "diffusivity", "conductivity", "youngModulus"})
            Type(dialog, field, "4");
        Type(dialog, "poissonRatio", "0.28");
        ClickButton(dialog, "add");
        EXPECT_EQ(list.count(), 13);
        EXPECT_TRUE(list.item(12)->isSelected());
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(model().solidMaterialCount, 13);
    EXPECT_EQ(RowName(16), "Copper");
    // Copper moved from row 17 to 16 when Stainless Steel went. Tungsten was added last, at list
    // row 12: 2 + 13 + 12 = 27. One deletion and one addition bring the count back to 13, so the
    // names are what proves the change.
    EXPECT_EQ(RowName(27), "Tungsten");
    EXPECT_EQ(model().materials[27].isSolid, 1);
    EXPECT_EQ(model().materials[27].tag, 0);
    EXPECT_EQ(model().materials[27].poissonRatio, 0.28);
    EXPECT_EQ(RegionMaterial(2), "Structural Steel (default)");
    EXPECT_EQ(PanelList("solidList").item(1)->text(), "Copper");
    EXPECT_EQ(PanelList("solidList").item(12)->text(), "Tungsten");
}

TEST_F(PropertyDialogs, SolidNumbersAreRefused) {
    Open(kImportMsh, ExamplePath("bar.msh"));
    // Both limits of Poisson's ratio are themselves refused, so the cases use exactly 0.5 and -1.
    // Young's modulus may be 0, density may not. "1e" lacks the digits of its exponent and is no
    // number.
    const BadInput cases[] = {
        {"poissonRatio", "0.5", "Please enter a number greater than -1 and less than 0.5."},
        {"poissonRatio", "-1", "Please enter a number greater than -1 and less than 0.5.", "add"},
        {"youngModulus", "-1", "Please enter a number of at least 0."},
        {"density", "0", "Please enter a number greater than 0."},
        {"diffusivity", "-2", "Please enter a number greater than 0.", "add"},
        {"conductivity", "1e", "Please enter a number."},
    };
    Click(Item({"Object", "Environment"}));  // first use creates the regions
    const auto before = Stored();
    for (const BadInput& c : cases) {
        WithDialog<PropertySolid>(SolidItem(), [&c, this](PropertySolid& dialog) {
            // The selected row fills the fields with its own good values, so only the one that `c`
            // overwrites is wrong.
            ClickRow(List(dialog, "solidList"), 0);
            Type(dialog, "newName", "Tungsten");
            ExpectRefused(dialog, c);
        });
        EXPECT_EQ(Stored(), before) << c.field << " " << c.text;
    }
}

}  // namespace
}  // namespace norvanta::test
