// What a fluid frame shows through the display hooks: section arrows, the
// body surface from the side of the fluid, contours, the interface and the
// legend.
#include <algorithm>

#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "tests/display/sphere_fixture.h"
#include "tests/view/view_fixture.h"
#include "view/display/quantities.h"

namespace norvanta::test {
namespace {

constexpr QRgb kBlack = qRgb(0, 0, 0);
// The section planes' colours, X, Y and Z.
const Rgb kPlaneColours[3] = {{1, 0, 1}, {0, 1, 1}, {1, 0.5, 0}};

QRgb ToQRgb(const Rgb& c) { return qRgb(int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5)); }

class FluidDrawing : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        view_->SetResultDisplayCalls();
    }

    // A running model's second step on a grid of n^3 wholly fluid cells
    // centred on the origin.
    Model& FluidGrid(int n, double spacing) {
        const double half = (n - 1) * spacing / 2;
        LoadFluid({half, half, half});
        Model& m = model();
        m.cellCount = {n, n, n};
        m.cellSize = {spacing, spacing, spacing};
        EXPECT_TRUE(AllocateCellGrid(m));
        EXPECT_TRUE(InitializeLattice(m));
        const GridView<FluidCell> cells = m.fluidGrid.view();
        for (size_t o = 0; o < cells.size(); ++o) {
            cells.data[o].regionId = 1;
            cells.data[o].fluidFraction = 1.0;
            cells.data[o].materialRow = 2;
        }
        ShowResults(m);
        m.displayQuantity = DisplayQuantity::None;
        m.sectionArrows = {false, false, false};
        for (int p = 0; p < 3; ++p) m.colours[size_t(p) + 1] = kPlaneColours[p];
        view_->SetZoomFactor(15);  // the grid fills two thirds of the height
        return m;
    }

    static void ShowResults(Model& m) {
        m.stepCount = 2;
        m.time = 1;
    }

    int PlanePixels(const QImage& image, int plane) { return FindColour(image, ToQRgb(kPlaneColours[plane]), 8).count; }
};

struct PlaneCase {
    int plane;
    Vec3 velocity;  // in the plane
};

class SectionArrows : public FluidDrawing, public testing::WithParamInterface<PlaneCase> {};

