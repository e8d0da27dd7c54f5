/*
 * Checks VecLength and VecNormalize on plain and very short vectors, and the lower limit that
 * VecNormalizeSafe puts on what it divides by.
 */
#include "model/vec_ops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norvanta {
namespace {

TEST(VecOps, LengthAndNormalize) {
    struct Case { Vec3 v; double length; Vec3 unit; };
    const Case cases[] = {
        {{3, 4, 12}, 13, {3.0 / 13, 4.0 / 13, 12.0 / 13}},
        {{0, 0, -2}, 2, {0, 0, -1}},
        {{-1e-15, 0, 0}, 1e-15, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(VecLength(c.v), c.length);
        Vec3 u = VecNormalize(c.v);
        for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(u[a], c.unit[a]) << c.v[0];
    }
}

TEST(VecOps, NormalizeSafeScalesShortVectorsByTheFloor) {
    struct Case { Vec3 v, expected; };
    // Below the floor the vector is divided by 1e-20 in place of its length: 1e-11 / 1e-20 = 1e9.
    // The zero vector therefore stays zero and gives no NaN.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-11, 0, 0}, {1e9, 0, 0}},
        {{5e-11, 0, 0}, {5e9, 0, 0}},   // |v|^2 = 2.5e-21, below the floor
        {{2e-10, 0, 0}, {1, 0, 0}},     // |v|^2 = 4e-20, normalised
        {{0, -3, 4}, {0, -0.6, 0.8}},
    };
    for (const Case& c : cases) {
        Vec3 n = VecNormalizeSafe(c.v);
        for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(n[a], c.expected[a]) << c.v[0] << " axis " << a;
    }
}

}  // namespace
}  // namespace norvanta
