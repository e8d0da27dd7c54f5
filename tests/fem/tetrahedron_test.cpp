/*
 * Checks GeometryOf against the mathematical definitions, on 200 random tetrahedra from a fixed
 * seed and then on a flat one. The volume is recomputed as a triple product, and the gradients
 * must sum to zero and reproduce coordinate differences between corners. Gradient tolerances scale
 * with the longest gradient, as rounding error does.
 */
#include "fem/tetrahedron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/vec_ops.h"

namespace norvanta {
namespace {

TEST(TetrahedronGeometry, GradientsAreBarycentricInBothOrientations) {
    std::mt19937 random(27);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    for (int trial = 0; trial < 200; ++trial) {
        TetrahedronCorners p;
        for (Vec3& corner : p)
            for (double& c : corner) c = coordinate(random);
        // Swapping two corners reverses the sign of the triple product, so a volume that kept the
        // sign would fail below.
        if (trial % 2) std::swap(p[1], p[2]);
        const TetrahedronGeometry g = GeometryOf(p);
        ASSERT_GT(std::fabs(g.det), 1e-3);
        EXPECT_NEAR(g.volume, std::fabs(Dot(Minus(p[1], p[0]), Cross(Minus(p[2], p[0]), Minus(p[3], p[0])))) / 6,
                    1e-14 * g.volume);
        double scale = 0;
        for (const Vec3& grad : g.gradients) scale = std::max(scale, std::sqrt(Dot(grad, grad)));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(g.gradients[0][c] + g.gradients[1][c] + g.gradients[2][c] + g.gradients[3][c], 0.0,
                        1e-13 * scale);
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                for (int c = 0; c < 4; ++c) {
                    // Coordinate a is 1 at corner a and 0 at the others: a = 1, b = 1, c = 2 gives
                    // 1, while b = c gives 0.
                    const double expected = (a == b) - (a == c);
                    EXPECT_NEAR(Dot(g.gradients[size_t(a)], Minus(p[size_t(b)], p[size_t(c)])), expected,
                                1e-12 * scale * 6)
                        << "trial " << trial << " a " << a << " b " << b << " c " << c;
                }
    }
}

TEST(TetrahedronGeometry, FlatTetrahedronHasNoVolumeAndNoGradients) {
    const TetrahedronCorners p = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
    const TetrahedronGeometry g = GeometryOf(p);
    EXPECT_EQ(g.det, 0.0);
    EXPECT_EQ(g.volume, 0.0);
    for (const Vec3& grad : g.gradients) EXPECT_EQ(grad, (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace norvanta
