/*
 * Checks the fixed-size byte image of a mesh element, the geometry computed for facets and
 * tetrahedra, and the lists that hold them. The image tests decode bytes into an element and
 * encode it back, expecting the same bytes except for the link range, which is written as zeros.
 * The geometry tests compare normals and areas with values worked out by hand, including
 * degenerate shapes. The list tests use the encoder as a probe: a value-initialised element
 * encodes to zeros, so any field set by mistake shows up as a differing byte.
 */
#include "model/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/bytes.h"
#include "tests/model/golden_image.h"

namespace norvanta {
namespace {

using namespace golden;

constexpr size_t kImage = MeshElement::kImageSize;
// Byte offsets in the image: the links fill the half-open range 32 to 48, and the four node slots
// of 4 bytes each start at 760.
constexpr size_t kLinksAt = 32, kLinksEnd = 48, kNodesAt = 760;

// Builds the expected output of a round trip. It takes the image by value, so the caller's input
// stays unchanged for comparison.
std::array<uint8_t, kImage> WithZeroLinks(std::array<uint8_t, kImage> image) {
    std::fill(image.begin() + kLinksAt, image.begin() + kLinksEnd, uint8_t(0));
    return image;
}

void ExpectVecNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(actual[a], expected[a], 1e-15) << what << " axis " << a;
}

TEST(MeshElementImage, GoldenBytesDecodeToTheirFieldsAndEncodeBack) {
    std::vector<uint8_t> file = ReadFixture("mesh_element.bin");
    ASSERT_EQ(file.size(), kImage);
    std::array<uint8_t, kImage> image;
    std::copy(file.begin(), file.end(), image.begin());
    MeshElement e;
    // With 42 nodes the valid indexes are 0 to 41, so the fixture's node 41 is the largest that
    // can be accepted.
    ASSERT_TRUE(DecodeMeshElement(image, 42, e));

    // boundaryEdge() and freeFaceNodes() are two views of the same bytes from offset 21 on: index
    // 1 of the second is byte 22, between indexes 0 and 2 of the first. Writing through one
    // therefore changes the other.
    const std::pair<uint8_t, size_t> bytes[] = {
        {e.secondFluidFacet, 0}, {e.marked, 1}, {e.periodicMapped, 12}, {e.edgeMask[0], 13},
        {e.edgeMask[1], 14}, {e.edgeMask[2], 15}, {e.noMagnetisation, 16},
        {e.faceShared[0], 17}, {e.faceShared[3], 20}, {e.boundaryEdge()[0], 21},
        {e.boundaryEdge()[2], 23}, {e.freeFaceNodes()[1], 22}, {e.freeFaceNodes()[3], 24}};
    for (auto [value, offset] : bytes) EXPECT_EQ(value, B(offset)) << "byte " << offset;
    // Reserved bytes are held in the element too, since the round trip has to give them back
    // unchanged.
    ExpectReserved(e.reserved2, 2);
    ExpectReserved(e.reserved25, 25);
    ExpectReserved(e.reserved168, 168);
    ExpectReserved(e.reserved336, 336);
    ExpectReserved(e.reserved560, 560);
    ExpectReserved(e.reserved780, 780);

    for (size_t v = 0; v < 4; ++v) ExpectVec(e.vertices[v], 48 + 24 * v);
    for (size_t v = 0; v < 3; ++v) ExpectVec(e.referenceVertices[v], 264 + 24 * v);
    for (size_t f = 0; f < 4; ++f) ExpectVec(e.faceNormals[f], 360 + 24 * f);
    ExpectVec(e.normal, 144);
    ExpectVec(e.electricField, 456);
    ExpectVec(e.flux, 480);
    ExpectVec(e.curl, 504);
    ExpectVec(e.vertexVectors[0], 568);
    ExpectVec(e.vertexVectors[1], 592);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(e.faceAreas[k], D(528 + 8 * k)) << k;
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(e.stress[k], D(624 + 8 * k)) << k;
    EXPECT_EQ(e.volume, D(616));
    EXPECT_EQ(e.vonMises, D(696));

    const std::pair<int32_t, size_t> ints[] = {
        {e.surfaceType, 704}, {e.ownerRegion, 708}, {e.vertexRegions[0], 712},
        {e.vertexRegions[3], 724}, {e.faceRegions[0], 728}, {e.faceRegions[3], 740},
        {e.faceTypes[0], 744}, {e.faceTypes[3], 756}, {e.isTetrahedron, 776}};
    for (auto [value, offset] : ints) EXPECT_EQ(value, I(offset)) << "offset " << offset;
    EXPECT_EQ(e.nodes, (std::array<uint32_t, 4>{3, 0, 41, 7}));

    // If the links were already zero, the comparison below could not show that the encoder clears
    // them.
    ASSERT_NE(WithZeroLinks(image), image) << "the fixture should hold stale links";
    std::array<uint8_t, kImage> encoded;
    // A non-zero fill exposes any byte the encoder skips, which would keep 0xEE instead of the
    // value or zero expected there.
    encoded.fill(0xEE);
    EncodeMeshElement(e, encoded);
    EXPECT_EQ(encoded, WithZeroLinks(image));
}

TEST(MeshElementImage, RandomImagesRoundTripWithZeroLinks) {
    // The fixed seed makes a failing trial repeatable.
    std::mt19937_64 rng(784);
    for (int trial = 0; trial < 200; ++trial) {
        // Engineering mesh: node slots drawn from the mesh's nodes.
        auto image = RandomImage<kImage>(rng);
        // Gives 1 to 100000. It must not be zero, both for the modulo below and because a mesh
        // without nodes accepts no slot.
        uint32_t nodeCount = uint32_t(1 + rng() % 100000);
        for (size_t k = 0; k < 4; ++k)
            StoreLE(image.data() + kNodesAt + 4 * k, uint32_t(rng() % nodeCount));
        MeshElement e;
        ASSERT_TRUE(DecodeMeshElement(image, nodeCount, e));
        std::array<uint8_t, kImage> out;
        out.fill(0xEE);
        EncodeMeshElement(e, out);
        // Bytes are compared rather than fields: random bits may form a NaN, which never equals
        // itself.
        ASSERT_EQ(out, WithZeroLinks(image));

        // Fluid surface: node slots index nothing and come back as stored.
        auto facet = RandomImage<kImage>(rng);
        MeshElement f;
        // Without a node count the range check is skipped, so any 32-bit value is accepted in a
        // node slot.
        ASSERT_TRUE(DecodeMeshElement(facet, std::nullopt, f));
        out.fill(0xEE);
        EncodeMeshElement(f, out);
        ASSERT_EQ(out, WithZeroLinks(facet));
    }
}

// The node count is an exclusive limit: with 42 nodes, 41 passes and 42 is refused. With 0 nodes
// even index 0 is refused. 0xFFFFFFFF must be compared as unsigned, since as a signed -1 it would
// pass below 42.
TEST(MeshElementImage, NodeSlotOutsideTheMeshIsRefusedAndLeavesTheElement) {
    struct Case { std::optional<uint32_t> nodeCount; size_t slot; uint32_t node; bool accepted; };
    const Case cases[] = {
        {42, 2, 42, false}, {42, 3, 41, true}, {42, 0, 0xFFFFFFFF, false},
        {1, 1, 1, false}, {0, 0, 0, false}, {std::nullopt, 0, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases) {
        // The other slots stay 0, which is valid for any mesh with at least one node, so the slot
        // under test decides the result.
        std::array<uint8_t, kImage> image{};
        StoreLE(image.data() + kNodesAt + 4 * c.slot, c.node);
        StoreLE(image.data() + 616, 2.5);  // a volume that only an accepted image brings
        MeshElement e;
        // A marker that no image here contains. If it survives a refusal, the slots were checked
        // before the element was written.
        e.volume = -1;
        Status s = DecodeMeshElement(image, c.nodeCount, e);
        EXPECT_EQ(s.ok(), c.accepted) << c.node;
        if (c.accepted) {
            EXPECT_EQ(e.nodes[c.slot], c.node);
            EXPECT_EQ(e.volume, 2.5);
        } else {
            EXPECT_NE(s.reason().find("node " + std::to_string(c.node)), std::string::npos)
                << s.reason();
            EXPECT_EQ(e.volume, -1);
            EXPECT_EQ(e.nodes[c.slot], 0u);
        }
    }
}

// The normal is minus (p2 - p1) x (p3 - p1), divided by its length. In the fourth case (2, 0, 0) x
// (0, 3, 0) is (0, 0, 6), which gives (0, 0, -1). Three equal points give a zero vector rather
// than NaN, because the divisor has a floor.
TEST(MeshFacets, NormalIsTheReversedSafeNormalOfTheVertices) {
    const double s3 = 1 / std::sqrt(3.0);
    struct Case { Vec3 p1, p2, p3, normal; };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {0, 0, 0}},
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {{1, 1, 1}, {3, 1, 1}, {1, 4, 1}, {0, 0, -1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-s3, -s3, -s3}},
        // |cross|^2 = 1e-24 is below the floor: divided by 1e-20, not unit length
        {{0, 0, 0}, {1e-6, 0, 0}, {0, 1e-6, 0}, {0, 0, -1e8}},
    };
    FemMesh mesh;
    for (uint32_t tag = 0; tag < std::size(cases); ++tag) {
        const Case& c = cases[tag];
        // The reference is used only within this pass, so nothing here depends on the element
        // staying in place when the list grows.
        const MeshElement& e = AppendTriangle(mesh, c.p1, c.p2, c.p3, tag);
        for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(e.normal[a], c.normal[a]) << tag << " axis " << a;
        // A facet has three corners; the fourth vertex must stay zero.
        EXPECT_EQ(e.vertices, (std::array<Vec3, 4>{c.p1, c.p2, c.p3, Vec3{}})) << tag;
        EXPECT_EQ(e.referenceVertices, (std::array<Vec3, 3>{c.p1, c.p2, c.p3})) << tag;
        EXPECT_EQ(e.ownerRegion, int32_t(tag));
    }
}

