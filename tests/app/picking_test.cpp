// Picking with the right button in the program: the face under the cursor,
// its colour in the next frame, the groups each selection mode grows and
// the limits the status bar reports.
#include <QAbstractButton>
#include <QListWidget>
#include <QStatusBar>

#include "files/number_text.h"
#include "tests/support/tetrahedron_bar.h"

#include "tests/app/panel_fixture.h"

namespace norvanta::test {
namespace {

// Loads an example model, turns the camera along x and clicks on window pixels computed from facet
// positions. A pick takes two steps: PickAt fills the view's pick record, and the next OnDraw
// turns it into surface types and a selection group and resets the record to kNoPick. RightClick
// runs both steps, so a test that wants to read the record calls PickAt itself before drawing. The
// Apply fixtures select region 2 in the tree first; the apply button then gives the picked faces
// to that region, with new types and an updated area.
constexpr int kSphereFacets = 572;

class Picking : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        Open(kImportStl, ExamplePath("body_in_box.stl"));
        ASSERT_TRUE(model().geometryPresent);
        // Turned to look at the -x wall from within the box.
        Trigger(kProjectionX);
        Trigger(kFlipProjection);
        view().OnDraw();
        // Facets are sorted by position, so the tests need no facet numbers from the file.
        // Ascending f leaves the vectors in order, which lets the sorted result of Members() be
        // compared with `wall` directly.
        for (uint32_t f = 0; f < model().mesh->facets.size(); ++f) {
            if (OnPlane(f, 0, model().gridMin[0])) wall.push_back(f);
            if (OnPlane(f, 0, model().gridMax[0])) farWall.push_back(f);
            if (!OnBox(f)) sphere.push_back(f);
        }
        ASSERT_EQ(wall.size(), 2u);
        ASSERT_EQ(sphere.size(), size_t(kSphereFacets));
        // The mean of 3 * 572 = 1716 facet corners; a vertex shared by several facets counts once
        // for each of them.
        for (uint32_t f : sphere)
            for (size_t k = 0; k < 3; ++k)
                for (size_t c = 0; c < 3; ++c)
                    sphereCentre[c] += model().mesh->facets[f].vertices[k][c] / (3.0 * kSphereFacets);
    }

    bool OnPlane(uint32_t f, size_t axis, double plane) {
        const auto& v = model().mesh->facets[f].vertices;
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(v[k][axis] - plane) > 1e-9) return false;
        return true;
    }
    // Compares with the six planes of the model's grid bounds, so it relies on the box filling
    // those bounds to within 1e-9. SetUp counts whatever is left over as the sphere.
    bool OnBox(uint32_t f) {
        for (size_t c = 0; c < 3; ++c)
            if (OnPlane(f, c, model().gridMin[c]) || OnPlane(f, c, model().gridMax[c])) return true;
        return false;
    }
    QPoint Centroid(uint32_t f) {
        const auto& v = model().mesh->facets[f].vertices;
        Vec3 c{};
        for (size_t k = 0; k < 3; ++k) c[k] = (v[0][k] + v[1][k] + v[2][k]) / 3;
        return ToWindow(view(), c).toPoint();
    }
    // A right click as the user makes it; the frame it asks for runs.
    void RightClick(QPoint at) {
        QTest::mouseClick(&view(), Qt::RightButton, {}, at);
        ProcessEvents();
    }
    void Mode(int command) { Trigger(command); }
    int32_t Type(uint32_t f) { return model().mesh->facets[f].surfaceType; }
    int Count(int32_t type, const std::vector<uint32_t>& faces) {
        int n = 0;
        for (uint32_t f : faces) n += Type(f) == type;
        return n;
    }
    // Draws first, so a pick still waiting in the record is processed before the colour is read.
    // The mask drops the alpha byte.
    QRgb PixelAt(QPoint at) {
        view().OnDraw();
        return ReadPixels(view()).pixel(at) & 0xFFFFFF;
    }
    // groupMemberCount holds the index of the last member, not the number of members, hence the +
    // 1: the wall's two triangles are stored as 1.
    std::vector<uint32_t> Members(int g) {
        const SelectionGroups& s = *model().selectionGroups;
        std::vector<uint32_t> m(s.groupMembers[size_t(g)].begin(),
                                s.groupMembers[size_t(g)].begin() + s.groupMemberCount[size_t(g)] + 1);
        std::sort(m.begin(), m.end());
        return m;
    }
    QString Status() { return frame().statusBar()->currentMessage(); }
    QAbstractButton& Button(const char* name) { return *qobject_cast<QAbstractButton*>(panel().control(name)); }

    std::vector<uint32_t> wall, farWall, sphere;
    Vec3 sphereCentre{};
};

