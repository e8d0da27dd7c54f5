/*
 * Proves the cube case tables by exhausting their 256 cases, then uses fields with known answers
 * to test the surface built from them. The table tests reduce a case to its triangles, then to the
 * boundary those triangles leave on the cube faces, and compare that with corner geometry or with
 * a neighbouring cube. The surface tests follow one order: Create sizes the record, the node field
 * is filled, Polygonise extracts the level, and FinishVertices shifts positions and sets normals.
 * The spacing used to fill a field has to be the one passed on to the later calls, since the field
 * stores values without positions.
 */
#include "model/iso_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "model/vec_ops.h"

namespace norvanta {
namespace {

using Int3 = std::array<int, 3>;


// Bit c of a case code stands for corner c, so code 5 (binary 101) has corners 0 and 2 inside. In
// the surface tests below, inside means that the node value is under the level.
bool Inside(unsigned code, int corner) { return (code >> corner & 1) != 0; }

// The cube has unit size with its corners at coordinates 0 and 1, so the tables can be checked
// without a lattice or a spacing.
Vec3 CornerPoint(int c) {
    return {double(kCubeCorners[c][0]), double(kCubeCorners[c][1]), double(kCubeCorners[c][2])};
}

// Stands in for the interpolated vertex on an edge. The midpoint is enough for orientation tests,
// where only the sign of a product matters.
Vec3 EdgeMidpoint(int e) {
    const Vec3 a = CornerPoint(kCubeEdges[e][0]), b = CornerPoint(kCubeEdges[e][1]);
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// Inverse of the corner table. The result is used as a shift count further down, so an offset
// passed in must consist of zeros and ones; -1 reports an offset that is not a corner.
int CornerAt(const Int3& offset) {
    for (int c = 0; c < 8; ++c)
        if (kCubeCorners[c] == offset) return c;
    return -1;
}

// The order of the two corners does not matter, because a corner pair moved to another face can
// come out reversed relative to the edge table.
int EdgeBetween(int a, int b) {
    for (int e = 0; e < 12; ++e)
        if ((kCubeEdges[e][0] == a && kCubeEdges[e][1] == b) ||
            (kCubeEdges[e][0] == b && kCubeEdges[e][1] == a))
            return e;
    return -1;
}

// Reads a row three edge numbers at a time up to the end marker. Sixteen entries hold at most five
// triangles, 15 numbers, plus the marker at index 15; the row-layout test below asserts that each
// row has one.
std::vector<std::array<int, 3>> Triangles(unsigned code) {
    std::vector<std::array<int, 3>> triangles;
    const auto& row = kTriangleTable[code];
    for (int t = 0; t < 16 && row[t] != kTriangleEnd; t += 3)
        triangles.push_back({row[t], row[t + 1], row[t + 2]});
    return triangles;
}

// The directed edge pairs of a case's triangles that no triangle runs back
// along: the boundary of the case's surface on the cube faces.
std::set<std::pair<int, int>> BoundarySegments(unsigned code) {
    // Two triangles that share an edge run along it in opposite directions when they are wound
    // alike. For (a, b, c) and (a, c, d) the pairs c-a and a-c cancel, leaving the outline a-b,
    // b-c, c-d, d-a.
    std::map<std::pair<int, int>, int> count;
    for (const auto& t : Triangles(code))
        for (int n = 0; n < 3; ++n) ++count[{t[n], t[(n + 1) % 3]}];
    std::set<std::pair<int, int>> boundary;
    for (const auto& [pair, times] : count)
        if (!count.contains({pair.second, pair.first})) boundary.insert(pair);
    return boundary;
}

// The corners of face (axis, side) of the cube.
std::vector<int> FaceCorners(int axis, int side) {
    // Corners come out in ascending number, four to a face. The common-face test relies on this
    // count when it spreads four bits over them.
    std::vector<int> corners;
    for (int c = 0; c < 8; ++c)
        if (kCubeCorners[c][axis] == side) corners.push_back(c);
    return corners;
}

// Both ends must have the coordinate of the face. An edge that runs along the axis has one end on
// either side and so lies on neither of its two faces.
bool EdgeOnFace(int e, int axis, int side) {
    return kCubeCorners[kCubeEdges[e][0]][axis] == side &&
           kCubeCorners[kCubeEdges[e][1]][axis] == side;
}

// Ties the edge mask to the corner code: the surface crosses an edge when one end is inside and
// the other is not. Edges with two equal ends must have their bit clear, so a superfluous bit
// fails as well as a missing one.
TEST(CubeTables, AnEdgeIsCutExactlyWhenItsCornersDiffer) {
    for (unsigned code = 0; code < 256; ++code)
        for (int e = 0; e < 12; ++e)
            EXPECT_EQ((kEdgeTable[code] >> e & 1) != 0,
                      Inside(code, kCubeEdges[e][0]) != Inside(code, kCubeEdges[e][1]))
                << "code " << code << " edge " << e;
}

TEST(CubeTables, TrianglesRunOverTheCutEdgesAndEveryCutEdgeIsUsed) {
    for (unsigned code = 0; code < 256; ++code) {
        const auto& row = kTriangleTable[code];
        // Length counts the entries before the first end marker. Reaching 16 would mean that a
        // reader of the row runs past it, hence the fatal assertion before the row is used
        // further.
        int length = 0;
        while (length < 16 && row[length] != kTriangleEnd) ++length;
        ASSERT_LT(length, 16) << "code " << code << " has no end marker";
        EXPECT_EQ(length % 3, 0) << "code " << code;
        // Beyond the first marker the row must hold markers alone, so that it reads the same for a
        // loop that tests each entry and for one that tests every third.
        for (int n = length; n < 16; ++n) EXPECT_EQ(row[n], kTriangleEnd) << "code " << code;
        unsigned used = 0;
        for (int n = 0; n < length; ++n) {
            // Checked before the shift, so that a bad entry stops the test instead of setting a
            // bit beyond the twelve edges.
            ASSERT_LT(row[n], 12) << "code " << code;
            used |= 1u << row[n];
        }
        // Equality works both ways: a triangle corner on an uncut edge would refer to a vertex
        // that was not made, and a cut edge without a triangle would leave a vertex unused.
        EXPECT_EQ(used, kEdgeTable[code]) << "code " << code;
    }
}

TEST(CubeTables, EachCaseIsBoundedByLoopsOfFaceSegmentsThroughEveryCutEdge) {
    for (unsigned code = 0; code < 256; ++code) {
        // A manifold patch: no directed pair occurs twice.
        std::set<std::pair<int, int>> directed;
        for (const auto& t : Triangles(code))
            for (int n = 0; n < 3; ++n)
                EXPECT_TRUE(directed.insert({t[n], t[(n + 1) % 3]}).second) << "code " << code;

        // Counts how many boundary segments leave and enter each cut edge. One of each per cut
        // edge means that the boundary falls apart into closed loops, with no loose end and no
        // branching.
        std::map<int, int> out, in;
        for (auto [from, to] : BoundarySegments(code)) {
            ++out[from];
            ++in[to];
            // A boundary segment must lie on a face of the cube. One that ran through the interior
            // could not be matched by a neighbouring cube and would leave a hole.
            bool shareFace = false;
            for (int axis = 0; axis < 3; ++axis)
                for (int side = 0; side < 2; ++side)
                    shareFace |= EdgeOnFace(from, axis, side) && EdgeOnFace(to, axis, side);
            EXPECT_TRUE(shareFace) << "code " << code << " segment " << from << "-" << to;
        }
        for (int e = 0; e < 12; ++e) {
            // Expected is 0 or 1. The maps create a zero entry for an edge without segments, so
            // uncut edges are compared with 0 rather than skipped.
            const int expected = kEdgeTable[code] >> e & 1;
            EXPECT_EQ(out[e], expected) << "code " << code << " edge " << e;
            EXPECT_EQ(in[e], expected) << "code " << code << " edge " << e;
        }
    }
}

// The boundary segments of a case on face (axis, side).
std::set<std::pair<int, int>> FaceSegments(unsigned code, int axis, int side) {
    // Built from the boundary and not from the raw triangles, so a diagonal shared by two
    // triangles of the case does not count as a segment on the face.
    std::set<std::pair<int, int>> onFace;
    for (auto [from, to] : BoundarySegments(code))
        if (EdgeOnFace(from, axis, side) && EdgeOnFace(to, axis, side)) onFace.insert({from, to});
    return onFace;
}

// Two cubes that share a face see its four corners alike. Their surfaces meet
// without a crack, and with matching orientation, only when each joins the
// cut edges of that face by the same segments, run in opposite directions.
TEST(CubeTables, NeighbouringCubesJoinTheCutEdgesOfTheirCommonFaceAlike) {
    for (int axis = 0; axis < 3; ++axis) {
        // Corner and edge of the upper cube's face 0 that coincide with those
        // of the lower cube's face 1.
        auto shifted = [axis](int c) {
            // Moving the coordinate along the axis from 1 to 0 gives the number that the same
            // lattice node has in the upper cube.
            Int3 o = kCubeCorners[c];
            o[axis] = 0;
            return CornerAt(o);
        };
        auto shiftedEdge = [&](int e) {
            return EdgeBetween(shifted(kCubeEdges[e][0]), shifted(kCubeEdges[e][1]));
        };
        const std::vector<int> shared = FaceCorners(axis, 1);
        for (unsigned lower = 0; lower < 256; ++lower) {
            std::set<std::pair<int, int>> expected;
            // The two ends are swapped as well as renumbered: where the lower cube runs from one
            // edge to another, the upper cube has to run back for both patches to be wound alike.
            for (auto [from, to] : FaceSegments(lower, axis, 1))
                expected.insert({shiftedEdge(to), shiftedEdge(from)});
            // Copies the inside bits of the four common nodes from the lower cube's numbering to
            // that of the upper cube.
            unsigned faceBits = 0;
            for (int c : shared)
                if (Inside(lower, c)) faceBits |= 1u << shifted(c);
            // Every upper cube with those face corners, whatever its far face.
            for (unsigned rest = 0; rest < 16; ++rest) {
                unsigned upper = faceBits;
                // Here the numbers in shared are read as corners of the upper cube, where they
                // form its far face. The sixteen values of rest therefore run through the states
                // of the four nodes that the lower cube does not touch.
                for (int n = 0; n < 4; ++n)
                    if (rest >> n & 1) upper |= 1u << shared[n];
                // The face pattern may depend on the four common nodes alone. A table that joined
                // an ambiguous face, with diagonal corners inside, differently for some far
                // corners would fail here.
                EXPECT_EQ(FaceSegments(upper, axis, 0), expected)
                    << "axis " << axis << " lower " << lower << " upper " << upper;
            }
        }
    }
}

TEST(CubeTables, TrianglesFaceTheInsideCorners) {
    // Codes 0 and 255 are left out because they have no cut edge and so no triangle to orient.
    for (unsigned code = 1; code < 255; ++code) {
        for (const auto& t : Triangles(code)) {
            const Vec3 p1 = EdgeMidpoint(t[0]), p2 = EdgeMidpoint(t[1]), p3 = EdgeMidpoint(t[2]);
            // The right-hand rule gives the side the triangle faces. With one inside corner at the
            // origin and midpoints taken in the order x, y, z, n is (0.25, 0.25, 0.25) and points
            // away from it; the reverse order points towards it and is the one that passes.
            const Vec3 n = Cross(Minus(p2, p1), Minus(p3, p1));
            double towardsInside = 0;
            for (int e : t) {
                int a = kCubeEdges[e][0], b = kCubeEdges[e][1];
                // The corner a must be the inside one, so that the difference below points from
                // outside to inside. This works because one end of a cut edge is inside and the
                // other is not.
                if (!Inside(code, a)) std::swap(a, b);
                // The three edges are summed and the sign of the total is tested. For the single
                // inside corner at the origin each edge adds 0.25, which makes 0.75.
                towardsInside += Dot(n, Minus(CornerPoint(a), CornerPoint(b)));
            }
            EXPECT_GT(towardsInside, 0) << "code " << code;
        }
    }
}

// Field f(x, y, z) at every node, positions relative to node (0, 0, 0).
void SetField(IsoSurface& s, const Vec3& d, const std::function<double(const Vec3&)>& f) {
    // Overwrites the whole lattice, so a record that is used again keeps nothing of its earlier
    // field. Node (i, j, k) gets the value of f at (i dx, j dy, k dz).
    const auto n = s.NodeCounts();
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i) s.FieldAt(i, j, k) = f({i * d[0], j * d[1], k * d[2]});
}

IsoSurface Created(int nx, int ny, int nz, int32_t vertexCapacity = IsoSurface::kVertexCapacity,
                   int32_t indexCapacity = IsoSurface::kIndexCapacity) {
    IsoSurface s;
    // A non-fatal check, since the fatal gtest assertions can be used only in functions that
    // return void.
    EXPECT_TRUE(s.Create(nx, ny, nz, vertexCapacity, indexCapacity));
    return s;
}

// Indices hold three entries per triangle, so corner 1 of triangle 2 is found through index 7.
// Neither number is range-checked; callers stay below TriangleCount.
Vec3 Corner(const IsoSurface& s, size_t triangle, int n) {
    return s.Vertices()[s.Indices()[3 * triangle + size_t(n)]].position;
}

TEST(IsoSurfaceCreate, StartsZeroedWithTheGivenCountsAndLevel) {
    IsoSurface s;
    ASSERT_TRUE(s.Create(4, 5, 6));
    EXPECT_TRUE(s.Created());
    // Three different counts, so that exchanged axes would show. The level checked below is the
    // starting value, which the level passed to Polygonise replaces.
    EXPECT_EQ(s.NodeCounts(), (std::array<int32_t, 3>{4, 5, 6}));
    EXPECT_EQ(s.VertexCapacity(), 500000);
    EXPECT_EQ(s.IndexCapacity(), 1500000);
    EXPECT_EQ(s.VertexCount(), 0);
    EXPECT_EQ(s.TriangleCount(), 0);
    EXPECT_EQ(s.Level(), 0.02);
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(s.FieldAt(i, j, k), 0.0);
}

TEST(IsoSurfaceCreate, RefusesUnusableSizesAndHoldsNothingAfterwards) {
    constexpr int32_t big = std::numeric_limits<int32_t>::max();
    // The cases are a single node on an axis, which spans no cube, zero and negative counts,
    // negative capacities, a vertex capacity above what Create accepts, and counts whose product,
    // about 2 to the power 93, overflows 64 bits.
    const struct {
        int32_t nx, ny, nz, vertices, indices;
    } cases[] = {
        {1, 8, 8, 10, 30}, {8, 0, 8, 10, 30},      {8, 8, -3, 10, 30},      {8, 8, 8, -1, 30},
        {8, 8, 8, 10, -1}, {8, 8, 8, 1 << 24, 30}, {big, big, big, 10, 30},
    };
    for (const auto& c : cases) {
        IsoSurface s;
        // The record is in use before the refused call, so the checks below show that a refusal
        // also drops the earlier lattice and does not leave it half replaced.
        ASSERT_TRUE(s.Create(8, 8, 8));
        EXPECT_FALSE(s.Create(c.nx, c.ny, c.nz, c.vertices, c.indices))
            << c.nx << " " << c.ny << " " << c.nz;
        EXPECT_FALSE(s.Created());
        EXPECT_EQ(s.NodeCounts(), (std::array<int32_t, 3>{}));
        EXPECT_FALSE(s.Polygonise({1, 1, 1}, 0));
    }
}

TEST(IsoSurfaceCreate, DestroyReleasesTheRecordAndCreateStartsAfresh) {
    IsoSurface s = Created(8, 8, 8);
    // The values i - 2.5 are nowhere zero, so the zero expected after the second Create cannot be
    // a leftover of this field.
    SetField(s, {1, 1, 1}, [](const Vec3& p) { return p[0] - 2.5; });
    ASSERT_TRUE(s.Polygonise({1, 1, 1}, 0));
    ASSERT_GT(s.VertexCount(), 0);
    s.Destroy();
    EXPECT_FALSE(s.Created());
    EXPECT_EQ(s.VertexCount(), 0);
    EXPECT_TRUE(s.Vertices().empty());
    EXPECT_FALSE(s.Polygonise({1, 1, 1}, 0));
    ASSERT_TRUE(s.Create(3, 3, 3));
    EXPECT_EQ(s.VertexCount(), 0);
    EXPECT_EQ(s.FieldAt(2, 2, 2), 0.0);
}

TEST(IsoSurfaceFillField, TakesEachContourQuantityFromTheCells) {
    auto cellAt = [](int i, int j, int k) {
        ContourCellValues c;
        // Cells with an odd index sum are full fluid, the others half full. Pressure varies with
        // i, temperature with j and vorticity with k, so a mixed-up axis or quantity gives a wrong
        // number. Cell (1, 0, 0) has pressure 11: quantity 1 expects 22 incompressible and 11
        // compressible. Cell (1, 1, 0) is half full and expects 0 for everything but temperature,
        // which is 301.
        c.fluidFraction = (i + j + k) % 2 ? 1.0 : 0.5;
        c.pressure = 10 + i;
        c.temperature = 300 + j;
        c.vorticity = 5 + k;
        c.density = 1.5 + i + j;
        c.materialDensity = 2;
        return c;
    };
    const struct {
        int quantity;
        bool compressible;
        std::function<double(const ContourCellValues&)> expected;
    } cases[] = {
        {1, false,
         [](const ContourCellValues& c) { return c.fluidFraction == 1 ? 2 * c.pressure : 0; }},
        {1, true, [](const ContourCellValues& c) { return c.fluidFraction == 1 ? c.pressure : 0; }},
        {3, false, [](const ContourCellValues& c) { return c.temperature; }},
        {3, true, [](const ContourCellValues& c) { return c.temperature; }},
        {4, false,
         [](const ContourCellValues& c) { return c.fluidFraction == 1 ? c.vorticity : 0; }},
        {6, true, [](const ContourCellValues& c) { return c.fluidFraction == 1 ? c.density : 0; }},
    };
    for (const auto& c : cases) {
        IsoSurface s = Created(4, 4, 4);
        // The value -7 is one that none of the expected quantities can take, so it marks nodes
        // that FillField left alone.
        SetField(s, {1, 1, 1}, [](const Vec3&) { return -7.0; });
        ASSERT_TRUE(s.FillField(3, 3, 3, cellAt, c.quantity, c.compressible));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) {
                    // There are three cells but four nodes per axis, so the last node on each axis
                    // has no cell and must keep its marker.
                    const bool filled = i < 3 && j < 3 && k < 3;
                    EXPECT_EQ(s.FieldAt(i, j, k), filled ? c.expected(cellAt(i, j, k)) : -7.0)
                        << "quantity " << c.quantity << " node " << i << j << k;
                }
    }
}

TEST(IsoSurfaceFillField, OtherQuantitiesAndOversizedCountsChangeNothing) {
    auto cellAt = [](int, int, int) { return ContourCellValues{1, 1, 1, 1, 1, 1}; };
    // The first four cases name quantities without a contour field. The last has a valid quantity
    // but five cells along x for four nodes, which must be refused before a value is written.
    const struct { int quantity, nx; } cases[] = {{0, 3}, {2, 3}, {5, 3}, {7, 3}, {3, 5}};
    for (const auto& c : cases) {
        IsoSurface s = Created(4, 4, 4);
        EXPECT_FALSE(s.FillField(c.nx, 3, 3, cellAt, c.quantity, false)) << c.quantity;
        EXPECT_EQ(s.FieldAt(0, 0, 0), 0.0);
    }
}

TEST(InterpolateEdge, FindsTheLevelOnTheEdgeWithItsToleranceRules) {
    const Vec3 p{1, 1, 1}, q{3, 1, 1};
    // P to Q is 2 long in x. In the first row t = 0.25 gives 1 + 0.25 * 2 = 1.5; the second falls
    // from 2 to -2 and meets level 1 at the same t. With eps = 1e-6, the nearly equal ends give t
    // = 3e-6 / 1e-6 = 3, so x = 7, and -5 when falling: the point may lie outside the edge.
    const struct {
        double a, b, level, x;
    } cases[] = {
        {0, 1, 0.25, 1.5},
        {2, -2, 1, 1.5},
        {0.5e-6, 1, 0, 1},                  // at P
        {-1, -0.9e-6, 0, 3},                // at Q
        {0.5, 0.5 + 1e-7, 0.5 + 3e-6, 7},   // nearly equal ends: (level - a) / eps
        {0.5, 0.5 - 1e-7, 0.5 + 3e-6, -5},  // the same, falling
    };
    for (const auto& c : cases) {
        const Vec3 r = InterpolateEdge(p, q, c.a, c.b, c.level);
        // Rounding 0.5 + 3e-6 costs up to about 6e-17; divided by eps and multiplied by the length
        // 2 this becomes about 1e-10, which the tolerance has to cover.
        EXPECT_NEAR(r[0], c.x, 1e-9) << c.a << " " << c.b << " " << c.level;
        EXPECT_EQ(r[1], 1.0);
        EXPECT_EQ(r[2], 1.0);
    }
}

TEST(IsoSurfacePolygonise, AFieldThatDoesNotCrossTheLevelGivesNothing) {
    // The value 0 equals the level. Nodes on the level count as being on one side like the rest,
    // so a uniform field at the level has no cut edge.
    for (double value : {1.0, -1.0, 0.0}) {
        IsoSurface s = Created(6, 6, 6);
        SetField(s, {1, 1, 1}, [value](const Vec3&) { return value; });
        ASSERT_TRUE(s.Polygonise({1, 1, 1}, 0));
        EXPECT_EQ(s.VertexCount(), 0) << value;
        EXPECT_EQ(s.TriangleCount(), 0) << value;
    }
}

// The plane x = 2.5 dx cuts the cubes i = 2 on their edges along x: each of
// the 6 x 6 cubes makes the vertex of its edge 4, and the 5 x 5 of them with
// j, k > 0 emit two triangles each.
TEST(IsoSurfacePolygonise, APlaneFieldGivesOneFlatSheetFacingDownTheGradient) {
    // Run with unit spacing and with three different spacings, so that a spacing used on the wrong
    // axis would show.
    for (const Vec3& d : {Vec3{1, 1, 1}, Vec3{0.1, 0.2, 0.05}}) {
        IsoSurface s = Created(8, 8, 8);
        SetField(s, d, [&d](const Vec3& p) { return p[0] - 2.5 * d[0]; });
        ASSERT_TRUE(s.Polygonise(d, 0));
        EXPECT_EQ(s.Level(), 0.0);
        // Eight nodes span seven cubes per axis, of which cubes 0 to 5 are walked. They put 6 x 6
        // vertices at y and z from 1 to 6 spacings, which enclose the 5 x 5 squares of the 50
        // triangles.
        ASSERT_EQ(s.VertexCount(), 36);
        ASSERT_EQ(s.TriangleCount(), 50);
        for (const IsoVertex& v : s.Vertices()) EXPECT_NEAR(v.position[0], 2.5 * d[0], 1e-12);
        double area = 0;
        Vec3 low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
        for (size_t t = 0; t < 50; ++t) {
            const Vec3 a = Corner(s, t, 0);
            const Vec3 n = Cross(Minus(Corner(s, t, 1), a), Minus(Corner(s, t, 2), a));
            EXPECT_LT(n[0], 0) << "triangle " << t;
            // The sheet is perpendicular to x, so half of the x component is the full triangle
            // area. With the one-sided orientation checked above, a total of 25 squares shows that
            // no square is missing or covered twice.
            area += std::abs(n[0]) / 2;
            for (int c = 0; c < 3; ++c)
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], Corner(s, t, c)[a]);
                    high[a] = std::max(high[a], Corner(s, t, c)[a]);
                }
        }
        EXPECT_NEAR(area, 25 * d[1] * d[2], 1e-12);
        EXPECT_NEAR(low[1], d[1], 1e-12);
        EXPECT_NEAR(high[1], 6 * d[1], 1e-12);
        EXPECT_NEAR(low[2], d[2], 1e-12);
        EXPECT_NEAR(high[2], 6 * d[2], 1e-12);

        const Vec3 offset{3.5 * d[0], 3.5 * d[1], 3.5 * d[2]};
        // Done after the raw positions have been checked, because it moves them: 2.5 dx less the
        // offset of 3.5 dx leaves -dx. The field rises with x, so normals that point down the
        // gradient are (-1, 0, 0).
        s.FinishVertices(offset, d);
        for (const IsoVertex& v : s.Vertices()) {
            EXPECT_NEAR(v.position[0], -d[0], 1e-12);
            EXPECT_NEAR(v.normal[0], -1, 1e-12);
            EXPECT_NEAR(v.normal[1], 0, 1e-12);
            EXPECT_NEAR(v.normal[2], 0, 1e-12);
        }
    }
}

