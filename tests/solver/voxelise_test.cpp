// The voxeliser's rules on small unit grids (centres at integer
// coordinates) with surfaces placed by hand.
#include "solver/geometry/voxelise.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "solver/geometry/cut_slots.h"
#include "solver/geometry/ray_cast.h"
#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;

std::unique_ptr<Model> UnitGrid(CellCounts counts = {12, 12, 12}) {
    return MakeLatticeModel(counts, {1, 1, 1}, {0, 0, 0});
}

void Cast(Model& m, const std::vector<MeshElement>& facets, int layer) {
    for (const MeshElement& f : facets) ASSERT_TRUE(VoxelizeTriangle(m, f, layer));
}

FluidCell& At(Model& m, int i, int j, int k) { return m.fluidGrid(i, j, k); }

const CellHits* HitsAt(Model& m, int i, int j, int k, int layer) {
    return m.fluidGrid.Hits(m.fluidGrid.view().Offset(i, j, k), layer);
}

// The coordinate that the caster's shift of 1e-9 turns into exactly c.
double PreShift(double c) {
    double v = c - 1e-9;
    while (v + 1e-9 < c) v = std::nextafter(v, INFINITY);
    while (v + 1e-9 > c) v = std::nextafter(v, -INFINITY);
    EXPECT_EQ(v + 1e-9, c);
    return v;
}

// A square across the x rays of rows 3..8 in the plane x = p (as cast),
// its normal along +x or -x.
void AppendXSquare(std::vector<MeshElement>& facets, double p, bool normalPlusX) {
    const double x = PreShift(p);
    const Vec3 a = {x, 2.5, 2.5}, b = {x, 8.5, 2.5}, c = {x, 8.5, 8.5}, d = {x, 2.5, 8.5};
    if (normalPlusX) {
        facets.push_back(Triangle(a, b, c));
        facets.push_back(Triangle(a, c, d));
    } else {
        facets.push_back(Triangle(a, c, b));
        facets.push_back(Triangle(a, d, c));
    }
}

std::vector<int> RegionsAlong(Model& m, int axis, int a, int b) {
    std::vector<int> regions;
    const int n = m.fluidGrid.counts()[size_t(axis)];
    for (int t = 0; t < n; ++t) {
        int index[3];
        index[axis] = t;
        index[RowAxisU(axis)] = a;
        index[RowAxisV(axis)] = b;
        regions.push_back(At(m, index[0], index[1], index[2]).regionId);
    }
    return regions;
}

TEST(VoxelizeTriangle, RecordsHitPointNormalWallDistanceAndCounts) {
    auto m = UnitGrid();
    // Plane x + 2y + 2z = 16.6, normal (1, 2, 2) / 3; the shift of every
    // coordinate by 1e-9 raises the right-hand side by 5e-9.
    const MeshElement t = Triangle({16.6, 0, 0}, {0, 8.3, 0}, {0, 0, 8.3});
    ASSERT_TRUE(VoxelizeTriangle(*m, t, 2));
    // The rays along x through (y, z) = (2, 3), along y through (x, z) =
    // (6, 3) and along z through (x, y) = (6, 2) all meet it in the segments
    // of cell (6, 2, 3).
    const FluidCell& c = At(*m, 6, 2, 3);
    const CellHits* hits = HitsAt(*m, 6, 2, 3, 2);
    ASSERT_TRUE(hits);
    const Vec3 expected[3] = {{6.6 + 5e-9, 2, 3}, {6, 2.3 + 2.5e-9, 3}, {6, 2, 3.3 + 2.5e-9}};
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_EQ(c.hitCount[2][axis], 1) << axis;
        EXPECT_EQ(hits->hitTotal[axis], 1);
        EXPECT_EQ(hits->positiveHits[axis], 1);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(hits->rayHits[axis][0][a], expected[axis][a], 1e-12);
            EXPECT_NEAR(hits->hitNormals[axis][0][a], (a ? 2.0 : 1.0) / 3, 1e-15);
        }
        EXPECT_EQ(c.hitCount[0][axis], 0);  // other layers untouched
    }
    EXPECT_NEAR(c.wallDistance, (16.6 + 5e-9 - 16) / 3, 1e-12);
    EXPECT_NEAR(c.hitNormal[1], 2.0 / 3, 1e-15);
}

