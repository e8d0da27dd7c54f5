#include "solver/geometry/cut_normals.h"

#include <gtest/gtest.h>

#include <vector>

#include "solver/two_fluid/two_fluid.h"
#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;

std::unique_ptr<Model> UnitGrid() { return MakeLatticeModel({12, 12, 12}, {1, 1, 1}, {0, 0, 0}); }

// Adds surface points of layer 0 to cell (i, j, k) with the given flag.
void AddPoints(Model& m, int i, int j, int k, const std::vector<Vec3>& points, bool flagged = true) {
    const size_t o = m.fluidGrid.view().Offset(i, j, k);
    CellHits* hits = m.fluidGrid.HitsForWrite(o, 0);
    ASSERT_TRUE(hits);
    FluidCell& c = m.fluidGrid(i, j, k);
    for (const Vec3& p : points) {
        ASSERT_LT(c.surfacePointCount[0], kSurfacePoints);
        c.surfacePointFlags[c.surfacePointCount[0]] = flagged;
        hits->surfacePoints[c.surfacePointCount[0]++] = p;
    }
}

// Points on the plane x = 5 + offset spread over the block of (5, 5, 5).
void AddWall(Model& m, double offset, bool flagged = true) {
    for (int j = 4; j <= 6; ++j)
        for (int k = 4; k <= 6; ++k)
            AddPoints(m, 5, j, k, {{5 + offset, j - 0.3, k + 0.2}, {5 + offset, j + 0.4, k - 0.1}}, flagged);
}

TEST(EstimateSurfaceNormal, FlatWallGivesItsNormalOrientedByTheLastHitNormal) {
    for (double sign : {1.0, -1.0}) {
        auto m = UnitGrid();
        AddWall(*m, 1.0);
        m->fluidGrid(5, 5, 5).hitNormal = {sign * 0.8, 0.6, 0};
        ASSERT_TRUE(EstimateSurfaceNormal(*m, 5, 5, 5, 0));
        const Vec3& n = m->fluidGrid(5, 5, 5).surfaceNormal[0];
        EXPECT_NEAR(n[0], sign, 1e-14);
        EXPECT_NEAR(n[1], 0, 1e-14);
        EXPECT_NEAR(n[2], 0, 1e-14);
    }
}

// The fit fails, leaving the normal as it was, when the block has no point,
// only unflagged points, points on one line, or points that overflow.
TEST(EstimateSurfaceNormal, FailsWithoutAPlaneToFit) {
    struct Case {
        const char* what;
        std::vector<Vec3> points;
        bool flagged;
    };
    const Case cases[] = {
        {"no points", {}, true},
        {"unflagged points only", {{6, 4, 4}, {6, 5, 6}, {6, 6, 5}}, false},
        {"two points", {{6, 4, 4}, {6, 5, 6}}, true},
        {"points on one line", {{6, 4, 4}, {6, 5, 5}, {6, 6, 6}, {6, 5.5, 5.5}}, true},
        {"points that overflow", {{1e200, 4, 4}, {6, 5, 6}, {6, 6, 5}}, true},
    };
    for (const Case& c : cases) {
        auto m = UnitGrid();
        AddPoints(*m, 5, 5, 5, c.points, c.flagged);
        m->fluidGrid(5, 5, 5).surfaceNormal[0] = {0, 0, 7};
        EXPECT_FALSE(EstimateSurfaceNormal(*m, 5, 5, 5, 0)) << c.what;
        EXPECT_EQ(m->fluidGrid(5, 5, 5).surfaceNormal[0], (Vec3{0, 0, 7})) << c.what;
    }
}

// A wall through the cell's centre, or as near it as rounding goes, has a
// normal like any other.
TEST(EstimateSurfaceNormal, WallThroughTheCentreGivesItsNormal) {
    for (double offset : {0.0, 1e-9, 0.3}) {
        auto m = UnitGrid();
        AddWall(*m, offset);
        m->fluidGrid(5, 5, 5).hitNormal = {-1, 0, 0};
        ASSERT_TRUE(EstimateSurfaceNormal(*m, 5, 5, 5, 0)) << offset;
        EXPECT_NEAR(m->fluidGrid(5, 5, 5).surfaceNormal[0][0], -1, 1e-14) << offset;
    }
}