// Lattices whose rows end on either side of a multiple of 64 nodes, with
// the plane through every cube column that touches a row end.
TEST(IsoSurfacePolygonise, APlaneIsFoundInEveryColumnOfLongRows) {
    for (int nx : {63, 64, 65, 66, 67, 129, 130}) {
        for (int i = 1; i < nx - 2; ++i) {
            // Keeps the columns within three of a multiple of 64 and those at the end of the row.
            // For 129 nodes these are i = 1, 2, 61 to 66 and 124 to 126.
            if (i % 64 > 2 && i % 64 < 61 && i < nx - 5) continue;
            IsoSurface s = Created(nx, 4, 5, 100, 300);
            SetField(s, {1, 1, 1}, [i](const Vec3& p) { return p[0] - i - 0.5; });
            ASSERT_TRUE(s.Polygonise({1, 1, 1}, 0));
            // With 4 and 5 nodes on the other axes, 2 x 3 cubes are walked and each makes a
            // vertex; the 1 x 2 cubes off the first layers emit two triangles each.
            EXPECT_EQ(s.VertexCount(), 2 * 3) << nx << " " << i;
            EXPECT_EQ(s.TriangleCount(), 2 * 1 * 2) << nx << " " << i;
            // Exact comparison is possible here, since the node values are -0.5 and 0.5 and the
            // crossing lies exactly halfway.
            for (const IsoVertex& v : s.Vertices()) EXPECT_EQ(v.position[0], i + 0.5);
        }
    }
}

