#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "view/display/cylindrical.h"
#include "view/display/quantities.h"

namespace norvanta {
namespace {

TEST(LegendValueText, PrintsAsPercentGInTheCLocale) {
    for (double v : {0.0, 1.5, -2.25e-7, 1e7, 123456789.0, 100000.0, 0.0001234567}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "max = %g", v);
        EXPECT_EQ(LegendValueText("max", v), expected);
    }
}

std::unique_ptr<Model> CylindricalModel(double radius) {
    auto m = std::make_unique<Model>();
    m->cylindrical = true;
    m->cylinderRadius = radius;
    return m;
}

TEST(CylindricalDisplay, PlacesPointsOnTheCylinderAndTurnsOffsetsWithThem) {
    const CylindricalDisplay cylinder(*CylindricalModel(2.0));
    ASSERT_TRUE(cylinder.on());
    // A quarter turn round: x = R pi / 2 at height y = 1 over the surface.
    const Vec3 at = {2.0 * M_PI / 2, 1.0, 0.5};
    const Vec3 p = cylinder.Place(at);
    EXPECT_NEAR(p[0], 3.0, 1e-12);
    EXPECT_NEAR(p[1], -2.0, 1e-12);
    EXPECT_EQ(p[2], 0.5);
    // Outwards (+y) there points along +x; along the grid's x points along -y.
    const Vec3 up = cylinder.Turn({0, 1, 0}, at), along = cylinder.Turn({1, 0, 0}, at);
    EXPECT_NEAR(up[0], 1, 1e-12);
    EXPECT_NEAR(up[1], 0, 1e-12);
    EXPECT_NEAR(along[1], -1, 1e-12);
    // On the surface a short step along the grid's x is a step along the turned x.
    const Vec3 onSurface = {at[0], 0, at[2]};
    const Vec3 step = cylinder.PlaceOffset(onSurface, {1e-6, 0, 0});
    const Vec3 moved = cylinder.Place({at[0] + 1e-6, 0, at[2]});
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(step[a], moved[a], 1e-11);
    // The origin stays where it is.
    EXPECT_NEAR(cylinder.Place({0, 0, 0})[1], 0, 1e-15);
}

TEST(CylindricalDisplay, RadiusOfZeroOrLessIsFlat) {
    for (double radius : {0.0, -1.0}) {
        const CylindricalDisplay cylinder(*CylindricalModel(radius));
        EXPECT_FALSE(cylinder.on());
        EXPECT_EQ(cylinder.Place({1, 2, 3}), (Vec3{1, 2, 3}));
    }
}

}  // namespace
}  // namespace norvanta