// Face 0 has vertices 0, 1, 2; face 1 has 1, 2, 3; face 2 has 0, 1, 3; face 3 has 0, 2, 3.
// Doubling the edges multiplies areas by four, so 0.5 becomes 2. Swapping vertices 1 and 2 turns
// the normals outward, and a collinear face gets a zero normal and zero area.
TEST(MeshTetrahedra, FaceNormalsAndAreas) {
    const double s3 = 1 / std::sqrt(3.0), r3 = std::sqrt(3.0);
    struct Case {
        const char* name;
        std::array<Vec3, 4> vertices;
        std::array<Vec3, 4> normals;
        std::array<double, 4> areas;
        bool positive;  // positively oriented: the normals point inward
    };
    const Case cases[] = {
        {"unit", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
         {{{0, 0, 1}, {-s3, -s3, -s3}, {0, 1, 0}, {1, 0, 0}}}, {0.5, r3 / 2, 0.5, 0.5}, true},
        {"doubled and moved", {{{1, 2, 3}, {3, 2, 3}, {1, 4, 3}, {1, 2, 5}}},
         {{{0, 0, 1}, {-s3, -s3, -s3}, {0, 1, 0}, {1, 0, 0}}}, {2, 2 * r3, 2, 2}, true},
        {"mirrored", {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
         {{{0, 0, -1}, {s3, s3, s3}, {-1, 0, 0}, {0, -1, 0}}}, {0.5, r3 / 2, 0.5, 0.5}, false},
        {"flat, one face collinear", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}}},
         {{{0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, -1}}}, {0.5, 0.5, 0, 1}, false},
        {"one point", {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}}, {}, {0, 0, 0, 0}, false},
    };
    // The vertex that face k does not touch.
    constexpr int kOpposite[4] = {3, 0, 2, 1};
    for (const Case& c : cases) {
        MeshElement e;
        e.vertices = c.vertices;
        SetTetrahedronFaces(e);
        for (int k = 0; k < 4; ++k) {
            std::string what = std::string(c.name) + " face " + std::to_string(k);
            ExpectVecNear(e.faceNormals[k], c.normals[k], what);
            EXPECT_DOUBLE_EQ(e.faceAreas[k], c.areas[k]) << what;
            // The mirrored shape has outward normals and the flat ones have no inside, so the
            // direction test below does not apply to them.
            if (!c.positive) continue;
            const Vec3& o = c.vertices[kOpposite[k]];
            // Any vertex of the face will do as its base point: vertex 0, or vertex 1 when 0 is
            // the opposite one. For face 1 of the unit shape, o - p is (-1, 0, 0), and its product
            // with the normal is s3, above zero.
            const Vec3& p = c.vertices[kOpposite[k] == 0 ? 1 : 0];
            double inward = 0;
            for (int a = 0; a < 3; ++a) inward += e.faceNormals[k][a] * (o[a] - p[a]);
            EXPECT_GT(inward, 0) << what;
        }
    }
}