// One node below the level: its six edges get a vertex each, and each of the
// eight cubes around it a triangle, except the cubes on the first layer.
TEST(IsoSurfacePolygonise, CubesOnTheFirstLayerMakeVerticesButNoTriangles) {
    // Node (i, j, k) touches the cubes i - 1 and i on each axis. For (2, 1, 1) the cubes with j =
    // k = 1 are off the first layer, which leaves i = 1 and i = 2 and so two triangles.
    const struct {
        int i, j, k, triangles;
    } cases[] = {{2, 2, 2, 8}, {1, 2, 2, 4}, {2, 1, 1, 2}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        IsoSurface s = Created(6, 6, 6, 100, 300);
        SetField(s, {1, 1, 1}, [](const Vec3&) { return 1.0; });
        s.FieldAt(c.i, c.j, c.k) = -1;
        ASSERT_TRUE(s.Polygonise({1, 1, 1}, 0));
        EXPECT_EQ(s.VertexCount(), 6) << c.i << c.j << c.k;
        EXPECT_EQ(s.TriangleCount(), c.triangles) << c.i << c.j << c.k;
    }
}

TEST(IsoSurfacePolygonise, ACornerWithinToleranceOfTheLevelCarriesTheVertex) {
    // The field has slope 1, so node 3 holds the value shift itself. At 5e-7 it is within the
    // tolerance of 1e-6 and the vertex is put on the node; at 3e-6 the vertex lies 3e-6 beside it.
    const struct {
        double shift;
        bool onCorner;
    } cases[] = {{5e-7, true}, {-5e-7, true}, {3e-6, false}, {-3e-6, false}};
    for (const auto& c : cases) {
        const Vec3 d{0.1, 0.1, 0.1};
        IsoSurface s = Created(8, 8, 8);
        SetField(s, d, [&](const Vec3& p) { return p[0] - 3 * d[0] + c.shift; });
        ASSERT_TRUE(s.Polygonise(d, 0));
        ASSERT_GT(s.VertexCount(), 0);
        // Compared exactly, because a snapped vertex takes the coordinates of the node instead of
        // an interpolated value close to them.
        for (const IsoVertex& v : s.Vertices())
            EXPECT_EQ(v.position[0] == 3 * d[0], c.onCorner) << c.shift << " x " << v.position[0];
    }
}