// Compares channel by channel and ignores alpha: with tolerance 2, a red of 51 accepts 49 to 53.
bool Near(QRgb a, QRgb b, int tolerance = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST_F(Picking, AWallTriangleCyclesInflowOutflowNone) {
    const QPoint at = Centroid(wall[0]);
    ASSERT_GE(view().PickAt(at.x(), at.y()), 1);
    EXPECT_EQ(view().pickRecord()[1], CPickOpenGLView::kFaceCategoryName);
    EXPECT_EQ(view().pickRecord()[2], wall[0]) << "the triangle under the cursor is the picked face";
    view().OnDraw();
    EXPECT_EQ(Type(wall[0]), 1);
    // The frame has used up the pick. A record left filled would let the OnDraw inside PixelAt
    // step the type again, from 1 to 2.
    EXPECT_EQ(view().pickRecord()[2], CPickOpenGLView::kNoPick);
    const QRgb inflow = PixelAt(at);
    EXPECT_TRUE(Near(inflow, qRgb(51, 51, 51))) << std::hex << inflow;
    const SelectionGroups& s = *model().selectionGroups;
    ASSERT_EQ(s.groupCount, 1);
    EXPECT_EQ(Members(0), wall);
    EXPECT_NEAR(s.groupArea[0], 3.6e-3, 1e-9);
    EXPECT_EQ(Count(1, wall), 2);

    RightClick(at);
    EXPECT_EQ(Count(2, wall), 2) << "the click's own frame processed the pick";
    const QRgb outflow = PixelAt(at);
    EXPECT_TRUE(Near(outflow, qRgb(0, 0, 255))) << std::hex << outflow;
    EXPECT_EQ(s.groupCount, 1);

    RightClick(at);
    EXPECT_EQ(Count(0, wall), 2);
    EXPECT_EQ(s.groupCount, 0);
    EXPECT_FALSE(Near(PixelAt(at), qRgb(0, 0, 255)));
}

// One click and what it should leave behind: `type` is the surface type to count, the two taken
// fields say how many facets of the sphere and the wall have it, and `groups` is 0 for a refused
// click.
struct ModeRow {
    const char* name;
    int command;
    bool onSphere;
    int32_t type;
    int sphereTaken, wallTaken, groups;
};

TEST_F(Picking, EachSelectionModeGrowsItsGroup) {
    const ModeRow rows[] = {
        {"surface: the wall", kSelectSurface, false, 1, 0, 2, 1},
        {"surface: a quad of the sphere", kSelectSurface, true, 1, 2, 0, 1},
        {"volume: the sphere", kSelectRegion, true, -1, kSphereFacets, 0, 1},
        {"curved surfaces: the sphere", kSelectCurvedSurfaces, true, 1, kSphereFacets, 0, 1},
        {"inertial flow: the wall", kSelectInertialFlow, false, 3, 0, 2, 1},
        {"periodic: the wall", kSelectPeriodic, false, 5, 0, 2, 1},
        {"periodic refuses an oblique facet", kSelectPeriodic, true, 5, 0, 0, 0},
    };
    // A facet of the sphere facing the camera in front of the wall.
    const Vec3& c = sphereCentre;
    // The offsets of 3 and 2 mm put the pixel about 3.6 mm from the centre of a sphere of 10 mm
    // radius: still on the sphere, but on a facet oblique to the axes, as the last row needs.
    const QPoint onSphere = ToWindow(view(), {c[0], c[1] + 0.003, c[2] + 0.002}).toPoint();
    for (const ModeRow& row : rows) {
        SCOPED_TRACE(row.name);
        Mode(row.command);
        RightClick(row.onSphere ? onSphere : Centroid(wall[1]));
        EXPECT_EQ(Count(row.type, sphere), row.sphereTaken);
        EXPECT_EQ(Count(row.type, wall), row.wallTaken);
        EXPECT_EQ(model().selectionGroups->groupCount, row.groups);
        if (row.groups) {
            EXPECT_EQ(int(Members(0).size()), row.sphereTaken + row.wallTaken);
        }
        // Back to none for the next row.
        for (MeshElement& f : model().mesh->facets) f.surfaceType = 0;
        // The types, the view's face states and the group count are reset together. A group left
        // over would make the next row's count 2 and leave the old group at index 0.
        view().ClearFaceStates();
        model().selectionGroups->groupCount = 0;
    }
}

TEST_F(Picking, ABackFacingTriangleCannotBePicked) {
    // The +x wall turns its back to the camera and lies behind the -x wall on screen.
    ASSERT_EQ(farWall.size(), 2u);
    const QPoint at = Centroid(farWall[0]);
    ASSERT_GE(view().PickAt(at.x(), at.y()), 1);
    // Either triangle of the -x wall will do, since the far wall's centroid may fall on either
    // side of its diagonal.
    EXPECT_NE(std::find(wall.begin(), wall.end(), view().pickRecord()[2]), wall.end());
    view().OnDraw();
    EXPECT_EQ(Count(0, farWall), 2);
}

// A group's index is its position, not a lasting name: retyping keeps the position, while removing
// group 0 turns group 1 into group 0 with its members and their types unchanged.
TEST_F(Picking, RetypingAndRemovingTheFirstOfTwoGroupsLeavesTheSecond) {
    const QPoint onWall = Centroid(wall[0]);
    RightClick(onWall);
    Mode(kSelectCurvedSurfaces);
    RightClick(ToWindow(view(), sphereCentre).toPoint());
    const SelectionGroups& s = *model().selectionGroups;
    ASSERT_EQ(s.groupCount, 2);
    const std::vector<uint32_t> sphereGroup = Members(1);
    EXPECT_EQ(int(sphereGroup.size()), kSphereFacets);

    Mode(kSelectSurface);
    RightClick(onWall);  // outflow, in place
    EXPECT_EQ(s.groupCount, 2);
    EXPECT_EQ(Members(0), wall);
    EXPECT_EQ(Members(1), sphereGroup);
    RightClick(onWall);  // none: the wall's group goes, the sphere's moves down
    ASSERT_EQ(s.groupCount, 1);
    EXPECT_EQ(Members(0), sphereGroup);
    EXPECT_EQ(Count(1, sphere), kSphereFacets);
    EXPECT_EQ(Count(0, wall), 2);
}

TEST_F(Picking, TheHundredAndFirstGroupIsRefusedInTheStatusBar) {
    // Raising the count without filling the groups is enough to make the next pick the 101st. The
    // refusal must leave no half-done pick, so the facet's type is checked as well as the count.
    model().selectionGroups->groupCount = kMaxSelectionGroups;
    RightClick(Centroid(wall[0]));
    EXPECT_EQ(Type(wall[0]), 0);
    EXPECT_EQ(model().selectionGroups->groupCount, kMaxSelectionGroups);
    EXPECT_EQ(Status(), "At most 100 selection groups.");
}

// The first added object is region 2. It is selected here, before a test picks anything, so that
// Apply has a region to give the faces to.
class ApplyPicked : public Picking {
protected:
    void SetUp() override {
        Picking::SetUp();
        AddObjects(1);
        Click(Object(2));
        ASSERT_EQ(model().panel.currentRegion, 2);
        ASSERT_TRUE(Shown("applyButton"));
    }
    RegionRecord& Item1() { return *Region(model(), 2); }
    void Apply() {
        QTest::mouseClick(panel().control("applyButton"), Qt::LeftButton);
        ProcessEvents();
    }
};

TEST_F(ApplyPicked, TheSphereInVolumeModeBecomesTheObjectsSurface) {
    Mode(kSelectRegion);
    const QPoint onSphere = ToWindow(view(), sphereCentre).toPoint();
    RightClick(onSphere);
    ASSERT_EQ(Count(-1, sphere), kSphereFacets);
    Apply();
    EXPECT_EQ(Count(100, sphere), kSphereFacets);
    int owned = 0;
    for (uint32_t f : sphere) owned += model().mesh->facets[f].ownerRegion == 2;
    EXPECT_EQ(owned, kSphereFacets);
    // The polyhedron of 572 facets has a little less area than the sphere of 10 mm.
    const double sphereArea = 4 * 3.141592653589793 * 0.01 * 0.01;
    // The full sphere has about 1.2566e-3, so the area must lie between 98 % of that, about
    // 1.2315e-3, and the full value.
    EXPECT_LT(Item1().area, sphereArea);
    EXPECT_GT(Item1().area, 0.98 * sphereArea);
    EXPECT_EQ(Text("areaReadout"), QString::fromStdString(FormatGeneral(Item1().area, 15)));
    const QRgb applied = PixelAt(onSphere);
    EXPECT_TRUE(Near(applied, qRgb(51, 128, 128), 6)) << std::hex << applied;
    EXPECT_FALSE(model().twoFluid) << "the object has the Environment's air";
}

// The plasma pass comes first because it leaves the model with one fluid, so clearing its pick is
// enough; the pass that makes two fluids runs last and needs no undoing.
TEST_F(ApplyPicked, AWaterObjectInAirMakesTwoFluidsButNotWithPlasma) {
    for (const bool plasma : {true, false}) {
        SCOPED_TRACE(plasma ? "plasma" : "no plasma");
        model().plasma = plasma;
        model().compressible = true;
        Button("fluidRadio").click();
        qobject_cast<QListWidget*>(panel().control("fluidList"))->setCurrentRow(1);  // water
        Button("selectButton").click();
        // The fluids start at table row 2, so row 1 of the list is material row 3.
        ASSERT_EQ(Item1().materialRow, 3);
        Click(Object(2));  // a region item selected last
        RightClick(Centroid(wall[0]));
        ASSERT_EQ(Count(1, wall), 2);
        Apply();
        EXPECT_EQ(model().twoFluid, !plasma);
        EXPECT_EQ(model().compressible, plasma);
        if (plasma) {
            EXPECT_EQ(Count(100, wall), 2);
            for (MeshElement& f : model().mesh->facets) f.surfaceType = 0;
            view().ClearFaceStates();
            model().selectionGroups->groupCount = 0;
            continue;
        }
        EXPECT_EQ(model().secondFluid, 3);
        EXPECT_TRUE(Shown("showInterfaces"));
        EXPECT_EQ(Count(101, wall), 2);
        EXPECT_EQ(model().mesh->facets[wall[0]].secondFluidFacet, 1);
        // The plasma pass applied the same wall to this object before; the area is still that of
        // one wall, not 7.2e-3.
        EXPECT_NEAR(Item1().area, 3.6e-3, 1e-9);
    }
}

TEST_F(ApplyPicked, NothingPickedChangesNoOwner) {
    const bool solid = Item1().isSolid;
    Apply();
    for (const MeshElement& f : model().mesh->facets) EXPECT_EQ(f.ownerRegion, 0);
    EXPECT_EQ(Item1().isSolid, solid);
    EXPECT_EQ(Item1().geometryApplied, 0);
}

// The same steps on a mesh of tetrahedra. A face is addressed by one number f, meaning side f % 4
// of tetrahedron f / 4: face 10 is side 2 of tetrahedron 2.
class ApplyOnBar : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        Open(kImportMsh, ExamplePath("bar.msh"));
        ASSERT_EQ(model().analysisKind, AnalysisKind::FiniteElement);
        AddObjects(1);
        Click(Object(2));
        ASSERT_EQ(model().panel.currentRegion, 2);
    }
    // The qualifier is needed because this member hides the free function of the same name.
    std::vector<uint32_t> EndFaces(double plane) { return test::EndFaces(*model().mesh, plane); }
    // A right click on the centroid of tetrahedron face f, seen along x from
    // the side of the face.
    void PickFace(uint32_t f, unsigned cameraKind) {
        Trigger(kProjectionX);
        // The flip acts on the x view, so it comes after kProjectionX. Kind 4 serves the gridMax
        // end, kind 1 the gridMin end.
        if (cameraKind == 4) Trigger(kFlipProjection);
        view().OnDraw();
        const MeshElement& t = model().mesh->tetrahedra[f / 4];
        Vec3 c{};
        for (int k : kTetrahedronFaces[f % 4])
            for (size_t a = 0; a < 3; ++a) c[a] += model().mesh->nodeCoordinates[t.nodes[size_t(k)]][a] / 3;
        const QPoint at = ToWindow(view(), c).toPoint();
        ASSERT_GE(view().PickAt(at.x(), at.y()), 1);
        // Read before OnDraw, which would reset the record; a pixel that hits another face is
        // reported here.
        ASSERT_EQ(view().pickRecord()[2], f);
        view().OnDraw();
    }
    void Apply() {
        QTest::mouseClick(panel().control("applyButton"), Qt::LeftButton);
        ProcessEvents();
    }
    int32_t FaceType(uint32_t f) { return model().mesh->tetrahedra[f / 4].faceTypes[f % 4]; }
};

