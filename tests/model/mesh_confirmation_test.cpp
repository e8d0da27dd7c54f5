/*
 * Checks how mesh numbers are chosen from the geometry's extent, how they become a padded grid,
 * and what is kept when that grid is given up. A mesh number counts cells across the geometry
 * alone, while the cell count also covers the padding and is larger by seven on each axis. The
 * release test sets up regions, a control, groups, a mesh and a cell grid in that order, then
 * changes the run state, so that what survives can be told from what is reset.
 */
#include "model/mesh_confirmation.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/lattice.h"
#include "model/region_commands.h"

namespace norvanta {
namespace {

std::unique_ptr<Model> BoxModel(const Vec3& extent) {
    auto m = std::make_unique<Model>();
    m->geometryPresent = true;
    m->geometryExtent = extent;
    // The extent has to be set first, because the domain box that SetMesh pads is centred from it.
    CenterDomainBox(*m);
    return m;
}

TEST(ChooseMeshNumbers, AutomaticScalesTheShorterAxes) {
    struct Case {
        Vec3 extent;
        int automatic;
        std::array<int32_t, 3> expected;
    };
    const Case cases[] = {
        {{2, 1, 0.5}, 64, {64, 32, 16}},
        {{1, 1, 0.5}, 64, {64, 64, 32}},     // x wins the tie with y
        {{0.5, 1, 1}, 64, {32, 64, 64}},     // z wins the tie of y with z
        {{0.5, 2, 1}, 10, {2, 10, 5}},
        {{1, 1000, 1}, 64, {1, 64, 1}},      // a long thin body keeps a cell
        {{0.3, 0.3, 0.9}, 7, {2, 2, 7}},
    };
    for (const Case& c : cases) {
        const auto m = BoxModel(c.extent);
        std::array<int32_t, 3> numbers{};
        // The longest axis gets the automatic number and the others their share of it, without the
        // fraction but at least 1. For extents 0.5, 2, 1 and 10 cells, x gets 0.5 / 2 * 10 = 2.5,
        // so 2, and z gets 5.
        ASSERT_TRUE(ChooseMeshNumbers(*m, {true, c.automatic, {}}, numbers));
        EXPECT_EQ(numbers, c.expected) << c.extent[0] << " " << c.extent[1] << " " << c.extent[2];
    }
}

TEST(ChooseMeshNumbers, ExplicitNumbersAreTakenAndAFlatGeometryIsRefused) {
    auto m = BoxModel({2, 1, 0.5});
    std::array<int32_t, 3> numbers{};
    ASSERT_TRUE(ChooseMeshNumbers(*m, {false, 64, {10, 20, 30}}, numbers));
    EXPECT_EQ(numbers, (std::array<int32_t, 3>{10, 20, 30}));

    m = BoxModel({2, 0, 0.5});
    // Clears the numbers of the accepted call, so the last check shows that a refusal writes
    // nothing.
    numbers = {};
    const Status refused = ChooseMeshNumbers(*m, {true, 64, {}}, numbers);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.reason(), "The geometry has no extent along y; a grid cannot be made.");
    EXPECT_EQ(numbers, (std::array<int32_t, 3>{}));
}

TEST(SetMesh, GrowsTheBoxByThreeAndAHalfCells) {
    const auto m = BoxModel({2, 1, 0.5});
    SetMesh(*m, {64, 32, 16});
    EXPECT_TRUE(m->meshSet);
    EXPECT_EQ(m->cellCount, (std::array<int32_t, 3>{71, 39, 23}));
    const double d[3] = {2.0 / 64, 1.0 / 32, 0.5 / 16};
    for (size_t a = 0; a < 3; ++a) {
        EXPECT_DOUBLE_EQ(m->gridMin[a], m->domainMin[a] - 3.5 * d[a]);
        EXPECT_DOUBLE_EQ(m->gridMax[a], m->domainMax[a] + 3.5 * d[a]);
        // The box spans mesh number + 7 geometry cells over N - 1 spacings.
        const double n = m->meshNumber[a];
        // Along x, d is 2 / 64 = 0.03125 and the box is 71 * d = 2.21875 wide. Its 71 points have
        // 70 spacings between them, so a cell is about 0.0317, slightly more than d.
        EXPECT_NEAR(m->cellSize[a], d[a] * (n + 7) / (n + 6), 1e-15);
        EXPECT_DOUBLE_EQ(m->cellSize12[a], 12 * m->cellSize[a]);
        // Half the extent equals the upper bound because the box is centred on the origin.
        EXPECT_DOUBLE_EQ(m->halfExtent[a], m->gridMax[a]);
        EXPECT_EQ(m->sectionBounds[a].last, m->cellCount[a] - 1);
    }
}

TEST(ReleaseGridForNewMesh, KeepsRegionsControlsAndGroupsAndRestartsTheRun) {
    auto m = BoxModel({1, 1, 1});
    m->regionCount = 2;
    ASSERT_TRUE(CreateRegionRecords(*m));
    ASSERT_TRUE(AddObject(*m, 1, -1));
    ASSERT_EQ(AddControl(*m, 2, ControlKind::Temperature), ControlAdd::Added);
    ASSERT_TRUE(m->hasTemperature);
    m->selectionGroups->groupCount = 2;
    m->selectionGroups->groupMembers[1][0] = 7;
    SetMesh(*m, {7, 7, 7});
    ASSERT_TRUE(AllocateCellGrid(*m));
    m->timeIncrement = 1e-3;
    m->boundarySet = true;
    m->time = 0.5;
    m->stepCount = 12;
    // Differs from the default of 30, so the reset is visible.
    m->iterationNumber = 99;

    ReleaseGridForNewMesh(*m);
    EXPECT_FALSE(m->meshSet);
    EXPECT_FALSE(m->gridAllocated);
    EXPECT_FALSE(m->fluidGrid.allocated());
    EXPECT_FALSE(m->boundarySet);
    EXPECT_EQ(m->time, 0);
    EXPECT_EQ(m->stepCount, 0);
    EXPECT_EQ(m->iterationNumber, 30);  // the run settings return to their defaults
    EXPECT_TRUE(m->geometryPresent);
    EXPECT_TRUE(m->panel.regionsCreated);
    EXPECT_TRUE(m->hasTemperature);
    // Two regions and one added object make three; the test stops here if region 2 could be gone.
    ASSERT_EQ(m->regionCount, 3);
    EXPECT_TRUE(Region(*m, 2)->temperatureControl);
    EXPECT_EQ(m->selectionGroups->groupCount, 2);
    EXPECT_EQ(m->selectionGroups->groupMembers[1][0], 7u);
}

}  // namespace
}  // namespace norvanta