TEST(IsoSurfaceGradientNormal, UsesTheNearestNodeWithOneSidedDifferencesOnTheBorder) {
    const Vec3 d{0.1, 0.25, 0.05};
    const Vec3 slope{2, -3, 0.5};
    IsoSurface s = Created(5, 6, 7);
    SetField(s, d, [&](const Vec3& p) { return Dot(slope, p); });
    const double length = VecLength(slope);
    // Points outside the lattice use the border node: (0.04, 1.49, 0.33) is 0.4, 5.96 and 6.6
    // spacings along, which gives node (0, 5, 6). The field is linear, so central and one-sided
    // differences both return the exact slope.
    std::vector<Vec3> positions = {{-1, -1, -1}, {100, 100, 100}, {0.04, 1.49, 0.33}};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 7; ++k) positions.push_back({i * d[0], j * d[1], k * d[2]});
    for (const Vec3& p : positions) {
        const Vec3 n = s.GradientNormal(p, d);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(n[a], -slope[a] / length, 1e-12) << p[0] << " " << p[1] << " " << p[2];
    }

    // f = i j: the nearest node decides the direction.
    SetField(s, d,
             [&](const Vec3& p) { return std::round(p[0] / d[0]) * std::round(p[1] / d[1]); });
    const struct {
        Vec3 p;
        int i, j;
    } nearest[] = {{{0.34, 1.25, 0.1}, 3, 5},
                   {{0.36, 1.25, 0.1}, 4, 5},
                   {{0.2, 0.37, 0.1}, 2, 1},
                   {{0.2, 0.38, 0.1}, 2, 2}};
    for (const auto& c : nearest) {
        // For f = i j the differences at node (i, j) are j / dx and i / dy, so neighbouring nodes
        // give different directions. At x = 0.34 the nearest i is 3, at 0.36 it is 4; y = 0.37 is
        // 1.48 spacings and gives j = 1, 0.38 gives 2.
        const Vec3 g{c.j / d[0], c.i / d[1], 0};
        const Vec3 n = s.GradientNormal(c.p, d);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(n[a], -g[a] / VecLength(g), 1e-12) << c.i << " " << c.j;
    }

    SetField(s, d, [](const Vec3&) { return 4.0; });
    // A zero gradient has no direction. The result must be the zero vector and not the NaN of a
    // division by length 0.
    EXPECT_EQ(s.GradientNormal({0.2, 0.5, 0.1}, d), (Vec3{0, 0, 0}));
}