TEST_P(SectionArrows, AreDrawnInTheirPlanesColour) {
    const PlaneCase& c = GetParam();
    Model& m = FluidGrid(21, 0.01);
    for (size_t o = 0; o < m.fluidGrid.size(); ++o) m.fluidGrid.view().data[o].velocity = c.velocity;
    m.sectionArrows[size_t(c.plane)] = true;
    m.resultTab = 0;
    m.arrowScale[0] = 0.006;
    const QImage image = Frame();
    EXPECT_GT(PlanePixels(image, c.plane), 200);
    for (int other = 0; other < 3; ++other) {
        if (other == c.plane) continue;
        EXPECT_EQ(PlanePixels(image, other), 0) << other;
    }
    // Seen along z the arrows point the way of their vector on screen.
    const Blob arrows = FindColour(image, ToQRgb(kPlaneColours[c.plane]), 8);
    if (c.velocity[0] != 0) {
        EXPECT_GT(arrows.box.width(), arrows.box.height() / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Planes, SectionArrows,
                         testing::Values(PlaneCase{0, {0, 1, 0}}, PlaneCase{1, {1, 0, 0}}, PlaneCase{2, {1, 0.5, 0}}));

struct TabCase {
    const char* name;
    int tab;
    bool fieldGrid;
    bool drawn;
};

class ArrowTabs : public FluidDrawing, public testing::WithParamInterface<TabCase> {};

TEST_P(ArrowTabs, DrawOnlyTheVectorsThereAre) {
    const TabCase& c = GetParam();
    Model& m = FluidGrid(21, 0.01);
    if (c.fieldGrid) {
        ASSERT_TRUE(AllocFieldGrid(m));
        for (size_t o = 0; o < m.fieldGrid.size(); ++o) {
            m.fieldGrid.data()[o].electricField = {1, 0, 0};
            m.fieldGrid.data()[o].magneticField = {0, 1, 0};
        }
    }
    for (size_t o = 0; o < m.fluidGrid.size(); ++o) m.fluidGrid.view().data[o].velocity = {1, 1, 0};
    m.sectionArrows[2] = true;
    m.resultTab = c.tab;
    m.arrowScale[size_t(c.tab)] = 0.006;
    const QImage image = Frame();
    if (c.drawn) {
        EXPECT_GT(PlanePixels(image, 2), 200);
    } else {
        EXPECT_EQ(PlanePixels(image, 2), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, ArrowTabs,
                         testing::Values(TabCase{"pressure", 1, true, false}, TabCase{"temperature", 2, true, false},
                                         TabCase{"electricWithoutFieldGrid", 3, false, false},
                                         TabCase{"magneticWithoutFieldGrid", 4, false, false},
                                         TabCase{"electric", 3, true, true}, TabCase{"magnetic", 4, true, true}),
                         [](const auto& info) { return info.param.name; });

// Each channel over the brightest: a lit colour's hue.
std::array<double, 3> Hue(QRgb p) {
    const double top = std::max({qRed(p), qGreen(p), qBlue(p), 1});
    return {qRed(p) / top, qGreen(p) / top, qBlue(p) / top};
}

TEST_F(FluidDrawing, ContourOfALinearFieldHasTheColourOfItsLevel) {
    Model& m = FluidGrid(21, 0.01);
    // T from 300 to 400 K across x; the level a quarter of the way up.
    for (size_t o = 0; o < m.fluidGrid.size(); ++o) {
        FluidCell& c = m.fluidGrid.view().data[o];
        c.temperature = 350 + 500 * c.centre[0];
    }
    m.temperatureContour = true;
    m.isoLevel[1] = 325;
    view_->ProjectAlongX();
    const QImage image = Frame();
    // Counted cells run from 2 to N - 4: the range is 310 .. 385 K, so the
    // level maps to s = 0.2, the colour (0.2, 0.64, 0.8).
    const QRgb centre = image.pixel(kWidth / 2, kHeight / 2);
    ASSERT_NE(centre & 0xFFFFFF, kBlack & 0xFFFFFF);
    const auto hue = Hue(centre);
    const Rgb expected = ColourMap(325, 310, 75);
    EXPECT_NEAR(hue[0], expected.red / expected.blue, 0.05);
    EXPECT_NEAR(hue[1], expected.green / expected.blue, 0.05);
    EXPECT_EQ(hue[2], 1);
}

TEST_F(FluidDrawing, ContourOfAUniformFieldIsNotDrawn) {
    Model& m = FluidGrid(21, 0.01);
    for (size_t o = 0; o < m.fluidGrid.size(); ++o) m.fluidGrid.view().data[o].temperature = 330;
    m.temperatureContour = true;
    m.isoLevel[1] = 330;
    view_->ProjectAlongX();
    const QImage image = Frame();
    EXPECT_EQ(CountNot(image, kBlack, QRect(200, 0, kWidth - 200, kHeight)), 0);
}

TEST_F(FluidDrawing, InterfaceIsBlue) {
    Model& m = FluidGrid(21, 0.01);
    m.twoFluid = true;
    m.showInterfaces = true;
    IsoSurface& interface = m.interfaceSurface;
    const auto nodes = interface.NodeCounts();
    for (int i = 0; i < nodes[0]; ++i)
        for (int j = 0; j < nodes[1]; ++j)
            for (int k = 0; k < nodes[2]; ++k) interface.FieldAt(i, j, k) = k - 9.5;
    ASSERT_TRUE(interface.Polygonise(m.cellSize, 0));
    interface.FinishVertices(m.halfExtent, m.cellSize);
    ASSERT_GT(interface.TriangleCount(), 0);
    const QImage image = Frame();
    const QRgb centre = image.pixel(kWidth / 2, kHeight / 2);
    const auto hue = Hue(centre);
    EXPECT_EQ(hue[2], 1);
    EXPECT_NEAR(hue[0], 0.2, 0.05);
    EXPECT_NEAR(hue[1], 0.2, 0.05);
}

TEST_F(FluidDrawing, LegendShowsTenBandsFromBlueToRedAndItsTexts) {
    Model& m = FluidGrid(9, 0.01);
    m.displayQuantity = DisplayQuantity::Temperature;
    for (size_t o = 0; o < m.fluidGrid.size(); ++o) m.fluidGrid.view().data[o].temperature = 300 + o % 7;
    const QImage image = Frame();
    // Band b spans y 100 + 20 b to 120 + 20 b on the 640 x 480 canvas.
    std::array<std::array<double, 3>, 10> bands{};
    for (int b = 0; b < 10; ++b) {
        const QRgb p = image.pixel(40, 110 + 20 * b);
        bands[size_t(b)] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
        if (b == 0) continue;
        EXPECT_LT(bands[size_t(b)][0], bands[size_t(b - 1)][0]) << "red falls downwards, band " << b;
        EXPECT_GT(bands[size_t(b)][2], bands[size_t(b - 1)][2]) << "blue rises downwards, band " << b;
    }
    EXPECT_GT(bands[0][0], 4 * bands[0][2]);
    EXPECT_GT(bands[9][2], 4 * bands[9][0]);
    EXPECT_GT(bands[4][1], bands[4][0]);
    EXPECT_GT(bands[4][1], bands[4][2]);
    // Neither the bar's edges nor the space between its bands are left.
    EXPECT_EQ(CountNot(image, kBlack, QRect(52, 100, 100, 200)), 0);
    // The four text rows in white: title, unit, maximum and minimum.
    ASSERT_NE(view_->fontListBase(), 0u);
    for (int baseline : {60, 75, 90, 320})
        EXPECT_GT(FindColour(image, qRgb(255, 255, 255), 0, QRect(20, baseline - 12, 200, 13)).count, 15) << baseline;
    EXPECT_EQ(FindColour(image, qRgb(255, 255, 255), 0, QRect(20, 100, 200, 200)).count, 0);
}

// The sphere fixture with p = 1000 Pa/m x: the side of the sphere towards the
// viewer is red from +x and blue from -x. An inside-out surface shows the far
// side instead.
TEST_F(FluidDrawing, SphereShowsTheColourOfItsNearSideFromBothEnds) {
    host_.model_ = test_support::SphereModel(20);
    Model& m = model();
    test_support::WritePressure(m, [](const Vec3& p) { return 1000 * p[0]; });
    m.view.geometryLoaded = true;
    for (size_t c = 0; c < 3; ++c) {
        m.view.lightPositions[0][c] = float(-1.5 * m.halfExtent[c]);
        m.view.lightPositions[1][c] = float(1.5 * m.halfExtent[c]);
    }
    m.view.lightPositions[0][3] = m.view.lightPositions[1][3] = 1;
    ShowResults(m);
    m.displayQuantity = DisplayQuantity::Pressure;
    m.panel.currentRegion = test_support::kSphereRegion;
    view_->SetZoomFactor(10);
    for (bool flip : {false, true}) {
        view_->ProjectAlongX();
        if (flip) view_->FlipProjection();
        const QImage image = Frame();
        // Eye-space depth grows towards the viewer.
        const bool plusXNear = view_->modelViewMatrix()[2] > 0;
        const QRgb centre = image.pixel(kWidth / 2, kHeight / 2);
        ASSERT_NE(centre & 0xFFFFFF, kBlack & 0xFFFFFF) << flip;
        if (plusXNear) {
            EXPECT_GT(qRed(centre), 3 * qBlue(centre)) << "from +x";
        } else {
            EXPECT_GT(qBlue(centre), 3 * qRed(centre)) << "from -x";
        }
    }
    // The frame put the force on the sphere's record.
    EXPECT_NE(m.regions[test_support::kSphereRegion]->force[0], 0);
}

}  // namespace
}  // namespace norvanta::test

namespace norvanta::test {
namespace {

// An arrow at the origin, drawn inside a frame after the fluid drawing has
// set the projection.
class ArrowDrawing : public FluidDrawing {
protected:
    QImage DrawOne(const Vec3& vector, double min, double range) {
        view_->calls.drawFluidResults = [this, vector, min, range] {
            view_->DrawFluidResults();
            const double position[3] = {0, 0, 0};
            drawn_ = vector;
            view_->DrawArrow(position, drawn_.data(), min, range);
        };
        return Frame();
    }
    Vec3 drawn_{};
};

TEST_F(ArrowDrawing, IsEightRadiiLongInTheColourOfItsLength) {
    FluidGrid(9, 0.01);
    view_->SetZoomFactor(10);
    // |halfExtent| / 100 is the radius at the maximum: 8 radii are 40 pixels.
    const QImage image = DrawOne({0.6, 0.8, 0}, 0, 1);
    EXPECT_NEAR(drawn_[0], 0.6, 1e-12);
    EXPECT_NEAR(drawn_[1], 0.8, 1e-12);
    const QRect around(kWidth / 2 - 60, kHeight / 2 - 60, 120, 120);
    int red = 0;
    QRect box;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 40 || qGreen(p) > qRed(p) / 4 || qBlue(p) > qRed(p) / 4) continue;
            ++red;
            box |= QRect(x, y, 1, 1);
        }
    ASSERT_GT(red, 100);
    // Up and to the right at (0.6, 0.8): 24 pixels across, 32 up, plus the head's width.
    EXPECT_GE(box.left(), kWidth / 2 - 10);
    EXPECT_NEAR(box.bottom(), kHeight / 2, 10);
    EXPECT_NEAR(box.top(), kHeight / 2 - 32, 8);
    EXPECT_NEAR(box.right(), kWidth / 2 + 24, 10);
}

TEST_F(ArrowDrawing, ZeroVectorOrRangeDrawsNothing) {
    FluidGrid(9, 0.01);
    const QRect around(200, 0, kWidth - 200, kHeight);
    EXPECT_EQ(CountNot(DrawOne({0, 0, 0}, 0, 1), kBlack, around), 0);
    EXPECT_EQ(CountNot(DrawOne({1, 0, 0}, 1, 0), kBlack, around), 0);
    EXPECT_EQ(CountNot(DrawOne({1, 0, 0}, -1, 1), kBlack, around), 0);
}

}  // namespace
}  // namespace norvanta::test

