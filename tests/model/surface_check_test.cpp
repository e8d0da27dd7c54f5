/*
 * Feeds small triangle surfaces, mostly made by cutting, turning or joining cubes, to CheckSurface
 * and compares its counts of open, reversed and non-manifold edges, zero-area facets and connected
 * parts. A second table checks which facets are listed for turning before the cast, and a third
 * the sentence that DescribeSurfaceCheck builds from the counts. The helpers that alter a surface
 * take it by value, so one cube serves many cases unchanged.
 */
#include "model/surface_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/mesh.h"
#include "tests/support/cube_facets.h"

namespace norvanta {
namespace {

std::vector<MeshElement> Cube(const Vec3& c, double half) {
    FemMesh mesh;
    test::AddCube(mesh, c, half, 0);
    return mesh.facets;
}

std::vector<MeshElement> Join(std::vector<MeshElement> a, const std::vector<MeshElement>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

MeshElement Facet(const Vec3& a, const Vec3& b, const Vec3& c) {
    MeshElement e;
    SetTriangle(e, a, b, c, 0);
    return e;
}

TEST(SurfaceCheck, CountsEachDefectOfSmallSurfaces) {
    auto without = [](std::vector<MeshElement> f, size_t k) {
        f.erase(f.begin() + long(k));
        return f;
    };
    auto reversed = [](std::vector<MeshElement> f, size_t k) {
        // Swapping two corners turns the winding, so all three edges of the facet run the same way
        // as in its neighbours: one reversed facet gives 3 reversed edges.
        std::swap(f[k].vertices[1], f[k].vertices[2]);
        return f;
    };
    // Only facet 3 gets the -0.0, so its neighbours keep +0.0 at the same corner and a match on
    // raw bits would open the surface.
    auto signedZero = [](std::vector<MeshElement> f) {
        // The same corner once as -0.0: still one vertex.
        for (MeshElement& e : f)
            for (Vec3& v : e.vertices)
                if (v[0] == 0 && &e == &f[3]) v[0] = -0.0;
        return f;
    };
    auto cracked = [](std::vector<MeshElement> f) {
        // Two edges of the facet meet at the moved corner. Neither pairs with its neighbour any
        // longer, which leaves 2 * 2 = 4 open edges; the third edge still joins the facet to the
        // cube.
        f[0].vertices[0][0] += 1e-12;  // a corner that nearly meets its neighbours
        return f;
    };
    const std::vector<MeshElement> cube = Cube({0, 0, 0}, 1), offCentre = Cube({2, 0, 0}, 1);
    // Three facets on one edge, each with two open edges of its own.
    const std::vector<MeshElement> fan = {Facet({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Facet({0, 0, 0}, {1, 0, 0}, {0, 0, 1}),
                                          Facet({1, 0, 0}, {0, 0, 0}, {0, -1, 0})};
    struct Case {
        const char* name;
        std::vector<MeshElement> facets;
        SurfaceCheck expected;
    };
    // Expected counts in order: open, reversed and non-manifold edges, zero-area facets, parts. A
    // facet with repeated corners adds no open edge but still counts as a part, while one on a
    // line has three distinct corners and adds 3.
    const Case cases[] = {
        {"closed cube", cube, {0, 0, 0, 0, 1}},
        {"two cubes", Join(cube, Cube({5, 0, 0}, 1)), {0, 0, 0, 0, 2}},
        {"cube inside a cube", Join(Cube({0, 0, 0}, 3), cube), {0, 0, 0, 0, 2}},
        {"one facet missing", without(cube, 4), {3, 0, 0, 0, 1}},
        {"one facet reversed", reversed(cube, 7), {0, 3, 0, 0, 1}},
        {"cubes sharing a face", Join(cube, offCentre), {0, 0, 4, 0, 1}},  // the square, not the diagonals
        {"three facets on an edge", fan, {6, 0, 1, 0, 1}},
        {"a facet of repeated corners", Join(cube, {Facet({9, 9, 9}, {9, 9, 9}, {9, 8, 9})}), {0, 0, 0, 1, 2}},
        {"a facet on a line", Join(cube, {Facet({7, 0, 0}, {8, 0, 0}, {9, 0, 0})}), {3, 0, 0, 1, 2}},
        {"a corner at -0.0", signedZero(Cube({1, 1, 1}, 1)), {0, 0, 0, 0, 1}},
        {"a corner 1e-12 off", cracked(cube), {4, 0, 0, 0, 1}},
        {"no facets", {}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SurfaceCheck got = CheckSurface(c.facets);
        EXPECT_EQ(got.openEdges, c.expected.openEdges) << c.name;
        EXPECT_EQ(got.reversedEdges, c.expected.reversedEdges) << c.name;
        EXPECT_EQ(got.nonManifoldEdges, c.expected.nonManifoldEdges) << c.name;
        EXPECT_EQ(got.zeroAreaFacets, c.expected.zeroAreaFacets) << c.name;
        EXPECT_EQ(got.parts, c.expected.parts) << c.name;
    }
}

// Each part is turned, for the cast, to the orientation of most of its area.
TEST(SurfaceCheck, TurnsFacetsAgainstMostOfTheirPartsAreaForTheCast) {
    auto turned = [](std::vector<MeshElement> f, std::vector<size_t> which) {
        for (size_t k : which) std::swap(f[k].vertices[1], f[k].vertices[2]);
        return f;
    };
    const std::vector<MeshElement> cube = Cube({0, 0, 0}, 1);
    // Faces of areas 50, 5, 5 and 50.5, facing out.
    const Vec3 o{0, 0, 0}, x{10, 0, 0}, y{0, 10, 0}, z{0, 0, 1};
    const std::vector<MeshElement> tetrahedron = {Facet(o, y, x), Facet(o, x, z), Facet(o, z, y), Facet(x, y, z)};
    std::vector<MeshElement> cracked = cube;
    // Each facet gets its own shift, 1e-9, 2e-9 and so on, so that no two moved corners meet
    // again.
    for (MeshElement& f : cracked) f.vertices[0][1] += 1e-9 * (&f - cracked.data() + 1);
    struct Case {
        const char* name;
        std::vector<MeshElement> facets;
        std::vector<uint32_t> reversed;
    };
    // Area decides, not number: with seven of the equal facets turned, the other five are listed,
    // and in the tetrahedron two facets of 100.5 in all outweigh two of 10. Indices run over the
    // joined list, so facet 3 of the second cube is 12 + 3 = 15.
    const Case cases[] = {
        {"clean cube", cube, {}},
        {"one facet reversed", turned(cube, {7}), {7}},
        {"seven of twelve reversed", turned(cube, {0, 1, 2, 3, 4, 5, 6}), {7, 8, 9, 10, 11}},
        {"second of two cubes", Join(cube, turned(Cube({5, 0, 0}, 1), {3})), {15}},
        {"the two large faces reversed", turned(tetrahedron, {0, 3}), {1, 2}},
        {"no edge shared", cracked, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckSurface(c.facets).reversedForCast, c.reversed) << c.name;
}

TEST(SurfaceCheck, NamesEveryDefectInOneLine) {
    struct Case {
        SurfaceCheck check;
        const char* text;
    };
    // The opening words depend on whether there are open edges, zero counts are left out, a count
    // of one takes the singular, and the number of parts is no defect.
    const Case cases[] = {
        {{0, 0, 0, 0, 3}, ""},
        {{12, 40, 0, 0, 1}, "The body is not closed: 12 open edges, 40 reversed edges."},
        {{0, 1, 0, 0, 1}, "The body's surface is faulty: 1 reversed edge."},
        {{1, 0, 2, 1, 1}, "The body is not closed: 1 open edge, 2 edges of more than two facets, 1 facet of zero area."},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeSurfaceCheck(c.check), c.text);
}

}  // namespace
}  // namespace norvanta