// Sphere of radius R about c in the unit box, on n nodes per axis: the field
// is positive inside, so the normals face outwards.
struct SphereCase {
    static constexpr double R = 0.3;
    static constexpr Vec3 c{0.5123, 0.4929, 0.5047};
    // The signed distance to the sphere, with slope 1 along a radius, so a node value is also its
    // depth below the surface.
    static double Field(const Vec3& p) { return R - std::sqrt(Dot(Minus(p, c), Minus(p, c))); }
};

struct SurfaceMeasures {
    // The least dot product starts at 1, the largest value two unit vectors can give, so the
    // minimum in Measure can only lower it.
    double area = 0, volume = 0, leastRadialDot = 1;
};

// Needs a record on which FinishVertices has run with the sphere's centre as offset, since it
// reads the normals and takes positions as radii.
SurfaceMeasures Measure(const IsoSurface& s) {
    SurfaceMeasures m;
    for (size_t t = 0; t < size_t(s.TriangleCount()); ++t) {
        const Vec3 a = Corner(s, t, 0), b = Corner(s, t, 1), c = Corner(s, t, 2);
        m.area += VecLength(Cross(Minus(b, a), Minus(c, a))) / 2;
        // Signed volume of the tetrahedron from the origin to the triangle. The sum is the
        // enclosed volume only for a closed surface, and it is positive when the triangles are
        // wound outwards.
        m.volume += Dot(a, Cross(b, c)) / 6;
    }
    for (const IsoVertex& v : s.Vertices())
        m.leastRadialDot =
            std::min(m.leastRadialDot, Dot(v.normal, v.position) / VecLength(v.position));
    return m;
}

