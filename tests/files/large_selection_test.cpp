// Selection groups of bodies with more than 100,000 faces: their ordinals
// go beyond what a group can hold in members, and the project files keep them.
#include <gtest/gtest.h>

#include "tests/files/project_files_support.h"

namespace norvanta {
namespace {

using namespace project_test;

// One group seeded on the last face, and one on a face past 100,000.
void PickLargeOrdinals(Model& m, uint32_t faces) {
    SelectionGroups& s = *m.selectionGroups;
    s.groupCount = 2;
    s.groupMemberCount = {};
    s.groupMemberCount[0] = 2;
    s.groupMembers[0][0] = faces - 1;
    s.groupMembers[0][1] = 7;
    s.groupMembers[0][2] = 100000;
    s.groupMemberCount[1] = 0;
    s.groupMembers[1][0] = 100001;
}

void ExpectLargeOrdinals(const Model& m, uint32_t faces) {
    const SelectionGroups& s = *m.selectionGroups;
    ASSERT_EQ(s.groupCount, 2);
    EXPECT_EQ(s.groupMemberCount[0], 2);
    EXPECT_EQ(s.groupMembers[0][0], faces - 1);
    EXPECT_EQ(s.groupMembers[0][2], 100000u);
    EXPECT_EQ(s.groupMembers[1][0], 100001u);
}

TEST(LargeSelection, FluidProjectWithOrdinalsAbove100000SavesAndReopens) {
    TempDir dir;
    const std::string path = dir.File("large.dsf");
    FluidSetup setup;
    setup.facets = 100003;
    auto source = MakeFluidModel(setup);
    PickLargeOrdinals(*source, 100003);
    ASSERT_TRUE(Data().SaveDsf(*source, path));
    auto opened = std::make_unique<Model>();
    Status s = Data().OpenDsf(*opened, path);
    ASSERT_TRUE(s) << s.reason();
    ExpectLargeOrdinals(*opened, 100003);

    // Ordinals are checked against the facets the file holds.
    source->selectionGroups->groupMembers[1][0] = 100003;
    ASSERT_TRUE(Data().SaveDsf(*source, path));
    EXPECT_FALSE(Data().OpenDsf(*std::make_unique<Model>(), path));
}

TEST(LargeSelection, EngineeringProjectWithOrdinalsAbove100000SavesAndReopens) {
    TempDir dir;
    const std::string path = dir.File("large.fem");
    auto source = MakeFemModel();
    FemMesh& mesh = *source->mesh;
    while (mesh.tetrahedra.size() < 25001) mesh.tetrahedra.push_back(mesh.tetrahedra[mesh.tetrahedra.size() % 2]);
    mesh.tetraCount = int32_t(mesh.tetrahedra.size());
    PickLargeOrdinals(*source, 4 * 25001);
    ASSERT_TRUE(Data().SaveFem(*source, path));
    auto opened = std::make_unique<Model>();
    Status s = Data().OpenFem(*opened, path);
    ASSERT_TRUE(s) << s.reason();
    ExpectLargeOrdinals(*opened, 4 * 25001);

    source->selectionGroups->groupMembers[1][0] = 4 * 25001;
    ASSERT_TRUE(Data().SaveFem(*source, path));
    EXPECT_FALSE(Data().OpenFem(*std::make_unique<Model>(), path));
}

}  // namespace
}  // namespace norvanta
