/*
 * Checks the coloured triangle surface built around body cells in a flow grid. The sphere tests
 * share one model, built once with a pressure that rises along x, and look at the surface's
 * topology, area, normals and colours. The pressure and its range have to be in place before the
 * surface is built, since the colours are scaled by them. The remaining tests use small grids, or
 * no grid, where the result must be an empty surface and a successful return.
 */
#include "view/display/body_surface.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "display_support.h"
#include "sphere_fixture.h"
#include "view/display/ranges.h"

namespace norvanta {
namespace {

using namespace test_support;

// The triangles whose first vertex carries the region, as the force takes them.
std::vector<std::array<uint32_t, 3>> TrianglesOf(const IsoSurface& s, int region) {
    // The first vertex alone decides, so a triangle counts for one region even if its other
    // vertices carry another.
    std::vector<std::array<uint32_t, 3>> triangles;
    const auto indices = s.Indices();
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        if (s.Vertices()[indices[t]].regionId == region)
            triangles.push_back({indices[t], indices[t + 1], indices[t + 2]});
    return triangles;
}

// Builds the sphere's surface once for the whole suite; the tests share it and must leave it
// unchanged.
class SphereSurface : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The static pointer takes over ownership here, and TearDownTestSuite deletes the model.
        model_ = SphereModel(20).release();
        WritePressure(*model_, [](const Vec3& p) { return 1000 * p[0]; });
        ComputePressureRange(*model_);
        ASSERT_TRUE(BuildPressureSurface(*model_));
    }
    static void TearDownTestSuite() { delete model_; }
    static Model* model_;
};
Model* SphereSurface::model_ = nullptr;

TEST_F(SphereSurface, IsClosedWindsTowardsTheBodyAndHasTheSpheresArea) {
    const IsoSurface& s = model_->bodySurface;
    const auto triangles = TrianglesOf(s, kSphereRegion);
    ASSERT_GT(triangles.size(), 1000u);
    // Every directed edge once and its reverse once: closed and consistently wound.
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    double area = 0;
    for (const auto& t : triangles) {
        // The modulo closes the triangle: after edges 0-1 and 1-2 comes 2-0.
        for (int e = 0; e < 3; ++e) ++directed[{t[size_t(e)], t[size_t((e + 1) % 3)]}];
        const Vec3 &a = s.Vertices()[t[0]].position, &b = s.Vertices()[t[1]].position,
                   &c = s.Vertices()[t[2]].position;
        // The cross product's length is twice the triangle's area, and its direction follows the
        // winding.
        const Vec3 n = Cross(Minus(b, a), Minus(c, a));
        area += VecLength(n) / 2;
        const Vec3 centroid = Scale(Add(Add(a, b), c), 1.0 / 3);
        // The centroid minus the centre points outwards, so a product of zero or less means the
        // winding's normal points into the body.
        ASSERT_LE(Dot(n, Minus(centroid, kSphereCentre)), 0) << "a triangle faces the fluid";
    }
    int open = 0;
    // Two neighbours share an edge in opposite directions, say (3, 7) and (7, 3). A hole leaves
    // one without its reverse, and a flipped triangle gives the same direction twice; both count
    // as open.
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (count != 1 || reverse == directed.end() || reverse->second != 1) ++open;
    }
    EXPECT_EQ(open, 0);
    const double exact = 4 * M_PI * kSphereRadius * kSphereRadius;
    std::printf("sphere surface: %zu triangles, area error %+.2f %%\n", triangles.size(),
                100 * (area - exact) / exact);
    // Flat facets only approximate the sphere, so one percent is allowed.
    EXPECT_NEAR(area, exact, 0.01 * exact);
}

TEST_F(SphereSurface, VerticesLieOnTheSphereWithItsNormals) {
    const IsoSurface& s = model_->bodySurface;
    for (const auto& t : TrianglesOf(s, kSphereRegion))
        for (uint32_t v : t) {
            const IsoVertex& vertex = s.Vertices()[v];
            const Vec3 radial = Minus(vertex.position, kSphereCentre);
            // The facets of a sphere of 64 segments lie within 0.25 % of its radius.
            ASSERT_NEAR(VecLength(radial), kSphereRadius, 3e-3 * kSphereRadius);
            // The stored normals point outwards, against the winding checked above. For a unit
            // normal 0.99 allows about 8 degrees from the radius.
            ASSERT_GT(Dot(vertex.normal, radial), 0.99 * VecLength(radial));
        }
}

TEST_F(SphereSurface, ColourFollowsThePressureAtEachVertex) {
    const Model& m = *model_;
    const IsoSurface& s = m.bodySurface;
    // p = 1000 x: a vertex reads a cell at most a cell's diagonal away.
    const double slack = 1000 * VecLength(m.cellSize) / m.physicalPressureRange;
    for (const auto& t : TrianglesOf(s, kSphereRegion))
        for (uint32_t v : t) {
            const IsoVertex& vertex = s.Vertices()[v];
            const double expected = (1000 * vertex.position[0] - m.physicalPressureMin) / m.physicalPressureRange;
            ASSERT_NEAR(vertex.colour.red, expected, slack);
            // Red rises from 0 to 1 with the pressure while blue falls from 1 to 0.
            ASSERT_NEAR(vertex.colour.blue, 1 - vertex.colour.red, 1e-12);
        }
}

TEST(BodySurface, GridWithoutBodyCellsHasNoSurface) {
    auto m = MakeFluidGrid({12, 12, 12}, 0.1);
    // Having nothing to build is a success, not a failure.
    ASSERT_TRUE(BuildDensitySurface(*m));
    EXPECT_EQ(m->bodySurface.VertexCount(), 0);
    EXPECT_EQ(m->bodySurface.TriangleCount(), 0);
}

TEST(BodySurface, WithoutAFlowGridNothingIsBuilt) {
    // A default Model has no flow grid; the build must return true without reading cells.
    Model m;
    EXPECT_TRUE(BuildPressureSurface(m));
    EXPECT_EQ(m.bodySurface.VertexCount(), 0);
}

// Body cells without the hits that would place their vertices: the edges
// get no vertex and their triangles are left out.
TEST(BodySurface, EdgesWithoutHitsMakeNoVertex) {
    // The loops below turn 2 x 2 x 2 = 8 cells in the middle into body cells, but record no hits
    // for them.
    auto m = MakeFluidGrid({12, 12, 12}, 0.1);
    for (int i = 5; i <= 6; ++i)
        for (int j = 5; j <= 6; ++j)
            for (int k = 5; k <= 6; ++k) m->fluidGrid(i, j, k).fluidFraction = 0;
    ASSERT_TRUE(BuildTemperatureSurface(*m));
    EXPECT_EQ(m->bodySurface.VertexCount(), 0);
    EXPECT_EQ(m->bodySurface.TriangleCount(), 0);
}

}  // namespace
}  // namespace norvanta
