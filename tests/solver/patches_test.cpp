/*
 * Drives the patch marking calls with single faces on a small lattice and reads back what they
 * wrote into the fluid cells. A test builds a fresh grid, places a triangle between two layers of
 * cell centres, marks it, and then checks the kind, the per-axis flags or the velocity of the
 * cells on either side. The grid is the only state that marks share, so the order of calls matters
 * where several faces hit the same cells. The periodic call also writes to the face itself, which
 * is why some faces here are not const.
 */
#include "solver/geometry/patches.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/boundary_kinds.h"
#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;

// With unit spacing and origin zero, a cell's index is also its centre coordinate: a face at x =
// 5.3 lies between cells 5 and 6.
std::unique_ptr<Model> UnitGrid() {
    auto m = MakeLatticeModel({12, 12, 12}, {1, 1, 1}, {0, 0, 0});
    // Region 2 must exist, as it is the default owner in FaceWithNormal and one test sets its
    // control flags.
    AddDefaultRegions(*m, 3);
    return m;
}

// A triangle through p with the given unit normal, about `size` across.
MeshElement FaceWithNormal(const Vec3& p, const Vec3& n, double size, int32_t type = kSurfaceNone,
                           int owner = 2) {
    // The helper must not be parallel to n, or the cross product vanishes. If |n[0]| is 0.9 or
    // more, |n[1]| is at most about 0.44, so the y axis is well clear of n.
    const Vec3 helper = std::fabs(n[0]) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 e1 = VecNormalize(Cross(n, helper)), e2 = Cross(n, e1);
    // The three offsets sum to zero, so p is the centroid, and the order a, b, c winds so that the
    // normal comes out as +n. This needs n to be of unit length; otherwise e2 would be scaled.
    const Vec3 a = Add(p, Scale(e1, size)), b = Add(p, Scale(e2, size)),
               c = Minus(p, Add(Scale(e1, size), Scale(e2, size)));
    MeshElement t = Triangle(a, b, c, owner);
    t.surfaceType = type;
    return t;
}

// Per axis, whether some cell was marked across it.
std::array<bool, 3> MarkedAxes(const Model& m) {
    std::array<bool, 3> axes{};
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o)
        for (int a = 0; a < 3; ++a) axes[size_t(a)] = axes[size_t(a)] || cells.data[o].outflowFace[a];
    return axes;
}

int CountKind(const Model& m, int32_t kind) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    int count = 0;
    for (size_t o = 0; o < cells.size(); ++o) count += cells.data[o].cellKind == kind;
    return count;
}

TEST(MarkPatch, CastsAlongTheAxesTheFaceTurnsToByLessThanAbout45Degrees) {
    struct Case {
        Vec3 normal;
        std::array<bool, 3> axes;
    };
    // An axis is cast along when the squared component of the unit normal reaches 0.49. A diagonal
    // in one plane gives 0.5 twice and marks two axes, while the space diagonal gives 1/3 three
    // times and marks none. Squaring makes the sign irrelevant, as the last row shows.
    const Case cases[] = {
        {{1, 0, 0}, {true, false, false}},
        {{0.6, 0.8, 0}, {false, true, false}},  // 0.36 < 0.49 <= 0.64
        {{0.7071, 0.7071, 0}, {true, true, false}},
        {{0.577, 0.577, 0.577}, {false, false, false}},
        {{0, -0.8, 0.6}, {false, true, false}},
    };
    for (const Case& c : cases) {
        auto m = UnitGrid();
        MarkSlipPatch(*m, FaceWithNormal({5.3, 5.4, 5.2}, VecNormalize(c.normal), 3));
        EXPECT_EQ(MarkedAxes(*m), c.axes) << c.normal[0] << " " << c.normal[1] << " " << c.normal[2];
    }
}

