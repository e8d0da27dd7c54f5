/*
 * Checks that material rows can be added to and removed from a working table, and that committing
 * it renumbers whatever points at those rows. Each test starts an edit from a model, changes the
 * edit and commits it back. Rows 2 to 14 start out as fluids and rows 15 to 27 as solids, so a
 * change in the number of fluids shifts every solid. A region is followed by its material's name
 * as well as its row number, since the number may change while the material must not.
 */
#include "model/material_table_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/region_commands.h"

namespace norvanta {
namespace {

MaterialRecord Named(const char* name) {
    MaterialRecord m{};
    SetRecordName(m.name, name);
    return m;
}

// Returns a copy, so a name taken before a commit can still be compared after the rows have moved.
std::string RowName(const Model& m, int row) { return std::string(RecordName(m.materials[size_t(row)].name)); }

// Regions 2, 3 and 4 on the last fluid, the second fluid and the first solid.
std::unique_ptr<Model> ModelWithRegions() {
    auto m = std::make_unique<Model>();
    m->regionCount = 2;
    // The checks here are EXPECT because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(CreateRegionRecords(*m));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(AddObject(*m, i + 1, -1));
    Region(*m, 2)->materialRow = 14;
    Region(*m, 3)->materialRow = 3;
    Region(*m, 4)->materialRow = 15;
    // This is a row number too, and it shares row 14 with region 2, so a commit must shift both
    // alike.
    m->secondFluid = 14;
    return m;
}

TEST(MaterialTableEdit, AnAddedFluidGoesAfterTheLastAndTheRegionsFollowTheSolids) {
    const auto m = ModelWithRegions();
    const std::string lastFluid = RowName(*m, 14), firstSolid = RowName(*m, 15), lastSolid = RowName(*m, 27);
    MaterialTableEdit edit = StartMaterialEdit(*m);
    ASSERT_TRUE(AddFluid(edit, Named("Brine")));
    CommitMaterialEdit(*m, edit);
    EXPECT_EQ(m->fluidMaterialCount, 14);
    EXPECT_EQ(m->solidMaterialCount, 13);
    EXPECT_EQ(RowName(*m, 14), lastFluid);
    EXPECT_EQ(RowName(*m, 15), "Brine");
    EXPECT_EQ(m->materials[15].tag, 15);
    EXPECT_EQ(RowName(*m, 16), firstSolid);
    EXPECT_EQ(RowName(*m, 28), lastSolid);
    EXPECT_EQ(Region(*m, 2)->materialRow, 14);
    EXPECT_EQ(Region(*m, 4)->materialRow, 16);
    EXPECT_EQ(RowName(*m, Region(*m, 4)->materialRow), firstSolid);
    EXPECT_EQ(m->secondFluid, 14);
}

TEST(MaterialTableEdit, RemovingAFluidMovesLaterRowsUpAndTheirRegionsWithThem) {
    const auto m = ModelWithRegions();
    const std::string names[3] = {RowName(*m, 14), RowName(*m, 3), RowName(*m, 15)};
    MaterialTableEdit edit = StartMaterialEdit(*m);
    EXPECT_TRUE(FluidInUse(*m, edit, 1));   // row 3
    EXPECT_FALSE(FluidInUse(*m, edit, 5));  // row 7
    // Fluid index 5 is row 2 + 5 = 7. Rows 8 to 14 move up to 7 to 13 and the solids then start at
    // 14, so region 4 goes from row 15 to 14 while region 3 stays on row 3.
    RemoveFluid(edit, 5);
    CommitMaterialEdit(*m, edit);
    EXPECT_EQ(m->fluidMaterialCount, 12);
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(RowName(*m, Region(*m, r)->materialRow), names[r - 2]) << r;
    EXPECT_EQ(Region(*m, 2)->materialRow, 13);
    EXPECT_EQ(m->secondFluid, 13);
    for (int row = 2; row <= 13; ++row) EXPECT_EQ(m->materials[size_t(row)].tag, row);
    EXPECT_EQ(RowName(*m, 27), "");  // the freed row at the end
}

TEST(MaterialTableEdit, SolidsInUseAndTheFullTable) {
    const auto m = ModelWithRegions();
    m->materials[17].used = 1;
    MaterialTableEdit edit = StartMaterialEdit(*m);
    EXPECT_TRUE(SolidInUse(*m, edit, 0));   // region 4's row
    EXPECT_TRUE(SolidInUse(*m, edit, 2));   // taken by an object once
    EXPECT_FALSE(SolidInUse(*m, edit, 1));
    RemoveSolid(edit, 1);
    ASSERT_TRUE(AddSolid(edit, Named("Tungsten")));
    // Thirteen solids less one leaves indexes 0 to 11, so the new one lands at index 12.
    EXPECT_EQ(RecordName(edit.solid(12).name), "Tungsten");
    while (2 + edit.fluids + edit.solids < kMaxMaterials) ASSERT_TRUE(AddSolid(edit, Named("More")));
    const Status full = AddFluid(edit, Named("One too many"));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.reason(), "The material table is full.");
    // The refused add must not change the count: 100 rows less the 2 before the fluids and these
    // 13 leave 85 solids.
    EXPECT_EQ(edit.fluids, 13);
    CommitMaterialEdit(*m, edit);
    EXPECT_EQ(m->solidMaterialCount, 85);
    EXPECT_EQ(RowName(*m, 99), "More");
    EXPECT_EQ(Region(*m, 4)->materialRow, 15);
}

TEST(MaterialTableEdit, NothingMovedKeepsTagsAndRegions) {
    const auto m = ModelWithRegions();
    m->materials[5].tag = 77;  // as a file may hold it
    MaterialTableEdit edit = StartMaterialEdit(*m);
    edit.fluid(0).density = 999;
    CommitMaterialEdit(*m, edit);
    EXPECT_EQ(m->materials[2].density, 999);
    // A commit that moves no row must not renumber tags, even one that differs from its row.
    EXPECT_EQ(m->materials[5].tag, 77);
    EXPECT_EQ(Region(*m, 4)->materialRow, 15);
}

}  // namespace
}  // namespace norvanta
