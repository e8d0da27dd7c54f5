/*
 * Imports STL files with Data::ImportStl and checks what arrives in the Model: facets, box, reset
 * state and surface defects. Input is either a fixture from the data directory or bytes built by
 * the helpers and written to a temporary directory. For built input the expected facets are
 * computed separately from the millimetre triangles and compared by ExpectFacetsAre. Table-driven
 * tests take a new Model and Data for each case, so that a mesh or notice from one import cannot
 * satisfy the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/data.h"
#include "model/mesh.h"
#include "model/model.h"
#include "tests/files/import_helpers.h"

namespace norvanta {
namespace {

using namespace import_test;

// STL coordinates are taken as millimetres, while the model works in metres.
constexpr double kMm = 0.001;

// The facets of the given triangles after import: metres, centred on the
// middle of their bounding box.
std::vector<std::array<Vec3, 3>> ExpectedFacets(const std::vector<MmTriangle>& triangles) {
    // The bounds start inverted, so the first vertex replaces both of them.
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const MmTriangle& t : triangles)
        for (const auto& v : t)
            for (size_t c = 0; c < 3; ++c) {
                // The coordinate is widened to double before scaling; scaling in float would add
                // an error far above the 1e-15 tolerance used for comparison.
                lo[c] = std::min(lo[c], double(v[c]) * kMm);
                hi[c] = std::max(hi[c], double(v[c]) * kMm);
            }
    std::vector<std::array<Vec3, 3>> facets;
    for (const MmTriangle& t : triangles) {
        std::array<Vec3, 3> f;
        // Subtracts the middle of the box on each axis. With x running from 0 to 10 mm the middle
        // is 0.005 m, so 0 becomes -0.005 and 10 mm becomes 0.005.
        for (size_t v = 0; v < 3; ++v)
            for (size_t c = 0; c < 3; ++c) f[v][c] = double(t[v][c]) * kMm - (lo[c] + hi[c]) / 2;
        facets.push_back(f);
    }
    return facets;
}

void ExpectFacetsAre(const Model& model, const std::vector<MmTriangle>& triangles, const std::string& what) {
    // The ASSERTs protect the dereference and the indexing below. In a helper they leave only the
    // helper, so the calling test goes on after a failure.
    ASSERT_TRUE(model.mesh) << what;
    const FemMesh& mesh = *model.mesh;
    // The count is stored apart from the vector, so both have to agree with the input.
    ASSERT_EQ(mesh.facetCount, int32_t(triangles.size())) << what;
    ASSERT_EQ(mesh.facets.size(), triangles.size()) << what;
    const auto expected = ExpectedFacets(triangles);
    for (size_t f = 0; f < expected.size(); ++f)
        for (size_t v = 0; v < 3; ++v)
            for (size_t c = 0; c < 3; ++c) {
                // The tolerance covers rounding in the last bits for bodies of centimetre size; a
                // vertex in single precision would already miss it.
                EXPECT_NEAR(mesh.facets[f].vertices[v][c], expected[f][v][c], 1e-15)
                    << what << " facet " << f << " vertex " << v;
                // Directly after an import the reference position equals the current one exactly,
                // hence no tolerance.
                EXPECT_EQ(mesh.facets[f].referenceVertices[v][c], mesh.facets[f].vertices[v][c]) << what;
            }
}

TEST(StlImport, AsciiAndBinaryBoxGiveIdenticalFacets) {
    Model ascii, binary;
    Data data;
    ASSERT_TRUE(data.ImportStl(ascii, DataPath("box_ascii.stl")));
    ASSERT_TRUE(data.ImportStl(binary, DataPath("box_binary.stl")));
    ASSERT_TRUE(ascii.mesh && binary.mesh);
    // A box has six sides of two triangles each. Both counts are asserted because the loop indexes
    // up to 12.
    ASSERT_EQ(ascii.mesh->facetCount, 12);
    ASSERT_EQ(binary.mesh->facetCount, 12);
    for (size_t f = 0; f < 12; ++f) {
        // Comparing the encoded images covers each field that the encoder writes, not just the
        // vertices. The arrays start at zero, so bytes it leaves alone compare equal.
        std::array<uint8_t, MeshElement::kImageSize> a{}, b{};
        EncodeMeshElement(ascii.mesh->facets[f], a);
        EncodeMeshElement(binary.mesh->facets[f], b);
        EXPECT_EQ(a, b) << "facet " << f;
    }
    // Exact equality holds only if both formats deliver the same float values before scaling and
    // centring.
    EXPECT_EQ(ascii.gridMin, binary.gridMin);
    EXPECT_EQ(ascii.gridMax, binary.gridMax);
}

TEST(StlImport, BoxHasAdmeshExtentsAndAnalyticArea) {
    const FixtureNotes notes = ReadFixtureNotes();
    for (const char* file : {"box_ascii.stl", "box_binary.stl"}) {
        Model model;
        Data data;
        ASSERT_TRUE(data.ImportStl(model, DataPath(file))) << file;
        Vec3 size;
        for (size_t c = 0; c < 3; ++c) {
            // The notes give the corners in millimetres. Because the import centres the body, only
            // the size survives, and the bounds must be minus and plus half of it.
            size[c] = (notes.stlMaxMm[c] - notes.stlMinMm[c]) * kMm;
            EXPECT_NEAR(model.geometryExtent[c], size[c], 1e-15) << file << " axis " << c;
            EXPECT_NEAR(model.gridMin[c], -size[c] / 2, 1e-15) << file;
            EXPECT_NEAR(model.gridMax[c], size[c] / 2, 1e-15) << file;
            // The domain begins as the box of the geometry itself, without a margin.
            EXPECT_EQ(model.domainMin[c], model.gridMin[c]);
            EXPECT_EQ(model.domainMax[c], model.gridMax[c]);
        }
        double area = 0;
        for (const MeshElement& f : model.mesh->facets) {
            area += TriangleArea(f.vertices[0], f.vertices[1], f.vertices[2]);
            // openscad writes outward facets; the stored normal is the
            // reverse of their right-hand normal, so it points inward.
            Vec3 centroid{};
            // The centroid is the mean of the corners. The box is convex and centred on the
            // origin, so this vector points outward, and a negative product with the normal means
            // inward.
            for (const Vec3& v : {f.vertices[0], f.vertices[1], f.vertices[2]})
                for (size_t c = 0; c < 3; ++c) centroid[c] += v[c] / 3;
            EXPECT_LT(Dot(f.normal, centroid), 0) << file;
            EXPECT_NEAR(VecLength(f.normal), 1.0, 1e-15) << file;
        }
        // Each pair of opposite sides counts twice. A missing, doubled or misread facet would
        // change the sum.
        const double analytic = 2 * (size[0] * size[1] + size[1] * size[2] + size[2] * size[0]);
        EXPECT_NEAR(area, analytic, 1e-15) << file;
    }
}

TEST(StlImport, OneTriangleFileGivesItsCentredBox) {
    // A right triangle with 10 mm legs in the plane z = 0. Its box is flat, so the import also has
    // to cope with an extent of zero.
    const MmTriangle triangle{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}};
    TempDir dir;
    const std::string files[] = {dir.Write("one_ascii.stl", AsciiStl({triangle})),
                                 dir.Write("one_binary.stl", BinaryStl(1, {triangle}))};
    for (const std::string& path : files) {
        Model model;
        // Regions beyond the Environment and a result state that the import must clear.
        model.regionCount = 5;
        for (int r = 0; r < 5; ++r) model.regions[size_t(r)] = std::make_unique<RegionRecord>();
        // Each of these differs from what the import should leave, so the checks further down show
        // a reset and not a default.
        model.resultsLoaded = true;
        model.framesFromFile = true;
        model.stepCount = 9;
        model.time = 2.5;
        model.boundarySet = model.meshSet = true;
        Data data;
        ASSERT_TRUE(data.ImportStl(model, path)) << path;
        EXPECT_EQ(model.geometryExtent, (Vec3{0.01, 0.01, 0})) << path;
        // The box from 0 to 10 mm in x and y moves to -5 to 5 mm; the flat z axis stays at 0.
        EXPECT_EQ(model.gridMin, (Vec3{-0.005, -0.005, 0})) << path;
        EXPECT_EQ(model.gridMax, (Vec3{0.005, 0.005, 0})) << path;
        EXPECT_EQ(model.halfExtent, (Vec3{0.005, 0.005, 0})) << path;
        // Regions 0 and 1 survive, and the entries behind them have to be released as well as
        // dropped from the count.
        EXPECT_EQ(model.regionCount, 2) << path;
        for (int r = 2; r < 5; ++r) EXPECT_FALSE(model.regions[size_t(r)]) << path << " region " << r;
        EXPECT_TRUE(model.geometryPresent);
        EXPECT_EQ(model.analysisKind, AnalysisKind::Fluid);
        EXPECT_TRUE(model.solveVelocity);
        EXPECT_FALSE(model.resultsLoaded || model.framesFromFile || model.boundarySet || model.meshSet);
        EXPECT_EQ(model.stepCount, 0);
        EXPECT_EQ(model.time, 0);
        EXPECT_EQ(model.importPath, path);
        EXPECT_TRUE(model.view.geometryLoaded);
        ExpectFacetsAre(model, {triangle}, path);
        // The corners run anticlockwise seen from +z, so their right-hand normal is +z; the stored
        // one is its reverse.
        EXPECT_EQ(model.mesh->facets[0].normal, (Vec3{0, 0, -1}));
        EXPECT_EQ(model.mesh->facets[0].ownerRegion, 0);
        EXPECT_EQ(model.view.zoom, 10.0f);
        // The lights lie on the diagonal of the box at one and a half times its corners: 1.5 *
        // 0.005 = 0.0075. They are floats, hence the wider tolerance.
        const std::array<float, 4> lights[2] = {{-0.0075f, -0.0075f, 0, 1}, {0.0075f, 0.0075f, 0, 1}};
        for (size_t l = 0; l < 2; ++l)
            for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(model.view.lightPositions[l][c], lights[l][c], 1e-9);
    }
}

// The count field at bytes 80..83 alone decides the format.
TEST(StlImport, CountFieldDecidesBetweenBinaryAndAscii) {
    // The ASCII cases contain just the first triangle, so a result of 1 or 2 tells which way the
    // file was read.
    const std::vector<MmTriangle> two{{{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}}, {{{1, 1, 1}, {5, 1, 1}, {1, 4, 2}}}};
    const std::string asciiFacet = AsciiFacet(two[0]);
    // An ASCII file whose bytes 80..83 hold the count 2: read as two binary
    // records of its text, never as its one ASCII facet.
    std::string asciiCounted = "solid " + std::string(74, 'x');
    // "solid " and 74 letters fill the 80 header bytes, which puts the count exactly at bytes
    // 80..83. Two records need 100 bytes behind it, and the facet's text supplies them.
    PutU32(asciiCounted, 2);
    asciiCounted += "\n" + asciiFacet + "endsolid\n";
    // A binary header with count 0 followed by ASCII text: read as ASCII.
    std::string zeroThenText = BinaryStl(0, {}) + "\n" + asciiFacet;

    struct Case {
        const char* name;
        std::string bytes;
        std::optional<size_t> facets;  // nullopt: refused
    };
    // The last case is too short to have a count field. It also shows how little the ASCII reader
    // needs: there is no "solid" or "facet", and "v" stands where "vertex" usually does.
    const Case cases[] = {
        {"binary records, count 99,999,999", BinaryStl(99999999, two), std::nullopt},
        {"count 0, ASCII after the header", zeroThenText, 1},
        {"ASCII text, bytes 80..83 read 2", asciiCounted, 2},
        {"shorter than 84 bytes", "loop v 0 0 0 v 4 0 0 v 0 3 0 endloop", 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Model model;
        Data data;
        Status s = data.ImportStl(model, dir.Write("case.stl", c.bytes));
        if (!c.facets) {
            EXPECT_FALSE(s) << c.name;
            EXPECT_FALSE(s.reason().empty()) << c.name;
            // A refused import gives no mesh to look at.
            continue;
        }
        ASSERT_TRUE(s) << c.name << ": " << s.reason();
        EXPECT_EQ(model.mesh->facetCount, int32_t(*c.facets)) << c.name;
    }
}

TEST(StlImport, AsciiNumbersReadAsScanfFloat) {
    TempDir dir;
    // Covers an exponent, a sign before a bare decimal point, a trailing point, a negative zero
    // and a capital E. For example +.5e1 is 5, and 1E+01 is 10.
    const std::string text =
        "solid s\nfacet normal 0 0 0\nouter loop\n"
        "vertex 1e1 0 0\nvertex +.5e1 5. -0\nvertex 0 1E+01 2.5\n"
        "endloop\nendfacet\nendsolid s\n";
    Model model;
    Data data;
    ASSERT_TRUE(data.ImportStl(model, dir.Write("spellings.stl", text)));
    ExpectFacetsAre(model, {MmTriangle{{{10, 0, 0}, {5, 5, 0}, {0, 10, 2.5}}}}, "spellings");
}

// Reading ends at the first triangle that cannot be completed; the complete
// triangles before it are kept. Each later triangle reaches further out, so
// a kept triangle too many shows in the box as well.
TEST(StlImport, ReadingEndsAtTheFirstIncompleteTriangle) {
    // Triangle i starts at x = 10 * i and ends at x + 5 with height 1 + i. Keeping two gives a box
    // up to x = 15 and z = 2; a third would stretch it to 25 and 3 and shift all the centred
    // vertices.
    std::vector<MmTriangle> four;
    for (int i = 0; i < 4; ++i) {
        float x = 10.0f * float(i);
        four.push_back({{{x, 0, 0}, {x + 5, 0, 0}, {x, 5, 1.0f + float(i)}}});
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Replaces z of the second vertex in a copy of the list. The triangle number counts from 0, so
    // withValue(2, nan) spoils the third and leaves two to keep.
    auto withValue = [&](int triangle, float value) {
        std::vector<MmTriangle> t = four;
        t[size_t(triangle)][1][2] = value;
        return t;
    };
    auto asciiWithWord = [&](int triangle, const std::string& word) {
        std::string s = "solid s\n";
        for (int i = 0; i < 4; ++i) {
            std::string facet = AsciiFacet(four[size_t(i)]);
            if (i == triangle) {
                // The search restarts one character behind the first "vertex" and so lands on the
                // second. Its line is replaced up to the newline with two valid numbers before the
                // word, so only the word can end the reading.
                size_t at = facet.find("vertex", facet.find("vertex") + 1);  // second vertex
                size_t end = facet.find('\n', at);
                facet.replace(at, end - at, "vertex 1 2 " + word);
            }
            s += facet;
        }
        return s + "endsolid s\n";
    };
    const std::string binary = BinaryStl(4, four);
    const std::string ascii = AsciiStl(four);
    // Counts from 1, unlike the two helpers above. Each step passes one "outer loop", and the
    // result is the offset behind the first vertex line of that triangle; cutting there for
    // triangle 3 leaves two complete ones. It reads `ascii`, which has to be built first.
    auto afterFirstVertexOf = [&](int triangle) {
        size_t at = 0;
        for (int i = 0; i < triangle; ++i) at = ascii.find("outer loop", at) + 1;
        return ascii.find('\n', ascii.find("vertex", at)) + 1;
    };

    struct Case {
        const char* name;
        std::string bytes;
        size_t kept;  // 0: refused
    };
    // 83 bytes are one short of the header with its count. 1e39 is well-formed but above the
    // largest float, about 3.4e38, so it ends the reading just as a malformed word does.
    const Case cases[] = {
        {"binary, all four", binary, 4},
        {"binary cut inside the header", binary.substr(0, 83), 0},
        {"binary NaN in triangle 3", BinaryStl(4, withValue(2, nan)), 2},
        {"binary infinity in triangle 2", BinaryStl(4, withValue(1, -inf)), 1},
        {"binary NaN in triangle 1", BinaryStl(4, withValue(0, nan)), 0},
        {"ASCII, all four", ascii, 4},
        {"ASCII cut inside triangle 3", ascii.substr(0, afterFirstVertexOf(3)), 2},
        {"ASCII nan in triangle 3", asciiWithWord(2, "nan"), 2},
        {"ASCII malformed number in triangle 2", asciiWithWord(1, "1.2.3"), 1},
        {"ASCII word for a number in triangle 4", asciiWithWord(3, "vertex"), 3},
        {"ASCII overflowing float in triangle 2", asciiWithWord(1, "1e39"), 1},
        {"ASCII inf in triangle 1", asciiWithWord(0, "-inf"), 0},
        {"ASCII without facets", "solid empty\nendsolid empty\n", 0},
        {"empty file", "", 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Model model;
        Data data;
        Status s = data.ImportStl(model, dir.Write("case.stl", c.bytes));
        if (c.kept == 0) {
            EXPECT_FALSE(s) << c.name;
            EXPECT_FALSE(s.reason().empty()) << c.name;
            // A refusal must not leave a partly built mesh in the model.
            EXPECT_FALSE(model.mesh) << c.name;
            continue;
        }
        ASSERT_TRUE(s) << c.name << ": " << s.reason();
        // The expected box is computed from the kept triangles alone, so the centring is checked
        // together with the count.
        ExpectFacetsAre(model, std::vector<MmTriangle>(four.begin(), four.begin() + long(c.kept)), c.name);
    }
}

// The whole 50-byte records after the header are what a binary file holds.
// Fewer than the header announces is a cut file, refused; a file that ends
// exactly on a record boundary but miscounts is read by its length, and the
// user is told.
TEST(StlImport, BinaryRecordsAreCountedFromTheFileLength) {
    // Neighbours touch in a single corner, (x + 1, 0, 0), and share no edge. The triangles
    // therefore count as loose, which matters for the notice checked below.
    auto triangles = [](size_t n) {
        std::vector<MmTriangle> t;
        for (size_t i = 0; i < n; ++i) {
            const float x = float(i);
            t.push_back({{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0.5f}}});
        }
        return t;
    };
    const std::string tail(25, '\x7f');  // half a record
    // Shared by two cases, because half a record behind the 292 whole ones does not change the
    // number reported.
    const std::string cut =
        "the STL file is cut short: it holds 292 complete facets of the 584 its header announces";
    struct Case {
        const char* name;
        std::string bytes;
        size_t facets;           // 0: refused with `reason`
        const char* reason;      // for a refusal
        const char* notice;      // for a file read by its length; "" when none
    };
    // Counts of 9 or 584 above the records held are a cut file. 100,000,000 and 0xFFFFFFFF are not
    // believed, and the length decides. A count below the records is corrected only if the file
    // ends on a record boundary: header 2 with 4 records gives 4, but with 4.5 it gives 2.
    const Case cases[] = {
        {"as announced", BinaryStl(4, triangles(4)), 4, "", ""},
        {"as announced, then half a record", BinaryStl(4, triangles(4)) + tail, 4, "", ""},
        {"header 584, 292.5 records", BinaryStl(584, triangles(292)) + tail, 0, cut.c_str(), ""},
        {"header 584, 292 records", BinaryStl(584, triangles(292)), 0, cut.c_str(), ""},
        {"header 9, 4 records", BinaryStl(9, triangles(4)), 0,
         "the STL file is cut short: it holds 4 complete facets of the 9 its header announces", ""},
        {"header 1, half a record", BinaryStl(1, {}) + tail, 0,
         "the STL file is cut short: it holds 0 complete facets of the 1 its header announces", ""},
        {"header 2, 4 records", BinaryStl(2, triangles(4)), 4, "",
         "The STL header's facet count (2) was wrong; 4 facets were read."},
        {"header 2, 4.5 records", BinaryStl(2, triangles(4)) + tail, 2, "", ""},
        {"header 0, 584 records", BinaryStl(0, triangles(584)), 584, "",
         "The STL header's facet count (0) was wrong; 584 facets were read."},
        {"header 0xFFFFFFFF, 584 records", BinaryStl(0xFFFFFFFFu, triangles(584)), 584, "",
         "The STL header's facet count (4294967295) was wrong; 584 facets were read."},
        {"header 100,000,000, 3 records", BinaryStl(100000000, triangles(3)), 3, "",
         "The STL header's facet count (100000000) was wrong; 3 facets were read."},
        {"header 0, 4.5 records", BinaryStl(0, triangles(4)) + tail, 0, "the STL file holds no complete triangle",
         ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Model model;
        Data data;
        Status s = data.ImportStl(model, dir.Write("case.stl", c.bytes));
        if (c.facets == 0) {
            EXPECT_FALSE(s) << c.name;
            EXPECT_EQ(s.reason(), c.reason) << c.name;
            // Neither the mesh nor the flag may suggest that there is a geometry after a refusal.
            EXPECT_FALSE(model.mesh) << c.name;
            EXPECT_FALSE(model.geometryPresent) << c.name;
        } else {
            ASSERT_TRUE(s) << c.name << ": " << s.reason();
            ExpectFacetsAre(model, triangles(c.facets), c.name);
        }
        // The triangles are loose, so the body's defects follow the count's.
        EXPECT_EQ(data.notice.rfind(c.notice, 0), 0u) << c.name << ": " << data.notice;
        EXPECT_EQ(data.notice.find("header") != std::string::npos, *c.notice != 0) << c.name << ": " << data.notice;
    }
}

// Closed bodies made by openscad and admesh: nothing to tell, and one part
// per closed surface.
TEST(StlImport, ClosedFixturesHaveNoDefects) {
    // The number is the expected count of closed surfaces: 1 for a body alone, 2 for a body in its
    // enclosure, 3 for the box with a cavity.
    const std::pair<const char*, int64_t> fixtures[] = {
        {"box_binary.stl", 1},           {"solver/cube.stl", 1},          {"solver/sphere_in_box.stl", 2},
        {"solver/torus_in_box.stl", 2},  {"solver/cavity_box_in_box.stl", 3}, {"../../examples/body_in_box.stl", 2},
    };
    for (const auto& [file, parts] : fixtures) {
        Model model;
        Data data;
        ASSERT_TRUE(data.ImportStl(model, DataPath(file))) << file;
        EXPECT_TRUE(model.surfaceCheck.clean()) << file;
        EXPECT_EQ(model.surfaceCheck.parts, parts) << file;
        // Several parts are no defect by themselves, so even the file with three of them leaves
        // the notice empty.
        EXPECT_EQ(data.notice, "") << file;
    }
}

// The voxeliser's defective fixtures, each in its enclosure (one part of 12
// facets): a cube without its two facets in z = -8 mm, a sphere of 4092
// facets without a cap closed by a ring of 64 edges, without 35 facets on
// its side within a ring of 17 edges, the same sphere with 50
// facets reversed, and with every corner moved on its own, so that no edge
// is shared; and two overlapping closed cubes.
TEST(StlImport, DefectiveFixturesReportTheirDefects) {
    struct Case {
        const char* file;
        // In the values below, the first number is the open edges, the second the reversed edges
        // and the last the parts.
        SurfaceCheck expected;
        size_t reversedForCast;
        const char* notice;
    };
    // Two missing facets leave a square hole of 4 edges, since their shared diagonal goes with
    // them. Of the 50 reversed facets only the patch's border of 20 edges shows, as inside it
    // neighbours agree. With no edge shared, 3 * 4092 = 12276 edges are open, and each facet is a
    // part beside the enclosure, 4093 in all. Overlapping cubes break no edge rule, so there is no
    // notice.
    const Case cases[] = {
        {"solver/cube_open_in_box.stl", {4, 0, 0, 0, 2}, 0, "The body is not closed: 4 open edges."},
        {"solver/sphere_open_in_box.stl", {64, 0, 0, 0, 2}, 0, "The body is not closed: 64 open edges."},
        {"solver/sphere_side_open_in_box.stl", {17, 0, 0, 0, 2}, 0, "The body is not closed: 17 open edges."},
        {"solver/sphere_patch_in_box.stl", {0, 20, 0, 0, 2}, 50, "The body's surface is faulty: 20 reversed edges."},
        {"solver/sphere_cracked_in_box.stl", {3 * 4092, 0, 0, 0, 4092 + 1}, 0,
         "The body is not closed: 12276 open edges."},
        {"solver/two_cubes_in_box.stl", {0, 0, 0, 0, 3}, 0, ""},
    };
    for (const Case& c : cases) {
        Model model;
        Data data;
        ASSERT_TRUE(data.ImportStl(model, DataPath(c.file))) << c.file;
        // The fields are compared one by one, so that a failure names the count that is off.
        const SurfaceCheck& got = model.surfaceCheck;
        EXPECT_EQ(got.openEdges, c.expected.openEdges) << c.file;
        EXPECT_EQ(got.reversedEdges, c.expected.reversedEdges) << c.file;
        EXPECT_EQ(got.nonManifoldEdges, c.expected.nonManifoldEdges) << c.file;
        EXPECT_EQ(got.zeroAreaFacets, c.expected.zeroAreaFacets) << c.file;
        EXPECT_EQ(got.parts, c.expected.parts) << c.file;
        // Counts the facets that are reversed, not the edges around them: 50 for the sphere with
        // the patch, against 20 reversed edges.
        EXPECT_EQ(got.reversedForCast.size(), c.reversedForCast) << c.file;
        EXPECT_EQ(data.notice, c.notice) << c.file;
    }
}

}  // namespace
}  // namespace norvanta