TEST(MarkPatch, MarksTheTwoCellsWhoseCentresStraddleTheFaceOnEveryRay) {
    auto m = UnitGrid();
    // A square in x = 5.3 over rows 3..7, split along the diagonal through
    // rows (3, 3) .. (7, 7): no ray slips between its triangles.
    const Vec3 a = {5.3, 2.5, 2.5}, b = {5.3, 7.5, 2.5}, c = {5.3, 7.5, 7.5}, d = {5.3, 2.5, 7.5};
    MarkSlipPatch(*m, Triangle(a, b, c));
    MarkSlipPatch(*m, Triangle(a, c, d));
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            for (int k = 0; k < 12; ++k) {
                // The centres 5 and 6 enclose x = 5.3, and the rows 3 to 7 are those whose centres
                // fall within 2.5 .. 7.5. Rows with j == k lie on the shared diagonal, where a
                // second hit would leave the same marks.
                const bool marked = (i == 5 || i == 6) && j >= 3 && j <= 7 && k >= 3 && k <= 7;
                ASSERT_EQ(cells(i, j, k).cellKind, marked ? kCellSlipWall : kCellInterior) << i << j << k;
                ASSERT_EQ(cells(i, j, k).outflowFace[0], marked ? 1 : 0);
            }
}

TEST(MarkPatch, FacesBeyondTheLastSegmentOrOfZeroAreaMarkNothing) {
    const MeshElement faces[] = {
        FaceWithNormal({11.2, 5, 5}, {1, 0, 0}, 2),       // past the centre N - 2 = 10 .. N - 1
        FaceWithNormal({-0.4, 5, 5}, {1, 0, 0}, 2),       // before the first centre
        Triangle({5.3, 4, 4}, {5.3, 4, 4}, {5.3, 6, 6}),  // zero area
    };
    for (const MeshElement& face : faces) {
        auto m = UnitGrid();
        MarkOutflowPatch(*m, face);
        // Counting over the whole grid also catches a mark that was clamped onto a border cell
        // instead of dropped.
        EXPECT_EQ(CountKind(*m, kCellFreeOutflow), 0);
    }
}

TEST(MarkVelocityPatch, KindFromTheFaceTypeOrTheOwnerRegionsVelocityControl) {
    struct Case {
        int32_t type;
        bool velocityControl, pressureControl;
        int owner;
        int32_t kind;
    };
    // Velocity control without pressure control replaces the kind given by the face type; with
    // both set, the face type decides again. Types other than inflow and outflow leave the cell
    // interior when there is no control.
    const Case cases[] = {
        {kSurfaceInflow, false, false, 2, kCellInflow},
        {kSurfaceOutflow, false, false, 2, kCellOutflow},
        {kSurfaceNone, false, false, 2, kCellInterior},
        {kSurfaceFreeOutflow, false, false, 2, kCellInterior},
        {kSurfaceInflow, true, false, 2, kCellRegionVelocity},
        {kSurfaceApplied, true, false, 2, kCellRegionVelocity},
        {kSurfaceOutflow, true, true, 2, kCellOutflow},
        {kSurfaceInflow, true, false, 7, kCellInflow},  // no such region
    };
    const Vec3 velocity = {0.5, -1, 2};
    for (const Case& c : cases) {
        auto m = UnitGrid();
        // The flags go on region 2 even when the face names owner 7, so that row shows that
        // another region's control is not picked up.
        m->regions[2]->velocityControl = c.velocityControl;
        m->regions[2]->pressureControl = c.pressureControl;
        MarkVelocityPatch(*m, velocity, FaceWithNormal({5.3, 5.4, 5.2}, {0, 0, 1}, 2, c.type, c.owner));
        const FluidCell& below = m->fluidGrid(5, 5, 5);
        const FluidCell& above = m->fluidGrid(5, 5, 6);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " owner " << c.owner);
        EXPECT_EQ(below.cellKind, c.kind);
        EXPECT_EQ(above.cellKind, c.kind);
        // The velocity is stored even in the rows where the kind stays interior, and as the full
        // vector, including the x and y parts that run along this z face.
        EXPECT_EQ(below.patchVelocity, velocity);
        EXPECT_EQ(above.patchVelocity, velocity);
        // Cell 7 is one layer past the pair around z = 5.2, so it must keep its zero velocity.
        EXPECT_EQ(m->fluidGrid(5, 5, 7).patchVelocity, Vec3{});
    }
}