IsoSurface SphereSurface(int n, int32_t vertexCapacity = IsoSurface::kVertexCapacity,
                         int32_t indexCapacity = IsoSurface::kIndexCapacity) {
    // n nodes span the unit box with n - 1 gaps. The sphere reaches from about 0.19 to 0.81, so
    // even with 9 nodes it stays clear of the first cube layer, which emits no triangles.
    const double h = 1.0 / (n - 1);
    IsoSurface s = Created(n, n, n, vertexCapacity, indexCapacity);
    SetField(s, {h, h, h}, SphereCase::Field);
    return s;
}

TEST(IsoSurfacePolygonise, ASphereIsClosedAndConvergesAtSecondOrder) {
    const int counts[] = {17, 33, 65};
    std::vector<double> areaError, volumeError;
    for (int n : counts) {
        const double h = 1.0 / (n - 1);
        IsoSurface s = SphereSurface(n);
        ASSERT_TRUE(s.Polygonise({h, h, h}, 0));
        // Closed and consistently wound: every directed edge once, and its reverse once.
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        std::set<uint32_t> used;
        for (size_t t = 0; t < size_t(s.TriangleCount()); ++t)
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = s.Indices()[3 * t + k], b = s.Indices()[3 * t + (k + 1) % 3];
                ++edges[{a, b}];
                used.insert(a);
            }
        for (const auto& [edge, times] : edges) {
            EXPECT_EQ(times, 1);
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
        }
        // One vertex per cut edge, each in a triangle, and a sphere's Euler characteristic.
        EXPECT_EQ(used.size(), size_t(s.VertexCount())) << n;
        // Vertices with distinct numbers but equal positions would mean that neighbouring cubes
        // each made one for a common edge instead of sharing it.
        std::set<Vec3> positions;
        for (const IsoVertex& v : s.Vertices()) positions.insert(v.position);
        EXPECT_EQ(positions.size(), size_t(s.VertexCount())) << n;
        // V - E + F = 2 for a closed surface without handles. The map holds both directions of an
        // edge, hence the half.
        EXPECT_EQ(s.VertexCount() - int(edges.size() / 2) + s.TriangleCount(), 2) << n;

        s.FinishVertices(SphereCase::c, {h, h, h});
        const SurfaceMeasures m = Measure(s);
        areaError.push_back(
            std::abs(m.area - 4 * std::numbers::pi * SphereCase::R * SphereCase::R));
        volumeError.push_back(
            std::abs(m.volume - 4 * std::numbers::pi * std::pow(SphereCase::R, 3) / 3));
        // Bounds the angle between normal and radius to about 8 degrees on the coarsest grid too.
        EXPECT_GT(m.leastRadialDot, 0.99) << n;
    }
    for (size_t r = 0; r + 1 < areaError.size(); ++r) {
        // Halving the spacing should divide the error by four, a base-2 logarithm of 2. The bound
        // 1.7 leaves room for the way the grid happens to cut the sphere.
        EXPECT_GT(std::log2(areaError[r] / areaError[r + 1]), 1.7)
            << areaError[r] << " " << areaError[r + 1];
        EXPECT_GT(std::log2(volumeError[r] / volumeError[r + 1]), 1.7)
            << volumeError[r] << " " << volumeError[r + 1];
    }
}

