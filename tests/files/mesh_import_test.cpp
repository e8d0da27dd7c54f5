/*
 * Checks what successful Gmsh and Z88 imports leave in the model: nodes counted from 0,
 * millimetres turned into metres around the origin, face data of the tetrahedra, and the state of
 * regions and flags. The box fixture is measured against independent facts, namely its known size,
 * the recorded counts and the boundary triangles parsed again from the same file. Small texts
 * built by MeshText send one case through both readers. What an import resets depends on
 * freshGeometry and regionCount, so the region tests set these before they call Import.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/data.h"
#include "model/mesh.h"
#include "model/model.h"
#include "tests/files/import_helpers.h"

namespace norvanta {
namespace {

using namespace import_test;

using Triple = std::array<uint32_t, 3>;

// Drops the corner order, so one triangle seen from either side gives one key: (5, 2, 9) and (9,
// 5, 2) both become (2, 5, 9).
Triple Sorted(Triple t) {
    std::sort(t.begin(), t.end());
    return t;
}

// FaceVertices gives corner positions within the tetrahedron, and these pick the mesh-wide node
// indices. Face 3 uses the first, third and fourth corner, so nodes 2 4 0 1 give 2 0 1.
Triple FaceNodes(const MeshElement& t, int k) {
    const auto v = FaceVertices(k);
    return {t.nodes[size_t(v[0])], t.nodes[size_t(v[1])], t.nodes[size_t(v[2])]};
}

// The node triples (0-based) of the triangles gmsh wrote into a 2.2 file.
std::set<Triple> GmshBoundaryTriangles(const std::string& text) {
    std::set<Triple> triangles;
    std::istringstream in(text.substr(text.find("$Elements")));
    std::string line;
    // Two reads pass the section name and the element count, which leaves the stream at the first
    // element.
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("$EndElements", 0) != 0) {
        std::istringstream fields(line);
        long number, type, tags;
        fields >> number >> type >> tags;
        // Type 2 is Gmsh's three-node triangle. Tetrahedra are type 4 and are passed over, as are
        // other kinds.
        if (type != 2) continue;
        long skip;
        // The number of tags can differ from line to line, so the nodes can be found only by
        // counting the tags off. In "9 2 2 0 1 1 2 77" the two tags are 0 and 1, and the nodes are
        // 1, 2 and 77.
        for (long t = 0; t < tags; ++t) fields >> skip;
        Triple nodes;
        for (uint32_t& n : nodes) {
            fields >> n;
            // Turns the file's number into the mesh index. This holds only for files whose nodes
            // are numbered 1, 2, 3 and so on without gaps.
            n -= 1;
        }
        triangles.insert(Sorted(nodes));
    }
    return triangles;
}

struct BoxMm {
    Vec3 min, max;
};
// box.geo: Box(1) = {5, -3, 2, 20, 10, 4}.
constexpr BoxMm kGeoBox{{5, -3, 2}, {25, 7, 6}};

TEST(GmshImport, BoxFixtureHasGmshBoundaryAndTheBoxVolume) {
    const FixtureNotes notes = ReadFixtureNotes();
    Model model;
    Data data;
    const std::string path = DataPath("box_tetra.msh");
    ASSERT_TRUE(data.ImportMsh(model, path));
    ASSERT_TRUE(model.mesh);
    const FemMesh& mesh = *model.mesh;
    ASSERT_EQ(mesh.tetraCount, notes.tetrahedra);
    ASSERT_EQ(mesh.tetrahedra.size(), size_t(notes.tetrahedra));
    // The file does contain triangles, but the import does not keep them as facets; the boundary
    // shows up as unshared faces of the tetrahedra.
    EXPECT_EQ(mesh.facetCount, 0);
    EXPECT_EQ(mesh.nodes.size(), size_t(mesh.nodeCount));
    EXPECT_EQ(mesh.nodeCoordinates.size(), size_t(mesh.nodeCount));
    EXPECT_TRUE(model.threeDimensionalMesh);
    EXPECT_EQ(model.analysisKind, AnalysisKind::FiniteElement);
    EXPECT_EQ(model.regionCount, 2);
    EXPECT_TRUE(model.geometryPresent);

    Vec3 size;
    for (size_t c = 0; c < 3; ++c) {
        // The file is in millimetres and the model in metres, centred on the origin. In x, 5 to 25
        // mm becomes a size of 0.02 and bounds of -0.01 and 0.01, so the box's offset disappears.
        size[c] = (kGeoBox.max[c] - kGeoBox.min[c]) * 0.001;
        EXPECT_NEAR(model.geometryExtent[c], size[c], 1e-15);
        EXPECT_NEAR(model.gridMin[c], -size[c] / 2, 1e-15);
        EXPECT_NEAR(model.gridMax[c], size[c] / 2, 1e-15);
    }

    const std::set<Triple> gmshBoundary = GmshBoundaryTriangles(ReadText(path));
    // Checks the parsed set against the recorded count before it serves as the reference below.
    ASSERT_EQ(gmshBoundary.size(), size_t(notes.boundaryTriangles));
    std::set<Triple> unshared;
    double boundaryArea = 0, volume = 0;
    int unsharedCount = 0;
    for (const MeshElement& t : mesh.tetrahedra) {
        EXPECT_EQ(t.isTetrahedron, 1);
        for (size_t v = 0; v < 4; ++v) {
            // Must stop the test on failure, because the next line uses this value as an index.
            ASSERT_LT(t.nodes[v], uint32_t(mesh.nodeCount));
            EXPECT_EQ(t.vertices[v], mesh.nodeCoordinates[t.nodes[v]]);
        }
        // The volumes keep their sign, so an inverted tetrahedron would subtract from the sum and
        // miss the box volume.
        volume += SignedTetVolume(t.vertices);
        Vec3 centroid{};
        for (const Vec3& v : t.vertices)
            for (size_t c = 0; c < 3; ++c) centroid[c] += v[c] / 4;
        for (int k = 0; k < 4; ++k) {
            const auto fv = FaceVertices(k);
            const Vec3 &a = t.vertices[size_t(fv[0])], &b = t.vertices[size_t(fv[1])], &c = t.vertices[size_t(fv[2])];
            Vec3 faceCentroid;
            for (size_t x = 0; x < 3; ++x) faceCentroid[x] = (a[x] + b[x] + c[x]) / 3;
            // The vector runs from the face towards the middle of the tetrahedron, so a positive
            // product means that the stored normal points inward.
            EXPECT_GT(Dot(t.faceNormals[size_t(k)], Minus(centroid, faceCentroid)), 0) << "face " << k;
            EXPECT_NEAR(VecLength(t.faceNormals[size_t(k)]), 1.0, 1e-12);
            EXPECT_NEAR(t.faceAreas[size_t(k)], TriangleArea(a, b, c), 1e-18);
            // A flag of 0 marks a face without a matching neighbour. In a closed box these faces
            // are exactly its surface, which is why they are collected and their areas added.
            if (t.faceShared[size_t(k)] == 0) {
                ++unsharedCount;
                boundaryArea += t.faceAreas[size_t(k)];
                unshared.insert(Sorted(FaceNodes(t, k)));
            } else {
                EXPECT_EQ(t.faceShared[size_t(k)], 1);
            }
        }
    }
    // The count is needed beside the set, since the set would hide a face that was left unshared
    // on both of its sides.
    EXPECT_EQ(unsharedCount, notes.boundaryTriangles);
    EXPECT_EQ(unshared, gmshBoundary);
    // With sides of 0.02, 0.01 and 0.004 the surface is 2 * (0.0002 + 0.00004 + 0.00008) = 0.00064
    // and the volume 0.0000008, which is why the tolerances are so small.
    const double surface = 2 * (size[0] * size[1] + size[1] * size[2] + size[2] * size[0]);
    EXPECT_NEAR(boundaryArea, surface, 1e-15);
    EXPECT_NEAR(volume, size[0] * size[1] * size[2], 1e-18);
}

TEST(Z88Import, SecondOrderBoxMatchesTheFirstOrderGmshBox) {
    Model gmsh, z88;
    Data data;
    ASSERT_TRUE(data.ImportMsh(gmsh, DataPath("box_tetra.msh")));
    Status read = data.ImportZ88(z88, DataPath("box_tetra_z88.txt"));
    ASSERT_TRUE(read) << read.reason();
    const FemMesh &a = *gmsh.mesh, &b = *z88.mesh;
    // Equal counts mean that the extra mid-edge nodes of the second-order elements do not end up
    // in the mesh.
    EXPECT_EQ(a.nodeCount, b.nodeCount);
    // Compared without a tolerance: both readers must scale and centre in the same way, down to
    // the last bit.
    EXPECT_EQ(a.nodeCoordinates, b.nodeCoordinates);
    EXPECT_EQ(b.nodes.size(), size_t(b.nodeCount));
    ASSERT_EQ(a.tetraCount, b.tetraCount);
    // The loop below indexes this list up to the size of the other, so the sizes have to agree
    // first.
    ASSERT_EQ(b.tetrahedra.size(), size_t(b.tetraCount));
    for (size_t t = 0; t < a.tetrahedra.size(); ++t) {
        std::array<uint8_t, MeshElement::kImageSize> ia{}, ib{};
        EncodeMeshElement(a.tetrahedra[t], ia);
        EncodeMeshElement(b.tetrahedra[t], ib);
        EXPECT_EQ(ia, ib) << "tetrahedron " << t;
    }
    EXPECT_EQ(gmsh.gridMin, z88.gridMin);
    EXPECT_EQ(gmsh.gridMax, z88.gridMax);
    EXPECT_TRUE(z88.threeDimensionalMesh);
    EXPECT_EQ(z88.regionCount, 2);
}

// STL is left out because it brings facets, and these cases need tetrahedra.
enum class Format { Gmsh, Z88 };

// The caller passes in the Data here, so one object can serve several imports in a test.
Status Import(Data& data, Model& model, Format format, const std::string& path) {
    return format == Format::Gmsh ? data.ImportMsh(model, path) : data.ImportZ88(model, path);
}

std::string MeshText(Format format, const std::vector<Vec3>& nodes, const std::vector<Tet>& tets) {
    return format == Format::Gmsh ? GmshText(nodes, tets) : Z88Text(nodes, tets);
}

// Two tetrahedra over the triangle 1 2 3, apexes 4 (above) and 5 (below).
const std::vector<Vec3> kTwoTetNodes = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {0, 0, -10}};

// A face is flagged as shared only if the two tetrahedra list it in opposite directions. Two
// listings in the same cyclic order stay at 0 although the nodes are equal.
TEST(MeshImport, SharedFaceFlagsOfTwoTetrahedra) {
    struct Case {
        const char* name;
        std::vector<Tet> tets;
        // Indexed by tetrahedron first, then by face.
        std::array<std::array<uint8_t, 4>, 2> shared;
    };
    const Case cases[] = {
        // Face 0 of both is 1 2 3: listed 1 2 3 and 2 1 3, reversed.
        {"common face reversed", {{1, 2, 3, 4}, {2, 1, 3, 5}}, {{{1, 0, 0, 0}, {1, 0, 0, 0}}}},
        // Common face (1, 2, 3) is face 0 of the first and face 3 (a, c, d) of
        // the second, listed 3 1 2 there: the same cyclic order.
        {"common face in the same order", {{1, 2, 3, 4}, {3, 5, 1, 2}}, {{{0, 0, 0, 0}, {0, 0, 0, 0}}}},
        // The same common face reached through face 3 of the second, reversed.
        {"common face reversed as face 3", {{1, 2, 3, 4}, {2, 5, 1, 3}}, {{{1, 0, 0, 0}, {0, 0, 0, 1}}}},
        {"no common face", {{1, 2, 3, 4}, {1, 2, 5, 4}}, {{{0, 0, 0, 0}, {0, 0, 0, 0}}}},
    };
    TempDir dir;
    for (Format format : {Format::Gmsh, Format::Z88})
        for (const Case& c : cases) {
            // Each case gets an empty model, so no flag can be left over from the case before.
            Model model;
            Data data;
            const std::string path = dir.Write("two.txt", MeshText(format, kTwoTetNodes, c.tets));
            Status s = Import(data, model, format, path);
            ASSERT_TRUE(s) << c.name << ": " << s.reason();
            ASSERT_EQ(model.mesh->tetraCount, 2);
            for (size_t t = 0; t < 2; ++t)
                EXPECT_EQ(model.mesh->tetrahedra[t].faceShared, c.shared[t])
                    << c.name << (format == Format::Gmsh ? " (Gmsh)" : " (Z88)") << " tetrahedron " << t;
        }
}

TEST(MeshImport, PlanarMeshLeavesThreeDimensionalMeshOff) {
    Model model;
    Data data;
    ASSERT_TRUE(data.ImportMsh(model, DataPath("box_tetra.msh")));
    ASSERT_TRUE(model.threeDimensionalMesh);
    // A second import over the first: nothing of the box may survive.
    ASSERT_TRUE(model.freshGeometry);
    // All nodes of this file lie in one plane, so its tetrahedra have no volume; the import
    // accepts them and reports the mesh as not three-dimensional.
    ASSERT_TRUE(data.ImportMsh(model, DataPath("flat_tetra.msh")));
    EXPECT_FALSE(model.threeDimensionalMesh);
    const FemMesh& mesh = *model.mesh;
    EXPECT_EQ(mesh.nodeCount, 5);
    EXPECT_EQ(mesh.nodes.size(), 5u);
    EXPECT_EQ(mesh.tetraCount, 2);
    ASSERT_EQ(mesh.tetrahedra.size(), 2u);
    EXPECT_EQ(mesh.tetrahedra[0].nodes, (std::array<uint32_t, 4>{0, 1, 2, 4}));
    EXPECT_EQ(mesh.tetrahedra[1].nodes, (std::array<uint32_t, 4>{0, 2, 3, 4}));
    // flat_tetra.msh spans 0..10 mm in x and y.
    EXPECT_EQ(mesh.nodeCoordinates[0], (Vec3{-0.005, -0.005, 0}));
    // The fifth node is the middle of the square, 5 mm in x and y, so centring puts it at the
    // origin. The corner at 0, 0 moves to -5 mm, which is -0.005.
    EXPECT_EQ(mesh.nodeCoordinates[4], (Vec3{0, 0, 0}));
    EXPECT_EQ(model.geometryExtent, (Vec3{0.01, 0.01, 0}));
    EXPECT_EQ(model.regionCount, 2);
}

// Fields that the node numbers and element layout of a Gmsh file may vary
// without changing the mesh: numbering gaps, tag counts, elements of other
// kinds.
TEST(GmshImport, ReadsNodeNumbersAndTagCountsFromTheFile) {
    // Nodes are numbered in steps of ten, so the reader has to map numbers to positions: 10
    // becomes 0 and 50 becomes 4. The announced seven elements include the point, line,
    // hexahedron, triangle and unknown type, yet only the two type 4 lines may become tetrahedra.
    const std::string text =
        "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n"
        "$PhysicalNames\n1\n3 7 \"solid\"\n$EndPhysicalNames\n"
        "$Nodes\n5\n10 0 0 0\n20 10 0 0\n30 0 10 0\n40 0 0 10\n50 0 0 -10\n$EndNodes\n"
        "$Elements\n7\n"
        "1 15 0 10\n"
        "2 1 3 0 1 2 10 20\n"
        "3 4 0 10 20 30 40\n"
        "4 99 2 0 1 10 20 30 40 50 10 20\n"  // unknown type, skipped
        "5 5 2 0 1 10 20 30 40 50 10 20 30\n"  // hexahedron, skipped
        "6 4 4 7 1 0 2 20 10 30 50\n"
        "7 2 2 0 1 10 20 30\n"
        "$EndElements\n";
    TempDir dir;
    Model model;
    Data data;
    Status s = data.ImportMsh(model, dir.Write("numbers.msh", text));
    ASSERT_TRUE(s) << s.reason();
    const FemMesh& mesh = *model.mesh;
    ASSERT_EQ(mesh.tetraCount, 2);
    EXPECT_EQ(mesh.tetrahedra[0].nodes, (std::array<uint32_t, 4>{0, 1, 2, 3}));
    // Element 6 has four tags, 7 1 0 2, before its nodes 20 10 30 50. Reading a fixed two tags
    // would take 0 and 2 for nodes.
    EXPECT_EQ(mesh.tetrahedra[1].nodes, (std::array<uint32_t, 4>{1, 0, 2, 4}));
    // Face 0 is 10 20 30 in one and 20 10 30 in the other, which is reversed and therefore shared.
    // The numbering gaps must not disturb this match.
    EXPECT_EQ(mesh.tetrahedra[0].faceShared, (std::array<uint8_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(mesh.tetrahedra[1].faceShared, (std::array<uint8_t, 4>{1, 0, 0, 0}));
    // Node 50 is at 0, 0, -10 mm. The nodes span 0 to 10 in x and y and -10 to 10 in z, so the
    // centre is 5, 5, 0 and the result -5, -5, -10 mm.
    EXPECT_EQ(mesh.tetrahedra[1].vertices[3], (Vec3{-0.005, -0.005, -0.01}));
}

TEST(GmshImport, ReadsEveryVersion2Header) {
    TempDir dir;
    const std::string text = GmshText(kTwoTetNodes, {{1, 2, 3, 4}, {2, 1, 3, 5}});
    // These headers must be accepted, including a bare "2" and a last number of 4 instead of 8.
    for (const char* header : {"2 0 8", "2.0 0 8", "2.1 0 8", "2.2 0 4"}) {
        std::string file = text;
        // 7 is the length of "2.2 0 8"; the new header may be shorter, and the text closes up
        // behind it.
        file.replace(file.find("2.2 0 8"), 7, header);
        Model model;
        Data data;
        Status s = data.ImportMsh(model, dir.Write("version.msh", file));
        ASSERT_TRUE(s) << header << ": " << s.reason();
        EXPECT_EQ(model.mesh->tetraCount, 2) << header;
    }
}

TEST(MeshImport, EnvironmentBecomesSolidOnlyWhenItIsCounted) {
    for (bool fresh : {true, false})
        for (Format format : {Format::Gmsh, Format::Z88}) {
            Model model;
            // Three regions bring index 1, the Environment, within the counted range as long as
            // the reset does not lower the count first.
            model.regionCount = 3;
            for (int r = 0; r < 3; ++r) model.regions[size_t(r)] = std::make_unique<RegionRecord>();
            // The reference is read again after the import, so the import has to change this
            // record in place and not put a new one in its slot.
            RegionRecord& environment = *model.regions[1];
            // The values here and below are the opposite of what the import writes: 500 becomes
            // 300, the two switches go from 1 to 0, and isSolid goes from 0 to 1.
            environment.temperature = 500;
            environment.mhdControl = environment.voltageSet = 1;
            environment.isSolid = 0;
            model.freshGeometry = fresh;
            model.solveVelocity = true;
            model.resultsLoaded = model.framesFromFile = true;
            TempDir dir;
            Data data;
            Status s = Import(data, model, format,
                              dir.Write("two.txt", MeshText(format, kTwoTetNodes, {{1, 2, 3, 4}, {2, 1, 3, 5}})));
            ASSERT_TRUE(s) << s.reason();
            // Without freshGeometry the mesh import reset leaves one region, so
            // the Environment is not touched.
            EXPECT_EQ(environment.temperature, fresh ? 300 : 500);
            EXPECT_EQ(environment.mhdControl, fresh ? 0 : 1);
            EXPECT_EQ(environment.voltageSet, fresh ? 0 : 1);
            EXPECT_EQ(environment.isSolid, fresh ? 1 : 0);
            // The panel selection follows the same condition as the record, so both change or
            // neither does.
            EXPECT_EQ(model.panel.solidSelected, fresh);
            EXPECT_EQ(model.regionCount, 2);
            // Set in both runs, so a later import over this mesh takes the path that starts with
            // freshGeometry on.
            EXPECT_TRUE(model.freshGeometry);
            EXPECT_FALSE(model.solveVelocity);
            EXPECT_FALSE(model.framesFromFile);
            // Only Z88 clears it itself; the mesh import reset clears it too.
            EXPECT_EQ(model.resultsLoaded, fresh && format == Format::Gmsh);
            EXPECT_EQ(model.analysisKind, AnalysisKind::FiniteElement);
        }
}

// A region can be counted while its pointer is null, so the import has to test the record itself
// before writing to it.
TEST(MeshImport, CountedEnvironmentWithoutItsRecordIsLeftAlone) {
    for (Format format : {Format::Gmsh, Format::Z88}) {
        Model model;
        model.regionCount = 3;  // counted, but no record was ever made
        model.freshGeometry = true;
        TempDir dir;
        Data data;
        ASSERT_TRUE(Import(data, model, format,
                           dir.Write("two.txt", MeshText(format, kTwoTetNodes, {{1, 2, 3, 4}, {2, 1, 3, 5}}))));
        EXPECT_FALSE(model.regions[1]);
        // The selection depends on the count alone and is set even without a record, while no
        // record is created to go with it.
        EXPECT_TRUE(model.panel.solidSelected);
        EXPECT_EQ(model.regionCount, 2);
    }
}

TEST(MeshImport, MeshReplacesTheFacetsOfAnStl) {
    for (Format format : {Format::Gmsh, Format::Z88}) {
        Model model;
        Data data;
        ASSERT_TRUE(data.ImportStl(model, DataPath("box_binary.stl")));
        // An STL box has two triangles on each of its six sides. The check makes sure there are
        // facets for the mesh import to remove.
        ASSERT_EQ(model.mesh->facetCount, 12);
        TempDir dir;
        ASSERT_TRUE(Import(data, model, format,
                           dir.Write("two.txt", MeshText(format, kTwoTetNodes, {{1, 2, 3, 4}, {2, 1, 3, 5}}))));
        // The count and the list are separate fields, so both must be cleared; tetrahedra and
        // facets do not stay side by side after a mesh import.
        EXPECT_EQ(model.mesh->facetCount, 0);
        EXPECT_TRUE(model.mesh->facets.empty());
        EXPECT_EQ(model.mesh->tetraCount, 2);
        EXPECT_EQ(model.regionCount, 2);
    }
}

}  // namespace
}  // namespace norvanta