TEST(MarkOutflowPatch, FreeOutflowAcrossTheAxisWithTheOpeningFlagOfTheFaceType) {
    for (int32_t type : {kSurfaceFreeOutflow, kSurfaceApplied}) {
        auto m = UnitGrid();
        MarkOutflowPatch(*m, FaceWithNormal({5.4, 5.3, 5.2}, {0, -1, 0}, 2, type));
        const FluidCell& c = m->fluidGrid(5, 5, 5);
        EXPECT_EQ(c.cellKind, kCellFreeOutflow);
        EXPECT_EQ(c.outflowFace[1], 1);
        // Only the axis of the normal is flagged, here y, although the normal points towards -y.
        EXPECT_EQ(c.outflowFace[0] + c.outflowFace[2], 0);
        EXPECT_EQ(c.openingFlag, type == kSurfaceFreeOutflow ? 0 : 1);
        EXPECT_EQ(m->fluidGrid(5, 6, 5).cellKind, kCellFreeOutflow);
    }
}

// When faces of different types reach the same cells, the last one
// decides, except that a periodic face leaves other kinds alone.
TEST(MarkPatch, LaterFacesOverwriteEarlierOnesButPeriodicOnlyTakesInteriorCells) {
    using Mark = std::function<void(Model&, MeshElement&)>;
    // The type has to be set first, since a face of type kSurfaceNone would leave the kind
    // interior. It stays set on the face for later marks in the same case.
    const Mark inflow = [](Model& m, MeshElement& f) {
        f.surfaceType = kSurfaceInflow;
        MarkVelocityPatch(m, {1, 0, 0}, f);
    };
    const Mark outflow = [](Model& m, MeshElement& f) { MarkOutflowPatch(m, f); };
    const Mark slip = [](Model& m, MeshElement& f) { MarkSlipPatch(m, f); };
    const Mark periodic = [](Model& m, MeshElement& f) { MarkPeriodicPatch(m, f); };
    struct Case {
        const char* order;
        std::vector<Mark> marks;
        int32_t kind;
        uint8_t periodicFace;
    };
    // In the last row slip replaces the periodic kind but leaves periodicFace at 1, so the flag
    // alone does not prove that a cell is still periodic. With inflow first, the periodic mark
    // skips the cell altogether and the flag stays 0.
    const Case cases[] = {
        {"outflow, slip", {outflow, slip}, kCellSlipWall, 0},
        {"slip, inflow", {slip, inflow}, kCellInflow, 0},
        {"inflow, outflow", {inflow, outflow}, kCellFreeOutflow, 0},
        {"periodic", {periodic}, kCellPeriodic, 1},
        {"inflow, periodic", {inflow, periodic}, kCellInflow, 0},
        {"periodic, slip", {periodic, slip}, kCellSlipWall, 1},
    };
    for (const Case& c : cases) {
        auto m = UnitGrid();
        MeshElement face = FaceWithNormal({5.3, 5.4, 5.2}, {1, 0, 0}, 2);
        // The marks share one face and one grid, so each starts from what the earlier ones left.
        for (const Mark& mark : c.marks) mark(*m, face);
        EXPECT_EQ(m->fluidGrid(5, 5, 5).cellKind, c.kind) << c.order;
        EXPECT_EQ(m->fluidGrid(6, 5, 5).cellKind, c.kind) << c.order;
        EXPECT_EQ(m->fluidGrid(5, 5, 5).periodicFace[0], c.periodicFace) << c.order;
    }
}

TEST(MarkPeriodicPatch, MarksTheFaceAsMapped) {
    auto m = UnitGrid();
    MeshElement face = FaceWithNormal({5.3, 5.4, 5.2}, {0, 0, -1}, 2);
    MarkPeriodicPatch(*m, face);
    EXPECT_EQ(face.periodicMapped, 1);
    // The face at z = 5.2 lies between cells 5 and 6; this checks the upper one, on the side the
    // normal points away from.
    EXPECT_EQ(m->fluidGrid(5, 5, 6).periodicFace[2], 1);
}

}  // namespace
}  // namespace norvanta
