#include "solver/geometry/ray_cast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "solver_support.h"

namespace norvanta {
namespace {


CastTriangle Cast(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 n = VecNormalize(Cross(Minus(b, a), Minus(c, a)));
    return CastTriangle{{a, b, c}, n};
}

// Lattice coordinates as the grid computes its centres, so that vertices sit
// exactly on ray lines.
double L(double n) { return -0.35 + n * 0.1; }

struct Hit {
    double depth;
    int side;
};

std::vector<Hit> HitsAlong(const std::vector<CastTriangle>& mesh, int axis, double u, double v,
                           EdgeRule rule) {
    std::vector<Hit> hits;
    for (const CastTriangle& t : mesh)
        if (auto x = CrossRay(t, axis, u, v, rule)) hits.push_back({x->depth, x->side});
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth < b.depth; });
    return hits;
}

TEST(CrossRay, RayThroughASharedEdgeCountsForOneTriangleUnlessClosed) {
    // Square in the plane x = 0.2 split along its diagonal y = z, which the
    // ray y = z = 0 runs through.
    const std::vector<CastTriangle> square = {Cast({0.2, -1, -1}, {0.2, 1, -1}, {0.2, 1, 1}),
                                              Cast({0.2, -1, -1}, {0.2, 1, 1}, {0.2, -1, 1})};
    EXPECT_EQ(HitsAlong(square, 0, 0, 0, EdgeRule::Once).size(), 1u);
    EXPECT_EQ(HitsAlong(square, 0, 0, 0, EdgeRule::Closed).size(), 2u);
    EXPECT_EQ(HitsAlong(square, 0, 0, 0, EdgeRule::Once)[0].depth, 0.2);
}

// A surface z = f(x, y) over a lattice of squares, each split along a random
// diagonal: every ray along z over its inside crosses it exactly once,
// through vertices where six or eight triangles meet and along every edge.
TEST(CrossRay, HeightFieldIsCrossedOnceByEveryRayThroughItsVerticesAndEdges) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> height(-0.05, 0.05);
    const int n = 6;
    double f[n + 1][n + 1];
    for (auto& row : f)
        for (double& z : row) z = height(random);
    std::vector<CastTriangle> surface;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            const Vec3 p00 = {L(x), L(y), f[x][y]}, p10 = {L(x + 1), L(y), f[x + 1][y]},
                       p01 = {L(x), L(y + 1), f[x][y + 1]}, p11 = {L(x + 1), L(y + 1), f[x + 1][y + 1]};
            if (random() & 1) {
                surface.push_back(Cast(p00, p10, p11));
                surface.push_back(Cast(p00, p11, p01));
            } else {
                surface.push_back(Cast(p00, p10, p01));
                surface.push_back(Cast(p10, p11, p01));
            }
        }
    for (int x = 2; x <= 2 * n - 2; ++x)
        for (int y = 2; y <= 2 * n - 2; ++y) {
            // Lattice points, edge midpoints and square centres.
            const double u = (L(x / 2) + L((x + 1) / 2)) / 2, v = (L(y / 2) + L((y + 1) / 2)) / 2;
            const std::vector<Hit> hits = HitsAlong(surface, 2, u, v, EdgeRule::Once);
            ASSERT_EQ(hits.size(), 1u) << "ray at " << x / 2.0 << ", " << y / 2.0;
            EXPECT_EQ(hits[0].side, 1);
        }
}

// A closed box whose faces are lattices of squares with random diagonals:
// along every axis, each ray through a lattice point or edge crosses it
// either not at all or twice, entering (side -1) before leaving (side +1).
TEST(CrossRay, ClosedLatticeBoxIsEnteredAndLeftOnceAlongEveryAxis) {
    std::mt19937 random(5);
    const int n = 4;
    std::vector<CastTriangle> box;
    auto point = [](int axis, int c, double u, double v) {
        Vec3 p;
        p[size_t(axis)] = L(c);
        p[size_t(RowAxisU(axis))] = L(u);
        p[size_t(RowAxisV(axis))] = L(v);
        return p;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int c : {1, 1 + n}) {
            const bool outward = c != 1;  // the face's normal along +axis
            for (int a = 1; a < 1 + n; ++a)
                for (int b = 1; b < 1 + n; ++b) {
                    Vec3 q[4] = {point(axis, c, a, b), point(axis, c, a + 1, b), point(axis, c, a + 1, b + 1),
                                 point(axis, c, a, b + 1)};
                    if (!outward) std::swap(q[1], q[3]);
                    if (random() & 1) {
                        box.push_back(Cast(q[0], q[1], q[2]));
                        box.push_back(Cast(q[0], q[2], q[3]));
                    } else {
                        box.push_back(Cast(q[0], q[1], q[3]));
                        box.push_back(Cast(q[1], q[2], q[3]));
                    }
                }
        }
    for (int axis = 0; axis < 3; ++axis)
        for (int a = 0; a <= 2 * n + 4; ++a)
            for (int b = 0; b <= 2 * n + 4; ++b) {
                const double u = (L(a / 2) + L((a + 1) / 2)) / 2, v = (L(b / 2) + L((b + 1) / 2)) / 2;
                const std::vector<Hit> hits = HitsAlong(box, axis, u, v, EdgeRule::Once);
                const bool inside = a > 2 && a < 2 + 2 * n && b > 2 && b < 2 + 2 * n;
                const bool onRim = !inside && a >= 2 && a <= 2 + 2 * n && b >= 2 && b <= 2 + 2 * n;
                if (!onRim) {
                    ASSERT_EQ(hits.size(), inside ? 2u : 0u) << axis << " " << a << " " << b;
                }
                ASSERT_TRUE(hits.empty() || hits.size() == 2u) << axis << " " << a << " " << b;
                if (hits.size() == 2) {
                    EXPECT_EQ(hits[0].side, -1);
                    EXPECT_EQ(hits[1].side, 1);
                    EXPECT_EQ(hits[0].depth, L(1));
                    EXPECT_EQ(hits[1].depth, L(1 + n));
                }
            }
}