TEST(IsoSurfacePolygonise, StopsCleanlyWhenAnArrayIsFull) {
    const int n = 17;
    const Vec3 d{1.0 / (n - 1), 1.0 / (n - 1), 1.0 / (n - 1)};
    IsoSurface whole = SphereSurface(n);
    ASSERT_TRUE(whole.Polygonise(d, 0));
    // The full extraction gives the exact sizes needed, so the cases below can test arrays that
    // just fit and arrays that are one entry short.
    const int32_t vertices = whole.VertexCount(), indices = 3 * whole.TriangleCount();
    const struct {
        int32_t vertexCapacity, indexCapacity;
        bool complete;
    } cases[] = {
        {vertices, indices, true},      {vertices - 1, indices, false},
        {vertices, indices - 1, false}, {vertices / 2, indices, false},
        {vertices, indices / 3, false}, {0, 0, false},
    };
    for (const auto& c : cases) {
        IsoSurface s = SphereSurface(n, c.vertexCapacity, c.indexCapacity);
        EXPECT_EQ(s.Polygonise(d, 0).ok(), c.complete)
            << c.vertexCapacity << " " << c.indexCapacity;
        EXPECT_LE(s.VertexCount(), c.vertexCapacity);
        EXPECT_LE(3 * s.TriangleCount(), c.indexCapacity);
        // What was made is the start of the whole surface, so every triangle
        // refers to vertices that exist.
        for (size_t v = 0; v < size_t(s.VertexCount()); ++v)
            ASSERT_EQ(s.Vertices()[v].position, whole.Vertices()[v].position);
        for (size_t i = 0; i < s.Indices().size(); ++i) {
            ASSERT_EQ(s.Indices()[i], whole.Indices()[i]);
            ASSERT_LT(s.Indices()[i], uint32_t(s.VertexCount()));
        }
        if (!c.complete) {
            // An incomplete result must have a cause: no vertex is left, or the next triangle's
            // three indices do not fit. With one index too few, the last triangle is dropped and 3
            // T + 3 exceeds the capacity by one.
            EXPECT_TRUE(s.VertexCount() == c.vertexCapacity ||
                        3 * s.TriangleCount() + 3 > c.indexCapacity);
        }
    }
}

// Nodes next to the surface of the sphere on n nodes, one per octant.
std::vector<Int3> NodesBesideTheSurface(int n) {
    const double h = 1.0 / (n - 1);
    std::vector<Int3> nodes;
    std::set<int> octants;
    for (int i = 1; i + 1 < n; ++i)
        for (int j = 1; j + 1 < n; ++j)
            for (int k = 1; k + 1 < n; ++k) {
                const Vec3 p{i * h, j * h, k * h};
                const double f = SphereCase::Field(p);
                // One bit per axis: a node above the centre in x and z but not in y has octant 1 |
                // 4 = 5.
                const int octant = (p[0] > SphereCase::c[0]) | (p[1] > SphereCase::c[1]) << 1 |
                                   (p[2] > SphereCase::c[2]) << 2;
                // Takes nodes just inside the sphere, less than half a spacing deep, whose edges
                // the surface is likely to cut. The octant is entered last, so a node that fails
                // the depth test does not use it up.
                if (f > 0 && f < h / 2 && octants.insert(octant).second) nodes.push_back({i, j, k});
            }
    return nodes;
}