TEST_F(ApplyOnBar, AnEndPickedAndAppliedThenBothEnds) {
    const std::vector<uint32_t> start = EndFaces(model().gridMin[0]), end = EndFaces(model().gridMax[0]);
    ASSERT_FALSE(start.empty());
    ASSERT_FALSE(end.empty());
    PickFace(start[start.size() / 2], 1);
    for (uint32_t f : start) EXPECT_EQ(FaceType(f), 1) << "the pick grows over the whole end";
    EXPECT_EQ(model().selectionGroups->groupMemberCount[0] + 1, int(start.size()));
    Apply();
    for (uint32_t f : start) {
        EXPECT_EQ(FaceType(f), 200);
        const MeshElement& t = model().mesh->tetrahedra[f / 4];
        EXPECT_EQ(t.faceRegions[f % 4], 2);
        // Apply marks the face's three corners with the region as well as the face itself.
        for (int v : kTetrahedronFaces[f % 4]) EXPECT_EQ(t.vertexRegions[size_t(v)], 2);
    }
    EXPECT_NEAR(Region(model(), 2)->area, 1e-4, 1e-12);
    EXPECT_EQ(Text("areaReadout"), QString::fromStdString(FormatGeneral(Region(model(), 2)->area, 15)));

    PickFace(end[0], 4);
    Apply();
    for (uint32_t f : end) EXPECT_EQ(FaceType(f), 200);
    // The second end adds its 1e-4 to the first one's; applying again does not replace the earlier
    // faces.
    EXPECT_NEAR(Region(model(), 2)->area, 2e-4, 1e-12);
}

}  // namespace
}  // namespace norvanta::test