TEST(CrossRay, TriangleSeenEdgeOnIsNeverHit) {
    // In the plane y = 0.1, which holds the x direction; and in the plane
    // y = z, two of whose vertices share their (y, z).
    const CastTriangle wall = Cast({0, 0.1, -1}, {1, 0.1, -1}, {0, 0.1, 1});
    const CastTriangle tilted = Cast({0, 0, 0}, {1, 0, 0}, {0, 1, 1});
    for (EdgeRule rule : {EdgeRule::Once, EdgeRule::Closed}) {
        for (double z : {-0.5, 0.0, 0.5}) EXPECT_FALSE(CrossRay(wall, 0, 0.1, z, rule));
        for (double t : {0.0, 0.5, 1.0}) EXPECT_FALSE(CrossRay(tilted, 0, t, t, rule));
    }
}

TEST(CrossRay, DepthAndSideOfInteriorHitsMatchThePlane) {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> coordinate(-1, 1);
    std::uniform_real_distribution<double> weight(0.05, 1);
    for (int n = 0; n < 2000; ++n) {
        Vec3 p[3];
        for (Vec3& q : p) q = {coordinate(random), coordinate(random), coordinate(random)};
        const CastTriangle t = Cast(p[0], p[1], p[2]);
        const int axis = n % 3;
        const double w[3] = {weight(random), weight(random), weight(random)};
        const double sum = w[0] + w[1] + w[2];
        Vec3 inside{};
        for (int v = 0; v < 3; ++v)
            for (int c = 0; c < 3; ++c) inside[c] += w[v] / sum * p[v][c];
        const size_t ua = size_t(RowAxisU(axis)), va = size_t(RowAxisV(axis));
        const auto hit = CrossRay(t, axis, inside[ua], inside[va], EdgeRule::Once);
        if (std::fabs(t.normal[size_t(axis)]) < 1e-3) continue;  // too steep to locate precisely
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->side, t.normal[size_t(axis)] > 0 ? 1 : -1);
        EXPECT_NEAR(hit->depth, inside[size_t(axis)], 1e-9);
    }
}

TEST(PrepareCast, ShiftsEveryCoordinateAndSkipsOnlyZeroArea) {
    const MeshElement sliver = test_support::Triangle({0, 0, 0}, {1, 0, 0}, {0.5, 1e-12, 0});
    const auto cast = PrepareCast(sliver);
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->vertices[1][0], 1 + 1e-9);
    EXPECT_EQ(cast->vertices[1][1], 1e-9);
    // A unit normal whatever the area, not a long vector of a short one.
    EXPECT_NEAR(VecLength(cast->normal), 1.0, 1e-12);
    EXPECT_NEAR(cast->normal[2], 1.0, 1e-9);
    EXPECT_FALSE(PrepareCast(test_support::Triangle({1, 2, 3}, {1, 2, 3}, {1, 2, 3})));
    EXPECT_FALSE(PrepareCast(test_support::Triangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2})));
    EXPECT_FALSE(PrepareCast(test_support::Triangle({0, 0, 0}, {1, NAN, 0}, {0, 1, 0})));
}

TEST(SegmentIndex, LowerCellOfTheSegmentInsideTheGrid) {
    auto m = test_support::MakeLatticeModel({6, 5, 4}, {0.5, 1, 1}, {-1, 0, 0});
    struct Case {
        double x;
        std::optional<int> index;
    };
    const Case cases[] = {{-1, 0},
                          {-0.75, 0},
                          {-0.5, 1},
                          {1.49, 4},
                          {1.5, std::nullopt},
                          {-1.001, std::nullopt},
                          {NAN, std::nullopt},
                          {INFINITY, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(SegmentIndex(*m, 0, c.x), c.index) << c.x;
}

}  // namespace
}  // namespace norvanta