// Lists large enough for huge pages and small ones hold value-initialised
// elements, whatever the pages were touched with first.
TEST(MeshLists, SizedListsHoldValueInitialisedElements) {
    std::array<uint8_t, kImage> zero{}, encoded;
    for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(12000)}) {
        std::vector<MeshElement> list;
        SizeElementList(list, count);
        ASSERT_EQ(list.size(), count);
        // Differences are counted and checked once per list, so a broken list of 12000 elements
        // gives one failure message rather than thousands.
        size_t differing = 0;
        for (const MeshElement& e : list) {
            encoded.fill(0xEE);
            EncodeMeshElement(e, encoded);
            differing += encoded != zero;
        }
        EXPECT_EQ(differing, 0u) << count;
    }
}

// Facets and tetrahedra go to separate lists, each in the order of the calls. For "ftftf" the
// facet tags are 0, 2, 4 and the tetrahedra start at nodes 4 and 12. Here facetCount is 3 while
// tetraCount and nodeCount stay 0, so a caller cannot read the number of appended tetrahedra from
// tetraCount.
TEST(MeshLists, AppendsKeepFileOrderAndOnlyFacetsAreCounted) {
    std::array<uint8_t, kImage> zero{}, encoded;
    encoded.fill(0xEE);
    EncodeMeshElement(MeshElement{}, encoded);
    // The expected images further down start from all zeros, which holds only if a default element
    // encodes that way.
    EXPECT_EQ(encoded, zero);

    for (std::string sequence : {"", "f", "ttt", "ftftf", "ttff"}) {
        FemMesh mesh;
        std::vector<uint32_t> facetTags, tetraFirstNodes;
        for (uint32_t i = 0; i < sequence.size(); ++i) {
            if (sequence[i] == 'f') {
                // The position in the sequence serves as both the tag and the first x coordinate,
                // so a facet out of order fails on either.
                AppendTriangle(mesh, {double(i), 0, 0}, {0, 1, 0}, {0, 0, 1}, i);
                facetTags.push_back(i);
            } else {
                // Each tetrahedron gets its own block of four node numbers, so neither a swapped
                // element nor a swapped slot can go unnoticed.
                MeshElement& t = AppendTetrahedron(mesh, 4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3);
                tetraFirstNodes.push_back(4 * i);
                // Nothing but the nodes is set.
                std::array<uint8_t, kImage> expected{};
                for (uint32_t k = 0; k < 4; ++k) StoreLE(expected.data() + kNodesAt + 4 * k, 4 * i + k);
                EncodeMeshElement(t, encoded);
                EXPECT_EQ(encoded, expected) << sequence;
            }
        }
        EXPECT_EQ(mesh.facetCount, int32_t(facetTags.size())) << sequence;
        EXPECT_EQ(mesh.tetraCount, 0) << sequence;
        EXPECT_EQ(mesh.nodeCount, 0) << sequence;
        ASSERT_EQ(mesh.facets.size(), facetTags.size()) << sequence;
        ASSERT_EQ(mesh.tetrahedra.size(), tetraFirstNodes.size()) << sequence;
        for (size_t j = 0; j < facetTags.size(); ++j) {
            EXPECT_EQ(mesh.facets[j].ownerRegion, int32_t(facetTags[j])) << sequence;
            EXPECT_EQ(mesh.facets[j].vertices[0][0], double(facetTags[j])) << sequence;
        }
        for (size_t j = 0; j < tetraFirstNodes.size(); ++j) {
            uint32_t n = tetraFirstNodes[j];
            EXPECT_EQ(mesh.tetrahedra[j].nodes, (std::array<uint32_t, 4>{n, n + 1, n + 2, n + 3}))
                << sequence;
        }
    }
}

}  // namespace
}  // namespace norvanta
