// What one frame puts on screen: the axis triad in its corner, the pickable
// body and the depth buffer it is drawn with.
#include "tests/view/view_fixture.h"

namespace norvanta::test {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);

using FrameDrawing = ViewTest;

TEST_F(FrameDrawing, TriadSitsInTheBottomLeftCornerAlongTheAxes) {
    const QImage image = Frame();
    // The triad's viewport is the 200 x 200 corner, its projection +-15, the
    // axes 5 long: each axis runs 33 pixels either side of (100, 100).
    const QRect corner(0, kHeight - 200, 200, 200);
    const QPointF centre(100, kHeight - 100);
    const Blob red = FindColour(image, kRed, 6, corner);
    const Blob green = FindColour(image, kGreen, 6, corner);
    ASSERT_GT(red.count, 40);
    ASSERT_GT(green.count, 40);
    EXPECT_EQ(FindColour(image, kRed).count, red.count) << "red outside the triad's corner";
    EXPECT_EQ(FindColour(image, kGreen).count, green.count) << "green outside the triad's corner";
    // X runs left to right through the centre, its cone and label to the right.
    EXPECT_NEAR(red.box.left(), centre.x() - 33, 2);
    EXPECT_NEAR(red.box.right(), centre.x() + 41, 8);
    EXPECT_GT(FindColour(image, kRed, 6, QRect(int(centre.x()) - 25, int(centre.y()) - 2, 10, 4)).count, 8);
    // Y runs bottom to top, its label above the cone.
    EXPECT_NEAR(green.box.bottom(), centre.y() + 33, 2);
    EXPECT_LT(green.box.top(), centre.y() - 40);
    EXPECT_GT(FindColour(image, kGreen, 6, QRect(int(centre.x()) - 2, int(centre.y()) + 15, 4, 10)).count, 8);
    // Z points at the viewer: its cone and label are seen at the centre only.
    const Blob blue = FindColour(image, kBlue, 6, corner);
    EXPECT_GT(blue.count, 0);
    EXPECT_LT(blue.box.width(), 30);
}

TEST_F(FrameDrawing, WithoutGeometryOnlyTheTriadIsDrawn) {
    const QImage image = Frame();
    const QRect outsideCorner(200, 0, kWidth - 200, kHeight);
    EXPECT_EQ(CountNot(image, qRgb(0, 0, 0), outsideCorner), 0);
    EXPECT_GT(CountNot(image, qRgb(0, 0, 0)), 100);
}

TEST_F(FrameDrawing, PickableBodyIsLitGreyAndTypedFacesKeepTheirColour) {
    FemMesh& mesh = LoadFluid({0.3, 0.4, 0});  // 1 mm per pixel at zoom 10
    AddCube(mesh, {0, 0, 0}, 0.1, 0);
    AddCube(mesh, {0.15, 0.15, 0}, 0.02, 5);
    const QImage image = Frame();

    const Blob yellow = FindColour(image, kYellow, 0);
    EXPECT_NEAR(yellow.centre.x(), kWidth / 2 + 150, 1);
    EXPECT_NEAR(yellow.centre.y(), kHeight / 2 - 150, 1);
    EXPECT_NEAR(yellow.box.width(), 40, 1);
    // The grey cube: 200 pixels wide, lit, so neither black nor one flat colour.
    const QRect body(kWidth / 2 - 95, kHeight / 2 - 95, 190, 190);
    EXPECT_EQ(CountNot(image, qRgb(0, 0, 0), body), body.width() * body.height());
    const QRgb sample = image.pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(qGray(sample), 60);
    EXPECT_LT(std::abs(qRed(sample) - qBlue(sample)), 40) << "light grey, not a type colour";
    EXPECT_EQ(CountNot(image, qRgb(0, 0, 0), QRect(kWidth / 2 + 110, kHeight / 2 - 20, 20, 40)), 0);
}

TEST_F(FrameDrawing, BackgroundComesFromTheModelAtTheFollowingFrame) {
    FemMesh& mesh = LoadFluid({0.3, 0.4, 0});
    AddCube(mesh, {0, 0, 0}, 0.01, 0);
    model().colours[0] = {0.5, 0.25, 0.75};
    Frame();  // the first frame cleared with the colour before it
    const QImage image = Frame();
    const QRgb corner = image.pixel(kWidth - 5, 5);
    EXPECT_NEAR(qRed(corner), 128, 1);
    EXPECT_NEAR(qGreen(corner), 64, 1);
    EXPECT_NEAR(qBlue(corner), 191, 1);
}

TEST_F(FrameDrawing, FramesUseTheDeepestDepthBufferOffered) {
    // Mesa offers 32 bits; the view keeps its own depth buffer for them.
    EXPECT_EQ(view_->depthBits(), 32);
}

}  // namespace
}  // namespace norvanta::test