namespace norvanta::test {
namespace {

// Rows of the area holding the colour, grouped into runs of adjacent rows.
int RowBands(const QImage& image, QRgb colour, const QRect& area) {
    int bands = 0;
    bool previous = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool hit = FindColour(image, colour, 8, QRect(area.left(), y, area.width(), 1)).count > 0;
        if (hit && !previous) ++bands;
        previous = hit;
    }
    return bands;
}

TEST_F(FluidDrawing, StreamlinesAppearAlongTheTracedLinesWhenShown) {
    constexpr int n = 21;
    Model& m = FluidGrid(n, 0.01);
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                cells(i, j, k).velocity = {1, 0, 0};
                const bool face = i == 1 && j >= 1 && j <= n - 2 && k >= 1 && k <= n - 2;
                cells(i, j, k).cellKind = face ? kCellInflow : kCellInterior;
            }
    m.resultTab = 0;
    m.streamlineInterval = 2;
    // Every point has the largest speed, so every line is the map's top colour.
    const QRgb fastest = ToQRgb(ColourMap(1, 0, 1));
    // The picture right of the axis triad, whose x axis is red as well.
    const QRect picture(kWidth / 4, 0, kWidth - kWidth / 4, kHeight);
    m.streamlinesShown = false;
    EXPECT_EQ(FindColour(Frame(), fastest, 8, picture).count, 0);

    m.streamlinesShown = true;
    const QImage image = Frame();
    const Blob lines = FindColour(image, fastest, 8, picture);
    EXPECT_GT(lines.count, 1000);
    // Seen along z: one horizontal line per seed row j = 1, 3, .., 19, from
    // the inflow plane to the grid's end, two thirds of the height apart.
    EXPECT_EQ(RowBands(image, fastest, picture), (n - 2 + 1) / 2);
    EXPECT_GT(lines.box.height(), kHeight / 2);
    EXPECT_GT(lines.box.width(), kWidth / 3);
}

}  // namespace
}  // namespace norvanta::test