TEST(VoxelizeTriangle, RayThroughASharedEdgeRecordsOneHitAndEdgeOnRecordsNone) {
    auto m = UnitGrid();
    std::vector<MeshElement> square;
    // Split along its diagonal from (y, z) = (3, 3) to (7, 7), which the
    // shifted rows (4, 4), (5, 5) and (6, 6) run through.
    const double lo = PreShift(3), hi = PreShift(7), x = 5.5;
    square.push_back(Triangle({x, lo, lo}, {x, hi, lo}, {x, hi, hi}));
    square.push_back(Triangle({x, lo, lo}, {x, hi, hi}, {x, lo, hi}));
    Cast(*m, square, 0);
    for (int r = 4; r <= 6; ++r) EXPECT_EQ(At(*m, 5, r, r).hitCount[0][0], 1) << r;
    // The square lies in a plane holding the y and z directions.
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) {
        EXPECT_EQ(cells.data[o].hitCount[0][1], 0);
        EXPECT_EQ(cells.data[o].hitCount[0][2], 0);
    }
}

TEST(VoxelizeTriangle, RefusesLayersOutsideTheThreeAndModelsWithoutGrid) {
    auto m = UnitGrid();
    const MeshElement t = Triangle({1, 1, 1}, {5, 1, 1}, {1, 5, 5});
    EXPECT_FALSE(VoxelizeTriangle(*m, t, 3));
    EXPECT_FALSE(VoxelizeTriangle(*m, t, -1));
    auto empty = std::make_unique<Model>();
    EXPECT_FALSE(VoxelizeTriangle(*empty, t, 0));
    EXPECT_FALSE(ClassifyCutCells(*empty, 0, 0));
}

// A line into the fluid through the enclosure wall (leaving),
// through an obstacle (entering, leaving), out through the far wall
// (entering). The last cell of the line is never written.
TEST(ClassifyCutCells, EnclosureFillAlongLinesThroughWallsAndObstacle) {
    auto m = UnitGrid();
    std::vector<MeshElement> facets;
    AppendBox(facets, {1.5, 1.5, 1.5}, {9.5, 9.5, 9.5}, true);
    AppendBox(facets, {4.5, 4.5, 4.5}, {6.5, 6.5, 6.5}, false);
    Cast(*m, facets, 0);
    ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
    EXPECT_TRUE(Crossed(At(*m, 1, 5, 5), 0, Crossing::Leaving, 0));
    EXPECT_TRUE(Crossed(At(*m, 4, 5, 5), 0, Crossing::Entering, 0));
    EXPECT_TRUE(Crossed(At(*m, 6, 5, 5), 0, Crossing::Leaving, 0));
    EXPECT_TRUE(Crossed(At(*m, 9, 5, 5), 0, Crossing::Entering, 0));
    const std::vector<int> throughObstacle = {0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1};
    const std::vector<int> besideObstacle = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(RegionsAlong(*m, axis, 5, 5), throughObstacle) << axis;
        EXPECT_EQ(RegionsAlong(*m, axis, 3, 5), besideObstacle) << axis;
        EXPECT_EQ(RegionsAlong(*m, axis, 0, 5), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}))
            << axis;
    }
}