TEST(EstimateSurfaceNormal, UnflaggedPointsAreIgnored) {
    auto m = UnitGrid();
    AddWall(*m, 1.0);
    AddPoints(*m, 4, 4, 4, {{3.1, 4.7, 5.9}, {4.4, 3.3, 3.8}}, false);
    m->fluidGrid(5, 5, 5).hitNormal = {1, 0, 0};
    ASSERT_TRUE(EstimateSurfaceNormal(*m, 5, 5, 5, 0));
    EXPECT_NEAR(m->fluidGrid(5, 5, 5).surfaceNormal[0][0], 1, 1e-14);
}

// A lone tetrahedron whose large face lies in the plane x + 2y + 2z = 30:
// cells near the middle of that face see only its surface points.
TEST(EstimateSurfaceNormal, VoxelisedPlaneGivesItsExactNormal) {
    auto m = MakeLatticeModel({24, 24, 24}, {1, 1, 1}, {0, 0, 0});
    const Vec3 o = {0.5, 0.5, 0.5}, a = {28, 0.5, 0.5}, b = {0.5, 14.25, 0.5}, c = {0.5, 0.5, 14.25};
    std::vector<MeshElement>& facets = MeshOf(*m).facets;
    facets = {Triangle(a, b, c), Triangle(o, b, a), Triangle(o, c, b), Triangle(o, a, c)};
    Voxelise(*m, 0, 0);
    const Vec3 expected = {1 / 3.0, 2 / 3.0, 2 / 3.0};
    int fitted = 0;
    for (int i = 5; i <= 12; ++i)
        for (int j = 4; j <= 7; ++j)
            for (int k = 4; k <= 7; ++k) {
                const double plane = i + 2 * j + 2 * k - 30;
                if (std::fabs(plane) > 2) continue;
                ASSERT_TRUE(EstimateSurfaceNormal(*m, i, j, k, 0)) << i << " " << j << " " << k;
                const Vec3& n = m->fluidGrid(i, j, k).surfaceNormal[0];
                for (int x = 0; x < 3; ++x) EXPECT_NEAR(n[x], expected[x], 1e-12);
                ++fitted;
            }
    EXPECT_GT(fitted, 20);
}

// Sphere normals deviate from the radial direction by O(h / r): the same
// bound relative to h / r holds on a coarse grid and on one twice as fine,
// for every normal written near the sphere.
TEST(UpdateCutCellNormals, SphereNormalsAreRadialToOrderSpacingOverRadius) {
    const Vec3 centre = {0.0013, -0.0007, 0.0009};
    const double radius = 0.012;
    double worst[2] = {0, 0};
    for (int level = 0; level < 2; ++level) {
        auto m = ImportFixture("sphere_in_box.stl", 20 << level);
        Voxelise(*m, 0, 0);
        SetupTwoFluids(*m, m->regionCount);
        AssignCellDensities(*m);
        AssignCellMaterials(*m);
        UpdateCutCellNormals(*m);
        const double h = LargestSpacing(*m);
        const GridView<FluidCell> cells = m->fluidGrid.view();
        int near = 0;
        for (size_t o = 0; o < cells.size(); ++o) {
            const FluidCell& c = cells.data[o];
            const Vec3 radial = Minus(c.centre, centre);
            const double r = VecLength(radial);
            if (std::fabs(r - radius) > 1.5 * h) continue;  // the enclosure's cells are elsewhere
            if (c.surfaceNormal[0] == Vec3{}) continue;
            ++near;
            const double cosine = Dot(c.surfaceNormal[0], radial) / r;
            ASSERT_NEAR(VecLength(c.surfaceNormal[0]), 1.0, 1e-12);
            worst[level] = std::max(worst[level], std::acos(std::min(1.0, cosine)) / (h / radius));
            EXPECT_EQ(c.surfaceNormal[1], c.surfaceNormal[0]);
            EXPECT_EQ(c.surfaceNormal[2], c.surfaceNormal[0]);
        }
        EXPECT_GT(near, 100);
    }
    EXPECT_LT(worst[0], 2);
    EXPECT_LT(worst[1], 2);
}

