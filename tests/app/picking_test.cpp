// Picking with the right button in the program: the face under the cursor,
// its colour in the next frame, the groups each selection mode grows and
// the limits the status bar reports.
#include <QStatusBar>

#include "tests/app/panel_fixture.h"

namespace norvanta::test {
namespace {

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
        for (uint32_t f = 0; f < model().mesh->facets.size(); ++f) {
            if (OnPlane(f, 0, model().gridMin[0])) wall.push_back(f);
            if (OnPlane(f, 0, model().gridMax[0])) farWall.push_back(f);
            if (!OnBox(f)) sphere.push_back(f);
        }
        ASSERT_EQ(wall.size(), 2u);
        ASSERT_EQ(sphere.size(), size_t(kSphereFacets));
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
    QRgb PixelAt(QPoint at) {
        view().OnDraw();
        return ReadPixels(view()).pixel(at) & 0xFFFFFF;
    }
    std::vector<uint32_t> Members(int g) {
        const SelectionGroups& s = *model().selectionGroups;
        std::vector<uint32_t> m(s.groupMembers[size_t(g)].begin(),
                                s.groupMembers[size_t(g)].begin() + s.groupMemberCount[size_t(g)] + 1);
        std::sort(m.begin(), m.end());
        return m;
    }
    QString Status() { return frame().statusBar()->currentMessage(); }

    std::vector<uint32_t> wall, farWall, sphere;
    Vec3 sphereCentre{};
};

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
        view().ClearFaceStates();
        model().selectionGroups->groupCount = 0;
    }
}

TEST_F(Picking, ABackFacingTriangleCannotBePicked) {
    // The +x wall turns its back to the camera and lies behind the -x wall on screen.
    ASSERT_EQ(farWall.size(), 2u);
    const QPoint at = Centroid(farWall[0]);
    ASSERT_GE(view().PickAt(at.x(), at.y()), 1);
    EXPECT_NE(std::find(wall.begin(), wall.end(), view().pickRecord()[2]), wall.end());
    view().OnDraw();
    EXPECT_EQ(Count(0, farWall), 2);
}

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
    model().selectionGroups->groupCount = kMaxSelectionGroups;
    RightClick(Centroid(wall[0]));
    EXPECT_EQ(Type(wall[0]), 0);
    EXPECT_EQ(model().selectionGroups->groupCount, kMaxSelectionGroups);
    EXPECT_EQ(Status(), "At most 100 selection groups.");
}

}  // namespace
}  // namespace norvanta::test