TEST(ClassifyCutCells, LoneObstacleLeavesZeroBeforeAndOneAfterAlongZ) {
    auto m = UnitGrid();
    std::vector<MeshElement> facets;
    AppendBox(facets, {4.5, 4.5, 4.5}, {6.5, 6.5, 6.5}, false);
    Cast(*m, facets, 0);
    ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
    EXPECT_EQ(RegionsAlong(*m, 2, 5, 5), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(RegionsAlong(*m, 2, 3, 5), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(ClassifyCutCells, ThinPlateBetweenTwoCentresIsNoCrossing) {
    auto m = UnitGrid();
    std::vector<MeshElement> facets;
    AppendBox(facets, {4.2, 2.5, 2.5}, {4.6, 8.5, 8.5}, false);
    Cast(*m, facets, 0);
    ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
    EXPECT_EQ(At(*m, 4, 5, 5).hitCount[0][0], 2);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o)
        for (int slot = 0; slot < 6; ++slot) ASSERT_EQ(cells.data[o].faceCrossed[0][slot], 0);
}

// Cut and complement distances of a crossing at x = p (as cast) between
// centres 4 and 5, or on centre 5 itself.
TEST(ClassifyCutCells, CutAndComplementDistancesKeepATenthOfTheSpacing) {
    struct Case {
        double p;
        bool leaving;
        int cell;  // where the crossing is stored
        double cut, complement;
    };
    const Case cases[] = {
        {4.05, false, 4, 0.1, 0.9},                               // within a tenth of the fluid-side centre
        {4.1, false, 4, 0.1, 0.9},                                // a tenth, as rounding leaves it
        {4.5, false, 4, 0.5, 0.5},  {4.98, false, 4, 0.98, 0.1},  // the complement floored, not 0.02
        {5.0, false, 5, 0.1, 0.9},                                // on a centre
        {4.02, true, 4, 0.98, 0.1}, {4.5, true, 4, 0.5, 0.5},
        {4.95, true, 4, 0.1, 0.9},  {5.0, true, 5, 1.0, 0.1},  // on a centre: the complement would be 0
    };
    for (const Case& c : cases) {
        auto m = UnitGrid();
        std::vector<MeshElement> facets;
        AppendXSquare(facets, c.p, c.leaving);
        Cast(*m, facets, 0);
        ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
        const FluidCell& a = At(*m, c.cell, 5, 5);
        const FluidCell& b = At(*m, c.cell + 1, 5, 5);
        const int slot = CrossingSlot(0, c.leaving ? Crossing::Leaving : Crossing::Entering);
        const int other = CrossingSlot(0, c.leaving ? Crossing::Entering : Crossing::Leaving);
        SCOPED_TRACE(testing::Message() << "p = " << c.p << (c.leaving ? " leaving" : " entering"));
        EXPECT_EQ(a.faceCrossed[0][slot], 1);
        EXPECT_EQ(a.faceCrossed[0][other], 0);
        EXPECT_NEAR(a.cutDistance[0][slot], c.cut, 1e-12);
        EXPECT_NEAR(a.complementDistance[slot], c.complement, 1e-12);
        EXPECT_EQ(a.cutDistance[0][other], 1.0);
        EXPECT_EQ(a.complementDistance[other], 1.0);
        // The body-side cell of the segment is the cut cell.
        EXPECT_EQ(a.cutCell[0], c.leaving ? 1 : 0);
        EXPECT_EQ(b.cutCell[0], c.leaving ? 0 : 1);
        if (c.leaving) {
            EXPECT_NEAR(b.wallDistance, c.cell + 1 - c.p, 1e-12);
        } else {
            EXPECT_EQ(b.hitNormal, a.hitNormal);
        }
    }
}

// Seven facets crossing the x ray of row (5, 5) between centres 4 and 5:
// the first five are kept, the crossing follows all seven.
TEST(ClassifyCutCells, HitsPastTheFifthDecideTheCrossingButAreNotKept) {
    struct Case {
        const char* sides;  // normal along +x (+) or -x (-), in casting order
        int flag;           // 0 none, -1 entering, +1 leaving
    };
    const Case cases[] = {
        {"+++----", -1},  // the kept five would say leaving
        {"---++++", 1},
        {"+++---", 0},  // even: no net crossing
        {"++++--", 0},
    };
    for (const Case& c : cases) {
        auto m = UnitGrid();
        std::vector<MeshElement> facets;
        const int count = int(std::strlen(c.sides));
        for (int n = 0; n < count; ++n) {
            const double x = 4.1 + 0.1 * n;
            const Vec3 a = {x, 4.8, 4.8}, b = {x, 5.3, 4.8}, d = {x, 4.8, 5.3};
            facets.push_back(c.sides[n] == '+' ? Triangle(a, b, d) : Triangle(a, d, b));
        }
        Cast(*m, facets, 0);
        ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
        const FluidCell& cell = At(*m, 4, 5, 5);
        const CellHits* hits = HitsAt(*m, 4, 5, 5, 0);
        SCOPED_TRACE(c.sides);
        ASSERT_TRUE(hits);
        EXPECT_EQ(cell.hitCount[0][0], std::min(count, 5));
        EXPECT_EQ(hits->hitTotal[0], count);
        EXPECT_NEAR(hits->rayHits[0][4][0], 4.5 + 1e-9, 1e-12);
        EXPECT_EQ(Crossed(cell, 0, Crossing::Entering, 0), c.flag == -1);
        EXPECT_EQ(Crossed(cell, 0, Crossing::Leaving, 0), c.flag == 1);
    }
}

TEST(ClassifyCutCells, SurfacePointsAreTheFirstHitsOfTheCrossedDualCubeEdges) {
    auto m = UnitGrid();
    std::vector<MeshElement> facets;
    AppendXSquare(facets, 5.3, true);
    Cast(*m, facets, 0);
    ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
    // Dual cube at (5, 5, 5): its four x edges are crossed, in the order
    // (5, 5, 5), (5, 5, 6), (5, 6, 5), (5, 6, 6).
    const FluidCell& c = At(*m, 5, 5, 5);
    ASSERT_EQ(c.surfacePointCount[0], 4);
    const CellHits* hits = HitsAt(*m, 5, 5, 5, 0);
    ASSERT_TRUE(hits);
    const Vec3 expected[4] = {{5.3, 5, 5}, {5.3, 5, 6}, {5.3, 6, 5}, {5.3, 6, 6}};
    for (int p = 0; p < 4; ++p) {
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(hits->surfacePoints[p][a], expected[p][a], 1e-12);
        EXPECT_EQ(c.surfacePointFlags[p], 1);  // the cell's wall distance is 0.3
    }
    EXPECT_EQ(At(*m, 4, 5, 5).surfacePointCount[0], 0);
    EXPECT_EQ(At(*m, 5, 1, 5).surfacePointCount[0], 0);  // beside the square
}

TEST(ClassifyCutCells, AtMostFiveSurfacePointsAndFlagsZeroOnAWallThroughTheCentre) {
    // Small boxes around alternate corners of the dual cube at (5, 5, 5):
    // all twelve edges are crossed.
    auto m = UnitGrid();
    std::vector<MeshElement> facets;
    for (const Vec3& corner : {Vec3{5, 5, 5}, Vec3{6, 6, 5}, Vec3{6, 5, 6}, Vec3{5, 6, 6}})
        AppendBox(facets, Minus(corner, {0.3, 0.3, 0.3}), Add(corner, {0.3, 0.3, 0.3}), false);
    Cast(*m, facets, 0);
    ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
    EXPECT_EQ(At(*m, 5, 5, 5).surfacePointCount[0], 5);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) ASSERT_LE(cells.data[o].surfacePointCount[0], 5);

    auto wall = UnitGrid();
    facets.clear();
    AppendXSquare(facets, 5.0, true);
    Cast(*wall, facets, 0);
    ASSERT_TRUE(ClassifyCutCells(*wall, 0, 0));
    const FluidCell& c = At(*wall, 5, 5, 5);
    ASSERT_EQ(c.surfacePointCount[0], 4);
    EXPECT_EQ(c.wallDistance, 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(c.surfacePointFlags[p], 0);
}

TEST(ClassifyCutCells, OtherLayerWithoutObjectClassifiesButFillsNothing) {
    auto m = UnitGrid();
    std::vector<MeshElement> facets;
    AppendBox(facets, {3.5, 3.5, 3.5}, {8.5, 8.5, 8.5}, true);
    Cast(*m, facets, 1);
    ASSERT_TRUE(ClassifyCutCells(*m, 1, -1));
    EXPECT_TRUE(Crossed(At(*m, 3, 5, 5), 0, Crossing::Leaving, 1));
    EXPECT_GT(At(*m, 3, 5, 5).surfacePointCount[1], 0);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) {
        ASSERT_EQ(cells.data[o].regionId, 1);
        ASSERT_EQ(cells.data[o].faceCrossed[0][kSlotXPlus], 0);
    }
}

// A region filled from its surfaces: every inside cell, or, for a region
// whose picked surfaces were applied, only the body-side cells next to a
// crossing: the 3 x 3 x 3 block's shell without its centre.
TEST(ClassifyCutCells, ObjectAndSurfaceOnlyFills) {
    struct Case {
        int layer;
        bool surfaceOnly;
    };
    for (const Case& c : {Case{1, false}, Case{1, true}, Case{0, true}}) {
        auto m = UnitGrid();
        AddDefaultRegions(*m, 3);
        m->regions[2]->geometryApplied = c.surfaceOnly;
        std::vector<MeshElement> facets;
        AppendBox(facets, {3.5, 3.5, 3.5}, {6.5, 6.5, 6.5}, false);
        Cast(*m, facets, c.layer);
        if (c.layer == 0) {
            MarkCrossingFacesParallel(*m, 0);
            FillRegionsParallel(*m, 1, 0, 2);
        } else {
            ASSERT_TRUE(ClassifyCutCells(*m, c.layer, 2));
        }
        const GridView<FluidCell> cells = m->fluidGrid.view();
        for (int i = 0; i < cells.nx; ++i)
            for (int j = 0; j < cells.ny; ++j)
                for (int k = 0; k < cells.nz; ++k) {
                    const bool inside = i >= 4 && i <= 6 && j >= 4 && j <= 6 && k >= 4 && k <= 6;
                    const bool centre = i == 5 && j == 5 && k == 5;
                    const int expected = inside && !(c.surfaceOnly && centre) ? 2 : 1;
                    ASSERT_EQ(cells(i, j, k).regionId, expected)
                        << "layer " << c.layer << " surface only " << c.surfaceOnly << " at " << i << j << k;
                }
    }
}

TEST(CopyLayerZeroHits, CopiesHitsAndCountsButNotWhatClassificationDerives) {
    auto m = UnitGrid();
    std::vector<MeshElement> facets;
    AppendBox(facets, {1.5, 1.5, 1.5}, {9.5, 9.5, 9.5}, true);
    AppendBox(facets, {4.5, 4.5, 4.5}, {6.5, 6.5, 6.5}, false);
    Cast(*m, facets, 0);
    ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
    // A stale hit in layer 1 where layer 0 has none is cleared by the copy.
    ASSERT_TRUE(VoxelizeTriangle(*m, Triangle({0.2, 0.6, 0.6}, {0.2, 1.6, 0.6}, {0.2, 0.6, 1.6}), 1));
    ASSERT_EQ(At(*m, 0, 1, 1).hitCount[1][0], 1);
    ASSERT_TRUE(CopyLayerZeroHits(*m, 1));
    EXPECT_EQ(At(*m, 0, 1, 1).hitCount[1][0], 0);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) {
        const FluidCell& c = cells.data[o];
        ASSERT_EQ(std::memcmp(c.hitCount[1], c.hitCount[0], sizeof c.hitCount[0]), 0);
        ASSERT_EQ(c.surfacePointCount[1], 0);
        for (int slot = 0; slot < 6; ++slot) ASSERT_EQ(c.faceCrossed[1][slot], 0);
        const CellHits* from = m->fluidGrid.Hits(o, 0);
        const CellHits* to = m->fluidGrid.Hits(o, 1);
        if (!from) continue;
        ASSERT_TRUE(to);
        ASSERT_EQ(std::memcmp(from->rayHits, to->rayHits, sizeof from->rayHits), 0);
        ASSERT_EQ(std::memcmp(from->hitNormals, to->hitNormals, sizeof from->hitNormals), 0);
        ASSERT_EQ(std::memcmp(from->hitTotal, to->hitTotal, sizeof from->hitTotal), 0);
    }
    // Classified again, layer 1 has the crossings of layer 0.
    ASSERT_TRUE(ClassifyCutCells(*m, 1, -1));
    for (size_t o = 0; o < cells.size(); ++o)
        ASSERT_EQ(std::memcmp(cells.data[o].faceCrossed[1], cells.data[o].faceCrossed[0], 6), 0);
}