TEST(UpdateCutCellNormals, MixedCubesTakeTheFitOrTheLastHitNormalOthersStay) {
    auto m = UnitGrid();
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) {
        cells.data[o].materialRow = 2;
        cells.data[o].surfaceNormal[0] = {0, 0, 9};
        cells.data[o].hitNormal = {0, 1, 0};
    }
    // A cut cell in a corner of material 0: the eight cubes around it are
    // mixed. Another cut cell among cells of one material changes nothing.
    cells(5, 5, 5).cutCell[0] = 1;
    cells(5, 5, 5).materialRow = 0;
    cells(8, 8, 8).cutCell[0] = 1;
    AddWall(*m, 1.0);  // points for the corners whose block reaches them
    UpdateCutCellNormals(*m);
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) {
                const FluidCell& c = cells(i, j, k);
                const bool lowerCorner = i >= 4 && i <= 5 && j >= 4 && j <= 5 && k >= 4 && k <= 5;
                if (!lowerCorner) {
                    ASSERT_EQ(c.surfaceNormal[0], (Vec3{0, 0, 9})) << i << j << k;
                    continue;
                }
                // The wall x = 6 lies in every corner's block; its normal is
                // oriented along the last hit normal (0, 1, 0), at right
                // angles, so either sign is a valid fit.
                EXPECT_NEAR(std::fabs(c.surfaceNormal[0][0]), 1, 1e-12) << i << j << k;
                EXPECT_EQ(c.surfaceNormal[1], c.surfaceNormal[0]);
                EXPECT_EQ(c.surfaceNormal[2], c.surfaceNormal[0]);
            }

    auto bare = UnitGrid();
    const GridView<FluidCell> bareCells = bare->fluidGrid.view();
    bareCells(5, 5, 5).cutCell[0] = 1;
    bareCells(5, 5, 5).materialRow = 3;
    bareCells(4, 4, 4).hitNormal = {0.6, 0, 0.8};
    UpdateCutCellNormals(*bare);
    EXPECT_EQ(bareCells(4, 4, 4).surfaceNormal[0], (Vec3{0.6, 0, 0.8}));
    EXPECT_EQ(bareCells(4, 4, 4).surfaceNormal[2], (Vec3{0.6, 0, 0.8}));
}

// The interface normal is minus the density gradient: central between two
// whole-fluid neighbours, one-sided next to a partial one, zero between two.
TEST(EstimateSurfaceNormal, FluidLayersFollowTheInterfaceDensityGradient) {
    auto m = MakeLatticeModel({8, 8, 8}, {0.5, 1, 2}, {0, 0, 0});
    const GridView<FluidCell> cells = m->fluidGrid.view();
    ASSERT_TRUE(m->interfaceSurface.Created());
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k)
                m->interfaceSurface.FieldAt(i, j, k) = 4.0 * i * i + 3.0 * j - 2.0 * k;
    for (size_t o = 0; o < cells.size(); ++o) cells.data[o].fluidFraction = 1.0;

    struct Case {
        double lowerX, upperX, lowerZ;  // fractions of the neighbours
        Vec3 gradient;
    };
    // Along x: f = 4 i^2 over spacing 0.5: central (100 - 36) / 1, forward
    // (100 - 64) / 0.5, backward (64 - 36) / 0.5.
    const Case cases[] = {
        {1, 1, 1, {64, 3, -1}},
        {0.5, 1, 1, {72, 3, -1}},
        {1, 0, 1, {56, 3, -1}},
        {0, 0.5, 0, {0, 3, -2.0 / 2 * 1}},
    };
    for (const Case& c : cases) {
        cells(3, 4, 4).fluidFraction = c.lowerX;
        cells(5, 4, 4).fluidFraction = c.upperX;
        cells(4, 4, 3).fluidFraction = c.lowerZ;
        for (int layer : {1, 2}) {
            ASSERT_TRUE(EstimateSurfaceNormal(*m, 4, 4, 4, layer));
            const Vec3 expected = Scale(VecNormalize(c.gradient), -1);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(cells(4, 4, 4).surfaceNormal[layer][a], expected[a], 1e-12);
        }
    }
    m->interfaceSurface.Destroy();
    cells(4, 4, 4).surfaceNormal[1] = {0, 0, 7};
    EXPECT_FALSE(EstimateSurfaceNormal(*m, 4, 4, 4, 1));
    EXPECT_EQ(cells(4, 4, 4).surfaceNormal[1], (Vec3{0, 0, 7}));
}

}  // namespace
}  // namespace norvanta
