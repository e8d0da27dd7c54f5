// On a screen of two device pixels per point the view draws and tracks the
// mouse in device pixels.
#include <QMouseEvent>

#include "tests/view/view_fixture.h"

namespace norvanta::test {
namespace {

void Mouse(QWidget& view, QEvent::Type type, Qt::MouseButton button, QPointF at) {
    QMouseEvent event(type, at, view.mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

TEST(DevicePixels, ViewportsAndMousePositionsAreScaled) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process of its own, as ctest runs it";
    qputenv("QT_SCALE_FACTOR", "2");
    TestApplication();
    TestHost host;
    CountingView view(host);
    view.resize(320, 240);
    view.show();
    ASSERT_TRUE(WaitExposed(view));
    ASSERT_EQ(view.devicePixelRatioF(), 2.0);
    EXPECT_EQ(view.clientWidth(), 640);
    EXPECT_EQ(view.clientHeight(), 480);
    // 1 mm per device pixel; the marker 100 mm right of and 50 mm above the centre.
    AddCube(LoadFluid(*host.model(), {0.3, 0.4, 0}), {0.1, 0.05, 0}, 0.01, 5);
    view.OnDraw();
    QImage image = ReadPixels(view);
    ASSERT_EQ(image.size(), QSize(640, 480));
    Blob marker = FindColour(image, qRgb(255, 255, 0), 0);
    EXPECT_NEAR(marker.centre.x(), 320 + 100 - 0.5, 1);
    EXPECT_NEAR(marker.centre.y(), 240 - 50 - 0.5, 1);
    // The triad's 200-point corner is 400 device pixels.
    const Blob red = FindColour(image, qRgb(255, 0, 0), 6);
    EXPECT_NEAR(red.box.left(), 200 - 66, 3);
    // A middle drag of (20, 15) points pans by (40, 30) device pixels.
    Mouse(view, QEvent::MouseButtonPress, Qt::MiddleButton, {100, 100});
    Mouse(view, QEvent::MouseMove, Qt::MiddleButton, {120, 115});
    Mouse(view, QEvent::MouseButtonRelease, Qt::MiddleButton, {120, 115});
    view.OnDraw();
    const Blob moved = FindColour(ReadPixels(view), qRgb(255, 255, 0), 0);
    EXPECT_NEAR(moved.centre.x() - marker.centre.x(), 40, 1);
    EXPECT_NEAR(moved.centre.y() - marker.centre.y(), 30, 1);
}

}  // namespace
}  // namespace norvanta::test