TEST(ClearLayerCutData, ReturnsTheLayerToTheResetStateAndLeavesTheOthers) {
    auto m = UnitGrid();
    auto reference = UnitGrid();
    std::vector<MeshElement> facets;
    AppendBox(facets, {1.5, 1.5, 1.5}, {9.5, 9.5, 9.5}, true);
    Cast(*m, facets, 0);
    Cast(*m, facets, 1);
    ASSERT_TRUE(ClassifyCutCells(*m, 0, 0));
    ASSERT_TRUE(ClassifyCutCells(*m, 1, -1));
    ClearLayerCutData(*m, 1);
    EXPECT_EQ(m->fluidGrid.hitRecordCount(1), 0u);
    EXPECT_GT(m->fluidGrid.hitRecordCount(0), 0u);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    const GridView<FluidCell> fresh = reference->fluidGrid.view();
    int layerZeroCrossings = 0;
    for (size_t o = 0; o < cells.size(); ++o) {
        const FluidCell& c = cells.data[o];
        const FluidCell& r = fresh.data[o];
        ASSERT_EQ(std::memcmp(c.cutDistance[1], r.cutDistance[1], sizeof c.cutDistance[1]), 0);
        ASSERT_EQ(std::memcmp(c.hitCount[1], r.hitCount[1], sizeof c.hitCount[1]), 0);
        ASSERT_EQ(std::memcmp(c.faceCrossed[1], r.faceCrossed[1], 6), 0);
        ASSERT_EQ(c.surfacePointCount[1], 0);
        ASSERT_EQ(c.cutCell[1], 0);
        ASSERT_EQ(std::memcmp(c.surfacePointFlags, r.surfacePointFlags, kSurfacePoints), 0);
        for (int slot = 0; slot < 6; ++slot) layerZeroCrossings += c.faceCrossed[0][slot];
    }
    EXPECT_GT(layerZeroCrossings, 0);
}