TEST(IsoSurfacePolygonise, NonFiniteValuesMakeNoVertexAndLeaveNoStaleOnes) {
    const int n = 25;
    const double h = 1.0 / (n - 1);
    const Vec3 d{h, h, h};
    const std::vector<Int3> spoiled = NodesBesideTheSurface(n);
    ASSERT_EQ(spoiled.size(), 8u);
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};

    // One record polygonises the clean field first, so its edge cache holds
    // entries for the edges that the spoilt nodes lose; another never did.
    IsoSurface reused = SphereSurface(n);
    ASSERT_TRUE(reused.Polygonise(d, 0));
    const int32_t cleanTriangles = reused.TriangleCount();
    IsoSurface fresh = SphereSurface(n);
    for (IsoSurface* s : {&reused, &fresh}) {
        for (size_t v = 0; v < spoiled.size(); ++v) {
            const Int3& node = spoiled[v];
            // The eight nodes take the three values in turn: three NaN, three positive and two
            // negative infinities.
            s->FieldAt(node[0], node[1], node[2]) = values[v % 3];
        }
        ASSERT_TRUE(s->Polygonise(d, 0));
        // The zero offset leaves the positions as they are, so they can still be compared; the
        // call is needed to get normals near the spoilt nodes.
        s->FinishVertices({0, 0, 0}, d);
    }
    // Shows that the spoilt nodes really took triangles away, without which the comparison with
    // the fresh record would prove little.
    EXPECT_LT(reused.TriangleCount(), cleanTriangles);
    ASSERT_EQ(reused.VertexCount(), fresh.VertexCount());
    ASSERT_EQ(reused.TriangleCount(), fresh.TriangleCount());
    for (size_t v = 0; v < size_t(fresh.VertexCount()); ++v) {
        EXPECT_EQ(reused.Vertices()[v].position, fresh.Vertices()[v].position);
        for (double x : fresh.Vertices()[v].position) EXPECT_TRUE(std::isfinite(x));
        for (double x : fresh.Vertices()[v].normal) EXPECT_TRUE(std::isfinite(x));
    }
    for (size_t t = 0; t < size_t(fresh.TriangleCount()); ++t) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(reused.Indices()[3 * t + c], fresh.Indices()[3 * t + c]);
        // A triangle's corners lie on the edges of one cube.
        for (int a = 0; a < 3; ++a) {
            // Three edges of one cube lie within one spacing on each axis. An index taken from an
            // earlier extraction could join a distant vertex and exceed that; the small factor
            // allows for rounding.
            const double x0 = Corner(fresh, t, 0)[a], x1 = Corner(fresh, t, 1)[a],
                         x2 = Corner(fresh, t, 2)[a];
            EXPECT_LE(std::max({x0, x1, x2}) - std::min({x0, x1, x2}), h * (1 + 1e-9))
                << "triangle " << t;
        }
    }
}

// Edge-cache entries carry the extraction that wrote them, in a stamp that
// wraps after a few hundred extractions: an entry left untouched for any
// number of extractions must not come back into use.
TEST(IsoSurfacePolygonise, EdgeCacheEntriesOfLongAgoAreNotUsed) {
    const int n = 9;
    const Vec3 d{1.0 / (n - 1), 1.0 / (n - 1), 1.0 / (n - 1)};
    const std::vector<Int3> beside = NodesBesideTheSurface(n);
    ASSERT_FALSE(beside.empty());
    const Int3 spoilt = beside.front();
    auto spoil = [&](IsoSurface& s) {
        s.FieldAt(spoilt[0], spoilt[1], spoilt[2]) = std::numeric_limits<double>::quiet_NaN();
    };
    IsoSurface fresh = SphereSurface(n);
    spoil(fresh);
    ASSERT_TRUE(fresh.Polygonise(d, 0));
    ASSERT_GT(fresh.TriangleCount(), 0);

    IsoSurface reused = Created(n, n, n, 1000, 3000);
    // The spoilt extraction comes gap + 1 extractions after the clean one, so distances 1 to 300
    // are tried on a single record whose stamp keeps counting.
    for (int gap = 0; gap < 300; ++gap) {
        // The clean sphere, then `gap` extractions of nothing, then the spoilt sphere.
        SetField(reused, d, SphereCase::Field);
        ASSERT_TRUE(reused.Polygonise(d, 0));
        // A uniform field cuts no edge, so these runs advance the stamp and leave the entries of
        // the clean sphere in place.
        SetField(reused, d, [](const Vec3&) { return 1.0; });
        for (int run = 0; run < gap; ++run) ASSERT_TRUE(reused.Polygonise(d, 0));
        SetField(reused, d, SphereCase::Field);
        spoil(reused);
        ASSERT_TRUE(reused.Polygonise(d, 0));
        // Equal counts come first, since the loop below indexes both arrays by the length of the
        // fresh one.
        ASSERT_EQ(reused.TriangleCount(), fresh.TriangleCount()) << gap;
        for (size_t i = 0; i < fresh.Indices().size(); ++i)
            ASSERT_EQ(reused.Indices()[i], fresh.Indices()[i]) << gap;
    }
}

TEST(IsoSurfaceMakeCubeVertices, RefusesACubeOutsideTheLatticeOrACodeOutsideTheTables) {
    IsoSurface s = Created(4, 4, 4);
    const std::array<Vec3, 8> corners{};
    // Corner 0 alone is below level 0, which agrees with code 1 in the accepted call.
    const std::array<double, 8> values{-1, 1, 1, 1, 1, 1, 1, 1};
    // With 4 nodes per axis the walked cubes are 0 and 1, so 2 is the first index that is too
    // large. Each cube here breaks the range on a different axis.
    for (const std::array<int32_t, 3>& cube :
         {std::array<int32_t, 3>{2, 0, 0}, {0, -1, 0}, {0, 0, 5}})
        EXPECT_FALSE(s.MakeCubeVertices(corners, values, false, cube, 1, 0));
    EXPECT_FALSE(s.MakeCubeVertices(corners, values, false, {1, 1, 1}, 256, 0));
    EXPECT_TRUE(s.MakeCubeVertices(corners, values, false, {1, 1, 1}, 1, 0));
    EXPECT_EQ(s.VertexCount(), 0);  // corner 0's edges belong to the cubes below
}

}  // namespace
}  // namespace norvanta
