/*
 * Feeds damaged or unsupported STL, Gmsh and Z88 files to Data's import calls and checks that a
 * refusal changes no more of the model than a path that cannot be opened. Prepare loads a valid
 * geometry and then seeds values that a commit would overwrite; Take flattens the model into named
 * strings, and ExpectSameAs compares two such lists position by position. The main test prepares
 * two equal models and sends one to the hostile file and the other to a missing path, so the
 * expected state is measured. The later tests pin what the failed open itself does, the block
 * during a running calculation, and the early release of a cell grid.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/data.h"
#include "model/lattice.h"
#include "model/mesh.h"
#include "model/model.h"
#include "tests/files/import_helpers.h"

namespace norvanta {
namespace {

using namespace import_test;

enum class Format { Stl, Gmsh, Z88 };

// A new Data is made for each call, so one import can affect the next only through the model.
Status Import(Model& model, Format format, const std::string& path) {
    Data data;
    switch (format) {
    case Format::Stl: return data.ImportStl(model, path);
    case Format::Gmsh: return data.ImportMsh(model, path);
    case Format::Z88: return data.ImportZ88(model, path);
    }
    return Status::Fail("unknown format");
}

// A model holding an imported geometry and a state that any commit of a new
// file would change.
void Prepare(Model& model, Format format) {
    // Z88 models are also prepared from the Gmsh box, so both mesh formats start with tetrahedra
    // and STL starts with facets.
    Status s = format == Format::Stl ? Import(model, Format::Stl, DataPath("box_binary.stl"))
                                     : Import(model, Format::Gmsh, DataPath("box_tetra.msh"));
    // A failed assertion returns from Prepare only; the calling test is marked as failed but
    // carries on with the model as it stands here.
    ASSERT_TRUE(s) << s.reason();
    for (int r = 0; r < 4; ++r) model.regions[size_t(r)] = std::make_unique<RegionRecord>();
    model.regionCount = 4;
    // A mesh import resets a counted region 1 to 300, so 450 makes such a reset visible.
    model.regions[1]->temperature = 450;
    // A successful mesh import turns this flag on, so it must start as false for a commit to show.
    model.freshGeometry = false;
    model.resultsLoaded = model.framesFromFile = true;
    model.geometryReady = model.boundarySet = model.meshSet = true;
    model.stepCount = 7;
    model.time = 1.25;
    model.solveVelocity = true;
    model.threeDimensionalMesh = true;
    // Gmsh and Z88 imports set FiniteElement, so their models start as Fluid to make a commit
    // visible. STL models start with the other value.
    model.analysisKind = format == Format::Stl ? AnalysisKind::FiniteElement : AnalysisKind::Fluid;
    model.sigmaK = 2.5;
    model.turbulenceModel = 1;
    // The import above has already moved the lights and the zoom. Going back to a default view,
    // with zoom 3 instead of the 10 an import sets, lets the tests see those steps happen again.
    model.view = ViewState{};
    model.view.zoom = 3;
    model.panel.solidSelected = false;
}

using Snapshot = std::vector<std::pair<std::string, std::string>>;

// Seventeen digits are enough to tell any two different finite doubles apart, so equal text means
// equal values without a tolerance. 0.1, for instance, prints as 0.10000000000000001.
template <class T>
std::string Text(const T& value) {
    std::ostringstream s;
    s.precision(17);
    s << value;
    return s.str();
}

std::string Text(const Vec3& v) { return Text(v[0]) + " " + Text(v[1]) + " " + Text(v[2]); }

// Joins the encoded form of the elements in list order, so one string comparison covers what
// EncodeMeshElement writes as well as the number and order of the elements.
std::string Images(const std::vector<MeshElement>& elements) {
    std::string bytes;
    std::array<uint8_t, MeshElement::kImageSize> image{};
    for (const MeshElement& e : elements) {
        EncodeMeshElement(e, image);
        // The iterators carry the length, so a zero byte inside an image does not end the string.
        bytes.append(image.begin(), image.end());
    }
    return bytes;
}

// The order of entries matters because ExpectSameAs pairs them by position. The names matter too:
// tests look up "mesh", "zoom", "solveVelocity", "threeDimensionalMesh" and the "light " prefix to
// adjust their expectations, so a renamed entry has to be renamed there as well. The "mesh" entry
// holds the address, which reveals a mesh that was replaced by one with equal contents.
Snapshot Take(const Model& m) {
    Snapshot s = {
        {"resultsLoaded", Text(m.resultsLoaded)},   {"framesFromFile", Text(m.framesFromFile)},
        {"geometryPresent", Text(m.geometryPresent)}, {"freshGeometry", Text(m.freshGeometry)},
        {"geometryReady", Text(m.geometryReady)},   {"boundarySet", Text(m.boundarySet)},
        {"meshSet", Text(m.meshSet)},               {"stepCount", Text(m.stepCount)},
        {"time", Text(m.time)},                     {"analysisKind", Text(int(m.analysisKind))},
        {"solveVelocity", Text(m.solveVelocity)},   {"threeDimensionalMesh", Text(m.threeDimensionalMesh)},
        {"gridMin", Text(m.gridMin)},               {"gridMax", Text(m.gridMax)},
        {"domainMin", Text(m.domainMin)},           {"domainMax", Text(m.domainMax)},
        {"halfExtent", Text(m.halfExtent)},         {"geometryExtent", Text(m.geometryExtent)},
        {"regionCount", Text(m.regionCount)},       {"sigmaK", Text(m.sigmaK)},
        {"turbulenceModel", Text(m.turbulenceModel)}, {"solidSelected", Text(m.panel.solidSelected)},
        {"geometryLoaded", Text(m.view.geometryLoaded)}, {"zoom", Text(m.view.zoom)},
        {"mesh", Text(static_cast<const void*>(m.mesh.get()))},
    };
    // The label has a fixed shape, such as "light 1.3" for light 1, component 3.
    // FailedOpenRunsOnlyTheStepsBeforeReading reads the two digits back from positions 6 and 8, so
    // both indices must stay single digits.
    for (size_t l = 0; l < 2; ++l)
        for (size_t c = 0; c < 4; ++c)
            s.emplace_back("light " + Text(l) + "." + Text(c), Text(m.view.lightPositions[l][c]));
    // Reads one slot more than the four Prepare fills, so a record created in slot 4 would show up
    // instead of "none".
    for (int r = 0; r < 5; ++r) {
        const RegionRecord* region = m.regions[size_t(r)].get();
        s.emplace_back("region " + Text(r), region ? Text(region->temperature) + " " + Text(int(region->isSolid))
                                                   : "none");
    }
    // A model without a mesh yields a shorter list, which ExpectSameAs reports as a size mismatch.
    if (const FemMesh* mesh = m.mesh.get()) {
        s.emplace_back("counts", Text(mesh->nodeCount) + " " + Text(mesh->tetraCount) + " " + Text(mesh->facetCount));
        std::string nodes;
        for (const Vec3& p : mesh->nodeCoordinates) nodes += Text(p) + ";";
        s.emplace_back("nodeCoordinates", nodes);
        s.emplace_back("femNodes", Text(mesh->nodes.size()));
        s.emplace_back("tetrahedra", Images(mesh->tetrahedra));
        s.emplace_back("facets", Images(mesh->facets));
    }
    return s;
}

void ExpectSameAs(const Snapshot& actual, const Snapshot& expected, const std::string& what) {
    // The loop indexes both lists with one counter, so unequal sizes must stop the comparison
    // first.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i].second, expected[i].second) << what << ": " << actual[i].first << " differs";
}

// Changes the first occurrence only. A pattern that is not found fails the test, because the text
// would otherwise go on as a valid file under a hostile name. EXPECT is used since gtest's ASSERT
// macros need a function that returns void.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The files number these nodes from 1, so 5 is the last valid number and 6 is the first one
// missing.
const std::vector<Vec3> kNodes = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {0, 0, -10}};
// Both tetrahedra stand on the triangle 1 2 3, with apex 4 above and apex 5 below. The second
// lists 2 1 3, which gives both the same orientation: the triple product of the edges from the
// first corner is 1000 in each.
const std::vector<Tet> kTets = {{1, 2, 3, 4}, {2, 1, 3, 5}};

const char kGmshVersion4[] =
    "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n"
    "$Entities\n0 0 0 1\n1 0 0 0 10 10 10 0 0\n$EndEntities\n"
    "$Nodes\n1 4 1 4\n3 1 0 4\n1\n2\n3\n4\n0 0 0\n10 0 0\n0 10 0\n0 0 10\n$EndNodes\n"
    "$Elements\n1 1 1 1\n3 1 4 1\n1 1 2 3 4\n$EndElements\n";

// The name goes into failure messages, and the value "a folder" also tells the main test to pass a
// directory instead of writing the bytes.
struct Hostile {
    Format format;
    std::string name;
    std::string bytes;
};

// The cases start from valid text or records and damage them in the way the name says, so a
// refusal can be tied to that defect. Changing "3 5 2 15" to "3 6 2 15", for example, announces
// six nodes where five follow.
std::vector<Hostile> HostileFiles() {
    const std::string gmsh = GmshText(kNodes, kTets);
    const std::string z88 = Z88Text(kNodes, kTets);
    const MmTriangle good{{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}};
    MmTriangle bad = good;
    bad[2][1] = std::numeric_limits<float>::quiet_NaN();
    // Replace touches the first match, so the NaN lands in the first of two equal triangles. It is
    // the same coordinate as in the binary case, y of the third corner.
    std::string asciiNan = AsciiStl({good, good});
    asciiNan = Replace(asciiNan, "vertex 0 3 0", "vertex 0 nan 0");
    // Several values sit just past a limit. 1e39 fits a double but exceeds the largest float,
    // about 3.4e38, and 4000000000 exceeds a signed 32-bit integer. A count of 1000000000000000
    // would ask for a huge allocation if memory were reserved on the header's word alone. Newlines
    // in the search patterns tie an edit to a whole line. A binary STL has 84 bytes before its
    // 50-byte records, so 84 + 50 + 30 cuts 30 bytes into the second record.
    return {
        {Format::Gmsh, "tetrahedron names node 6 of 5", Replace(gmsh, "2 1 3 5\n", "2 1 3 6\n")},
        {Format::Gmsh, "node number given twice", Replace(gmsh, "\n3 0 10 0\n", "\n2 0 10 0\n")},
        {Format::Gmsh, "tetrahedron names node 0", Replace(gmsh, "1 2 3 4\n", "0 2 3 4\n")},
        {Format::Gmsh, "triangle names a missing node",
         Replace(gmsh, "$Elements\n2\n", "$Elements\n3\n9 2 2 0 1 1 2 77\n")},
        {Format::Gmsh, "version 4.1 file", kGmshVersion4},
        {Format::Gmsh, "version 4.1 header over a 2.2 body", Replace(gmsh, "2.2 0 8", "4.1 0 8")},
        {Format::Gmsh, "version 3.0 header over a 2.2 body", Replace(gmsh, "2.2 0 8", "3.0 0 8")},
        {Format::Gmsh, "version 1.9 header over a 2.2 body", Replace(gmsh, "2.2 0 8", "1.9 0 8")},
        {Format::Gmsh, "binary version 2.2 file", Replace(gmsh, "2.2 0 8", "2.2 1 8")},
        {Format::Gmsh, "no $MeshFormat", gmsh.substr(gmsh.find("$Nodes"))},
        {Format::Gmsh, "node count larger than the file", Replace(gmsh, "$Nodes\n5\n", "$Nodes\n6\n")},
        {Format::Gmsh, "node count far larger than the file",
         Replace(gmsh, "$Nodes\n5\n", "$Nodes\n1000000000000000\n")},
        {Format::Gmsh, "node count negative", Replace(gmsh, "$Nodes\n5\n", "$Nodes\n-5\n")},
        {Format::Gmsh, "element count larger than the file",
         Replace(gmsh, "$Elements\n2\n", "$Elements\n4000000000\n")},
        {Format::Gmsh, "NaN coordinate", Replace(gmsh, "\n2 10 0 0\n", "\n2 nan 0 0\n")},
        {Format::Gmsh, "infinite coordinate", Replace(gmsh, "\n2 10 0 0\n", "\n2 10 -inf 0\n")},
        {Format::Gmsh, "coordinate beyond float", Replace(gmsh, "\n2 10 0 0\n", "\n2 10 0 1e39\n")},
        {Format::Gmsh, "malformed coordinate", Replace(gmsh, "\n2 10 0 0\n", "\n2 10,5 0 0\n")},
        {Format::Gmsh, "negative tag count", Replace(gmsh, "1 4 2 0 1 1 2 3 4", "1 4 -1 1 2 3 4")},
        {Format::Gmsh, "no elements", gmsh.substr(0, gmsh.find("$Elements")) + "$Elements\n0\n$EndElements\n"},
        {Format::Gmsh, "triangles only",
         gmsh.substr(0, gmsh.find("$Elements")) + "$Elements\n1\n1 2 2 0 1 1 2 3\n$EndElements\n"},
        {Format::Gmsh, "cut inside the elements", gmsh.substr(0, gmsh.find("2 1 3 5"))},
        {Format::Gmsh, "empty file", ""},
        {Format::Z88, "NaN coordinate", Replace(z88, "\n2 3 10 0 0\n", "\n2 3 10 NaN 0\n")},
        {Format::Z88, "corner 0", Replace(z88, "16 2 1 3 5", "16 2 0 3 5")},
        {Format::Z88, "corner past the node list", Replace(z88, "16 2 1 3 5", "16 2 1 3 6")},
        {Format::Z88, "node count larger than the file", Replace(z88, "3 5 2 15", "3 6 2 15")},
        {Format::Z88, "node count far larger than the file", Replace(z88, "3 5 2 15", "3 1000000000000000 2 15")},
        {Format::Z88, "element count larger than the file", Replace(z88, "3 5 2 15", "3 5 3 15")},
        {Format::Z88, "element count far larger than the file", Replace(z88, "3 5 2 15", "3 5 1000000000000000 15")},
        {Format::Z88, "node count negative", Replace(z88, "3 5 2 15", "3 -5 2 15")},
        {Format::Z88, "no elements", Replace(z88.substr(0, z88.find("\n1 16")), "3 5 2 15", "3 5 0 15")},
        {Format::Z88, "cut inside the last element", z88.substr(0, z88.rfind(" 1 1 1"))},
        {Format::Z88, "header only", "3 5 2 15 0 Z88 test file\n"},
        {Format::Z88, "empty file", ""},
        {Format::Stl, "binary, NaN in the first triangle", BinaryStl(2, {bad, good})},
        {Format::Stl, "ASCII, NaN in the first triangle", asciiNan},
        {Format::Stl, "no triangle", "solid nothing\nendsolid nothing\n"},
        {Format::Stl, "binary, one record of the two announced", BinaryStl(2, {good})},
        {Format::Stl, "binary, cut inside the second record", BinaryStl(2, {good, good}).substr(0, 84 + 50 + 30)},
        {Format::Stl, "empty file", ""},
    };
}

const char* Name(Format f) { return f == Format::Stl ? "STL" : f == Format::Gmsh ? "Gmsh" : "Z88"; }

// A refused file leaves the model as a file that cannot be opened does: the
// steps before reading and the view's lights and zoom happen, nothing else.
TEST(ImportRefusal, HostileFilesLeaveTheModelAsAFailedOpen) {
    TempDir dir;
    // The path lies in the test's own new directory, so no file can be there by accident.
    const std::string missing = dir.Path("no-such-file");
    std::vector<Hostile> files = HostileFiles();
    // A directory exists but cannot be read as a mesh or an STL, so each format must refuse it as
    // well. The empty bytes are not used for these entries.
    for (Format f : {Format::Stl, Format::Gmsh, Format::Z88}) files.push_back({f, "a folder", ""});
    for (const Hostile& h : files) {
        const std::string what = std::string(Name(h.format)) + ", " + h.name;
        const std::string path = h.name == "a folder" ? dir.Path("") : dir.Write("hostile.txt", h.bytes);
        Model hostile, failedOpen;
        Prepare(hostile, h.format);
        Prepare(failedOpen, h.format);
        // Taken before the import, so a mesh that is released and rebuilt still counts as a
        // change.
        const FemMesh* meshBefore = hostile.mesh.get();

        Status refused = Import(hostile, h.format, path);
        Status notOpened = Import(failedOpen, h.format, missing);
        // The second model is the reference, so the comparison means nothing unless its import
        // failed.
        ASSERT_FALSE(notOpened) << what;
        EXPECT_FALSE(refused) << what;
        EXPECT_FALSE(refused.reason().empty()) << what;
        // The path is recorded even for a refused file. It is left out of Take because the two
        // models were given different paths.
        EXPECT_EQ(hostile.importPath, path) << what;

        Snapshot expected = Take(failedOpen);
        for (auto& field : expected)  // the other model's mesh is its own
            if (field.first == "mesh") field.second = Text(static_cast<const void*>(meshBefore));
        ExpectSameAs(Take(hostile), expected, what);
        // The comparison above would also pass if neither model had changed. The fixed value 10,
        // against the prepared 3, shows that the view step ran.
        EXPECT_EQ(hostile.view.zoom, 10.0f) << what;
        // The lights stand at 1.5 times the corners of the geometry already in the model, since
        // the refused file supplies none. With the 20 mm Gmsh box, gridMin x is -0.01 and the
        // first light's x is -0.015. The tolerance covers rounding to float.
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(hostile.view.lightPositions[0][c], 1.5 * hostile.gridMin[c], 1e-7) << what;
            EXPECT_NEAR(hostile.view.lightPositions[1][c], 1.5 * hostile.gridMax[c], 1e-7) << what;
        }
    }
}

// What a failed open itself does, against the prepared state.
TEST(ImportRefusal, FailedOpenRunsOnlyTheStepsBeforeReading) {
    for (Format f : {Format::Stl, Format::Gmsh, Format::Z88}) {
        Model model;
        Prepare(model, f);
        const Snapshot before = Take(model);
        TempDir dir;
        ASSERT_FALSE(Import(model, f, dir.Path("no-such-file")));
        // Starts from the prepared state and changes only the entries a failed open may touch, so
        // any other difference fails.
        Snapshot expected = before;
        for (auto& field : expected) {
            if (field.first == "zoom") field.second = Text(10.0f);
            // Gmsh and Z88 clear both flags before the file dialog.
            if (f != Format::Stl && (field.first == "solveVelocity" || field.first == "threeDimensionalMesh"))
                field.second = Text(false);
            if (field.first.rfind("light ", 0) == 0) {
                const size_t l = size_t(field.first[6] - '0'), c = size_t(field.first[8] - '0');
                // The bounds are read after the import. That is sound because gridMin and gridMax
                // are in the snapshot and must themselves be unchanged.
                const Vec3& corner = l == 0 ? model.gridMin : model.gridMax;
                // Component 3 is handled first because a corner has only three coordinates. The
                // product is rounded to float before it becomes text, otherwise the 17-digit
                // strings would differ.
                field.second = Text(c == 3 ? 1.0f : float(1.5 * corner[c]));
            }
        }
        ExpectSameAs(Take(model), expected, Name(f));
    }
}

// The files are valid fixtures, so the running flag is what must cause the refusal.
TEST(ImportRefusal, NothingChangesWhileACalculationRuns) {
    const std::pair<Format, const char*> files[] = {
        {Format::Stl, "box_binary.stl"}, {Format::Gmsh, "box_tetra.msh"}, {Format::Z88, "box_tetra_z88.txt"}};
    for (const auto& [f, file] : files) {
        Model model;
        Prepare(model, f);
        model.running = true;
        // Take leaves the path out, so a marker value is set here and checked on its own: a
        // blocked import must not even record the new path.
        model.importPath = "before";
        const Snapshot before = Take(model);
        EXPECT_FALSE(Import(model, f, DataPath(file))) << Name(f);
        ExpectSameAs(Take(model), before, Name(f));
        EXPECT_EQ(model.importPath, "before");
    }
}

// STL and Gmsh release an existing grid before the file is chosen, Z88 does
// not; so a failed open differs between them.
TEST(ImportRefusal, GridIsReleasedBeforeReadingByStlAndGmshOnly) {
    for (Format f : {Format::Stl, Format::Gmsh, Format::Z88}) {
        Model model;
        Prepare(model, f);
        model.cellCount = {8, 8, 8};
        // Prepare allocates no grid itself, so the release can be tested only after this call.
        ASSERT_TRUE(AllocateCellGrid(model));
        TempDir dir;
        ASSERT_FALSE(Import(model, f, dir.Path("no-such-file")));
        // Where the grid is released, geometryPresent goes with it, although the open failed. The
        // tests above allocate no grid and expect geometryPresent to survive the same failure.
        const bool released = f != Format::Z88;
        EXPECT_EQ(model.gridAllocated, !released) << Name(f);
        EXPECT_EQ(model.fluidGrid.allocated(), !released) << Name(f);
        EXPECT_EQ(model.geometryPresent, !released) << Name(f);
    }
}

}  // namespace
}  // namespace norvanta