// The classification as a plain sequential visit: cells in increasing
// i, j, k, each reading what its lower neighbours have just written.
void SequentialClassification(Model& m, int layer) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (int i = 1; i < cells.nx - 1; ++i)
        for (int j = 1; j < cells.ny - 1; ++j)
            for (int k = 1; k < cells.nz - 1; ++k)
                for (int axis = 0; axis < 3; ++axis) {
                    const CellHits* hits = m.fluidGrid.Hits(cells.Offset(i, j, k), layer);
                    if (!hits || hits->hitTotal[axis] % 2 == 0) continue;
                    FluidCell& a = cells(i, j, k);
                    FluidCell& b = cells(i + (axis == 0), j + (axis == 1), k + (axis == 2));
                    const double d = m.cellSize[size_t(axis)];
                    const bool entering =
                        hits->hitTotal[axis] - hits->positiveHits[axis] > hits->positiveHits[axis];
                    const int slot = CrossingSlot(axis, entering ? Crossing::Entering : Crossing::Leaving);
                    a.faceCrossed[layer][slot] = 1;
                    double wall = a.wallDistance;
                    if (entering) {
                        b.hitNormal = a.hitNormal;
                        b.cutCell[layer] = 1;
                    } else {
                        b.wallDistance =
                            std::fabs(std::fabs(Dot(a.hitNormal, Minus(a.centre, b.centre))) - a.wallDistance);
                        wall = b.wallDistance;
                        a.cutCell[layer] = 1;
                    }
                    a.cutDistance[layer][slot] = std::max(wall, d / 10);
                    if (layer == 0)
                        a.complementDistance[slot] = std::max(d - a.cutDistance[layer][slot], d / 10);
                }
}

TEST(MarkCrossingFacesParallel, GivesTheSequentialVisitsResult) {
    auto parallel = ImportFixture("torus_in_box.stl", 20);
    auto sequential = ImportFixture("torus_in_box.stl", 20);
    for (Model* m : {parallel.get(), sequential.get()})
        for (const MeshElement& f : m->mesh->facets) ASSERT_TRUE(VoxelizeTriangle(*m, f, 0));
    omp_set_num_threads(16);
    MarkCrossingFacesParallel(*parallel, 0);
    SequentialClassification(*sequential, 0);
    const size_t bytes = parallel->fluidGrid.size() * sizeof(FluidCell);
    EXPECT_EQ(std::memcmp(parallel->fluidGrid.view().data, sequential->fluidGrid.view().data, bytes), 0);
}

}  // namespace
}  // namespace norvanta
