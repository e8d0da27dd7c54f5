// The files the writers make, decoded by an independent reader written from
// the documented layout (tests/data/read_project.py, standard library only).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/files/project_files_support.h"

// Saves a known model to disk, has a separate Python process decode the bytes, and compares the
// answers with fixed figures and with values taken from the same model. RunReader starts the
// process, collects its output in files and hands the text to JsonParser, which fills the Json
// that the tests query by key. Numbers are compared for exact equality, so expected values are
// narrowed to float wherever the file stores floats. Both tests are skipped when the interpreter
// is absent.
extern char** environ;

namespace norvanta {
namespace {

using namespace project_test;

constexpr const char* kPython = "/usr/bin/python3";

// The reader's output: one flat object of numbers, strings and number lists.
struct Json {
    // Scalars and lists share this map, so a one-element list can be read through Number() as well
    // as List().
    std::map<std::string, std::vector<double>> numbers;  // a number is a list of one
    std::map<std::string, std::string> strings;

    // A missing key or a list of another length records a failure but does not stop the test. The
    // returned -12345.0 matches no value expected here, so the comparison fails too.
    double Number(const std::string& key) const {
        auto it = numbers.find(key);
        if (it == numbers.end() || it->second.size() != 1) {
            ADD_FAILURE() << "no number " << key;
            return -12345.0;
        }
        return it->second[0];
    }
    // An empty list that is present is a valid answer; only an absent key records a failure, and
    // then an empty list stands in.
    std::vector<double> List(const std::string& key) const {
        auto it = numbers.find(key);
        if (it == numbers.end()) ADD_FAILURE() << "no list " << key;
        return it == numbers.end() ? std::vector<double>{} : it->second;
    }
    std::string String(const std::string& key) const {
        auto it = strings.find(key);
        if (it == strings.end()) ADD_FAILURE() << "no string " << key;
        return it == strings.end() ? std::string() : it->second;
    }
};

// Keeps a reference to the text, not a copy, so the string must outlive the parser. The position
// only moves forward, so one parser serves one Parse call.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}

    // Reads one flat object. For example {"a": 3, "b": [1, 2]} gives numbers a = {3} and b = {1,
    // 2}. On false, out may already hold the entries read before the error.
    bool Parse(Json& out) {
        if (!Expect('{')) return false;
        if (Peek() == '}') return true;
        do {
            std::string key;
            if (!ParseString(key) || !Expect(':')) return false;
            Skip();
            if (Peek() == '"') {
                if (!ParseString(out.strings[key])) return false;
            } else if (Peek() == '[') {
                ++at_;
                // Indexing creates the entry even when the list turns out empty, so List() can
                // tell [] from a missing key.
                std::vector<double>& list = out.numbers[key];
                if (Peek() == ']') {
                    ++at_;
                    // In a do-while loop continue jumps to the condition, so the comma after an
                    // empty list is still consumed and the next key is read.
                    continue;
                }
                do {
                    double v;
                    if (!ParseNumber(v)) return false;
                    list.push_back(v);
                } while (Accept(','));
                if (!Expect(']')) return false;
            } else {
                double v;
                if (!ParseNumber(v)) return false;
                // Assignment replaces the value if a key comes twice, whereas list items are
                // appended to what is there.
                out.numbers[key] = {v};
            }
        } while (Accept(','));
        return Expect('}');
    }

private:
    void Skip() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    // Skips white space first, so callers find at_ on the character returned. At the end of the
    // text it gives a NUL, which matches no token and makes Accept fail.
    char Peek() {
        Skip();
        return at_ < s_.size() ? s_[at_] : '\0';
    }
    bool Accept(char c) {
        if (Peek() != c) return false;
        ++at_;
        return true;
    }
    bool Expect(char c) { return Accept(c); }
    bool ParseString(std::string& out) {
        if (!Expect('"')) return false;
        out.clear();
        while (at_ < s_.size() && s_[at_] != '"') {
            if (s_[at_] == '\\') return false;  // the reader's names need no escapes
            out += s_[at_++];
        }
        // The loop stops on the closing quote or at the end of the text; in the second case Expect
        // fails, so an unterminated string is refused.
        return Expect('"');
    }
    // The terminating NUL of c_str() stops strtod at the end of the text. If nothing converts, end
    // equals begin and the parse fails rather than standing still. strtod also takes forms such as
    // NaN and Infinity, which strict JSON lacks.
    bool ParseNumber(double& v) {
        Skip();
        const char* begin = s_.c_str() + at_;
        char* end = nullptr;
        v = std::strtod(begin, &end);
        if (end == begin) return false;
        at_ += size_t(end - begin);
        return true;
    }
    const std::string& s_;
    size_t at_ = 0;
};

// Runs the reader with a fixed argument list; stdout and stderr go to files
// in the test's own directory.
bool RunReader(const TempDir& dir, const std::string& project, Json& out, std::string& failure) {
    const std::string script = std::string(NORVANTA_TEST_DATA) + "/read_project.py";
    const std::string outPath = dir.File("reader.out"), errPath = dir.File("reader.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC matters because the fluid test runs the reader several times in one directory: a
    // shorter answer must not keep the tail of a longer one.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn takes an array of non-const char pointers, so the arguments live in named
    // strings that stay in scope through the call. The -I switch runs Python isolated from the
    // user's PYTHON variables and site directory.
    std::string a0 = kPython, a1 = "-I", a2 = script, a3 = project;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, with 0 for success. The path is absolute, so
    // PATH is not searched.
    const int spawned = posix_spawn(&pid, kPython, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        failure = "cannot start the reader";
        return false;
    }
    int status = 0;
    // Waiting here ensures the output files are complete before they are read. Death by a signal
    // counts as failure just like a nonzero exit status, and the reader's stderr becomes the
    // message.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = "the reader failed: " + ReadAll(errPath);
        return false;
    }
    const std::string text = ReadAll(outPath);
    if (!JsonParser(text).Parse(out)) {
        failure = "the reader's output is not the expected JSON: " + text.substr(0, 200);
        return false;
    }
    return true;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would carry on.
#define REQUIRE_PYTHON()                                                                   \
    if (access(kPython, X_OK) != 0)                                                         \
        GTEST_SKIP() << kPython << " is missing: the independent project reader cannot run"

// Writes each word low byte first, as the header bytes stand in the file: 0x00ABCDEF becomes
// "efcdab00".
std::string LittleEndianHex(const std::vector<uint32_t>& words) {
    std::string hex;
    // Two hex digits and the terminating NUL.
    char byte[3];
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) {
            std::snprintf(byte, sizeof byte, "%02x", unsigned(w >> (8 * b)) & 0xFFu);
            hex += byte;
        }
    return hex;
}

// A decimal such as 0.0125 has no exact binary form, so its double and float values differ. Each
// value goes through F32 to match what was stored.
std::vector<double> F32s(std::initializer_list<double> values) {
    std::vector<double> out;
    for (double v : values) out.push_back(F32(v));
    return out;
}

// Lists the first cell's values in file order: eight flow values, then for plasma six field values
// and one concentration per species. At four bytes each, no plasma gives 32 bytes, 3 species give
// 17 * 4 = 68, and 5 give 19 * 4 = 76, the cellBytes of the cases below.
std::vector<double> FirstCell(int f, bool plasma, int species, const Model* field) {
    const CellValues v = FrameValues(f, 0);
    std::vector<double> out = F32s({v.u, v.v, v.w, v.p, v.t, v.k, v.e, v.rho});
    if (!plasma) return out;
    if (!field) {
        // Without a field grid the plasma values are still in the record, as zeros, so the cell
        // size does not depend on whether the grid exists.
        out.insert(out.end(), size_t(6 + species), 0.0);
        return out;
    }
    const FieldCell& c = field->fieldGrid.view().data[0];
    for (double x : {c.potential, c.vectorPotential[0], c.vectorPotential[1], c.vectorPotential[2],
                     c.electronDensity, c.ionDensity})
        out.push_back(F32(x));
    for (int s = 0; s < species; ++s) out.push_back(F32(c.concentration[s]));
    return out;
}

struct FluidCase {
    const char* name;
    bool twoFluid;
    bool plasma;
    int species;
    bool fieldGrid;
    int regions;
    // The second fluid adds 1 byte to the settings and plasma adds 8, so both together turn
    // 40001912 into 40001921. These are doubles because the parser returns every number as one.
    double settingsBytes;
    double cellBytes;
};

TEST(ProjectReader, FluidFileSectionsMatchTheDocumentedLayout) {
    REQUIRE_PYTHON();
    const FluidCase cases[] = {
        {"one fluid", false, false, 0, false, 3, 40001912, 32},
        {"two fluids", true, false, 0, false, 6, 40001913, 32},
        {"plasma without a field grid", false, true, 3, false, 4, 40001920, 68},
        {"plasma with two fluids", true, true, 5, true, 3, 40001921, 76},
    };
    TempDir dir;
    for (const FluidCase& c : cases) {
        SCOPED_TRACE(c.name);
        FluidSetup setup;
        setup.twoFluid = c.twoFluid;
        setup.plasma = c.plasma;
        setup.species = c.species;
        setup.regionCount = c.regions;
        setup.missingRegion = -1;
        // Facet ordinals count from 0 and the highest one checked below is 2036, so 2037 is the
        // smallest count that holds it.
        setup.facets = 2037;  // the faces the selection groups name
        auto model = MakeFluidModel(setup);
        if (c.fieldGrid) {
            ASSERT_TRUE(AllocFieldGrid(*model));
            FillField(*model, 0);
        }
        FillCells(*model, 0);
        SetMarkers(*model, 0, c.twoFluid ? 2 : 0, c.twoFluid ? 2 : 0, 1);
        model->kernelRadius = 0.0125;
        const std::string path = dir.File("project.dsf");
        ASSERT_TRUE(Data().SaveDsf(*model, path));

        Json j;
        std::string failure;
        ASSERT_TRUE(RunReader(dir, path, j, failure)) << failure;
        // The first four bytes are the format version as a float: 00 00 00 40 is 0x40000000, or
        // 2.0. The four colours follow, making a header of 20 bytes.
        EXPECT_EQ(j.String("header_hex"),
                  "00000040" + LittleEndianHex({kColourRefs[0], kColourRefs[1], kColourRefs[2], kColourRefs[3]}));
        EXPECT_EQ(j.Number("settings_body_bytes"), c.settingsBytes);
        EXPECT_EQ(j.Number("plasma"), c.plasma ? 1 : 0);
        EXPECT_EQ(j.Number("two_fluid"), c.twoFluid ? 1 : 0);
        if (c.plasma) {
            EXPECT_EQ(j.Number("species_count"), c.species);
            EXPECT_EQ(j.Number("reaction_count"), 4);
        }
        if (c.twoFluid) {
            EXPECT_EQ(j.Number("large_deformation"), 1);
        }
        EXPECT_EQ(j.Number("solve_velocity"), 1) << "Save switches the velocity solve on";
        EXPECT_EQ(j.Number("solve_temperature"), 0);
        EXPECT_EQ(j.Number("boundary_leading_zero"), 1);
        EXPECT_EQ(j.Number("boundary_fluid_fraction_reset"), 0);
        EXPECT_EQ(j.Number("boundary_initial_temperature"), 310.5);
        EXPECT_EQ(j.List("boundary_acceleration"), (std::vector<double>{0.0, -9.81, 0.5}));
        EXPECT_EQ(j.List("boundary_ion_mobility"), (std::vector<double>{0.003, 0.03, 0.02, 7.5}));
        EXPECT_EQ(j.Number("selection_group_count"), 3);
        // The stored count is one less than the number of members, so the group with 0 has one
        // member. That is why its last member equals its seed, 1001.
        EXPECT_EQ(j.List("selection_member_counts"), (std::vector<double>{2, 0, 5}));
        EXPECT_EQ(j.List("selection_seeds"), (std::vector<double>{1, 1001, 2001}));
        EXPECT_EQ(j.List("selection_last_members"), (std::vector<double>{15, 1001, 2036}));
        EXPECT_EQ(j.List("selection_areas"), (std::vector<double>{0.5, 1.25, 2e-3}));
        EXPECT_EQ(j.Number("second_fluid"), 3);
        EXPECT_EQ(j.Number("fluid_material_count"), 14);
        EXPECT_EQ(j.Number("solid_material_count"), 12);
        EXPECT_EQ(j.Number("time_increment"), F32(2.5e-4));
        EXPECT_EQ(j.List("mesh_number"), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(j.List("grid_min"), F32s({-0.25, -0.2, -0.15}));
        EXPECT_EQ(j.List("cell_size"), F32s({model->cellSize[0], model->cellSize[1], model->cellSize[2]}));

        // One f32 per region after the count; the first five are the arrow scales.
        EXPECT_EQ(j.Number("region_count"), c.regions);
        const std::vector<double> arrows = j.List("arrow_values");
        // Stops the test here on a wrong length, since the loop below indexes the list. With 3
        // regions only three scales exist to check; with 6 the sixth value is not compared.
        ASSERT_EQ(arrows.size(), size_t(c.regions));
        for (int r = 0; r < std::min(c.regions, 5); ++r) EXPECT_EQ(arrows[size_t(r)], F32(0.1 * (r + 1))) << r;
        // Names are joined with a bar after each one, and "Region 0|Region 1|" is 18 characters.
        // The material prefix below is 35.
        EXPECT_EQ(j.String("region_names").substr(0, 18), "Region 0|Region 1|");
        EXPECT_EQ(j.List("region_material_rows")[1], 2);
        EXPECT_EQ(j.String("material_names").substr(0, 35), "OBSTACLE|SURFACE|Air (gas,default)|");
        EXPECT_EQ(j.List("material_layers")[5], 2);
        EXPECT_EQ(j.Number("facet_count"), 2037);
        EXPECT_EQ(j.List("facet_first_vertices")[3], MakeElement(1).vertices[0][0]);

        // A fresh save holds exactly one frame, at step 0, then the end tag.
        EXPECT_EQ(j.Number("frame_count"), 1);
        EXPECT_EQ(j.List("frame_steps"), (std::vector<double>{0}));
        EXPECT_EQ(j.List("frame_times"), (std::vector<double>{0}));
        // Each axis has seven cells more than its mesh number, so 1, 2, 3 give 8, 9, 10 and 720
        // cells in all.
        EXPECT_EQ(j.Number("frame_cell_count"), 8 * 9 * 10);
        EXPECT_EQ(j.List("frame_cell_bytes"), (std::vector<double>{c.cellBytes}));
        EXPECT_EQ(j.List("frame_first_cells"), FirstCell(0, c.plasma, c.species, c.fieldGrid ? model.get() : nullptr));
        // The pressure of cell 719, the last one, would come out wrong if the cell stride were off
        // anywhere in the block.
        EXPECT_EQ(j.List("frame_last_pressures"), F32s({FrameValues(0, 8 * 9 * 10 - 1).p}));
        EXPECT_EQ(j.List("frame_kernel_radii"), F32s({0.0125}));
        if (c.twoFluid) {
            const InterfaceNode m1 = Marker(0, 1, 1);
            EXPECT_EQ(j.List("frame_marker_counts"), (std::vector<double>{2}));
            const std::vector<double> markers = j.List("frame_markers");
            // Each marker gives five numbers: three coordinates, the weight and the region id. Two
            // markers make ten, and the second starts at index 5.
            ASSERT_EQ(markers.size(), 10u);
            EXPECT_EQ(std::vector<double>(markers.begin() + 5, markers.end()),
                      F32s({m1.position[0], m1.position[1], m1.position[2], m1.weight, 1}));
        } else {
            EXPECT_EQ(j.List("frame_marker_counts"), (std::vector<double>{0}));
        }
        EXPECT_EQ(j.Number("end_tag_offset"), j.Number("file_bytes") - 4);
        // Later frames are appended at endTagPos, so the position kept in the model must agree
        // with the one the reader finds on disk.
        EXPECT_EQ(double(model->endTagPos), j.Number("end_tag_offset"));
    }
}

TEST(ProjectReader, EngineeringFileSectionsMatchTheDocumentedLayout) {
    REQUIRE_PYTHON();
    TempDir dir;
    auto model = MakeFemModel();
    const std::string path = dir.File("project.fem");
    ASSERT_TRUE(Data().SaveFem(*model, path));

    Json j;
    std::string failure;
    ASSERT_TRUE(RunReader(dir, path, j, failure)) << failure;
    // This header is one word longer than the fluid file's: the 2 ahead of the colours is the
    // display quantity.
    EXPECT_EQ(j.String("header_hex"),
              "00000000" + LittleEndianHex({2, kColourRefs[0], kColourRefs[1], kColourRefs[2], kColourRefs[3]}));
    EXPECT_EQ(j.Number("settings_body_bytes"), 40001888);
    EXPECT_EQ(j.Number("solve_velocity"), 0) << "an engineering save switches the velocity solve off";
    EXPECT_EQ(j.Number("selection_group_count"), 3);
    EXPECT_EQ(j.Number("time_increment"), F32(2.5e-4));
    EXPECT_EQ(j.List("grid_max"), F32s({0.1, 0.2, 0.15}));
    EXPECT_EQ(j.Number("region_count"), 3);
    EXPECT_EQ(j.List("region_material_rows"), (std::vector<double>{0, 16, 17}));
    EXPECT_EQ(j.Number("mesh_facet_count"), 0);
    EXPECT_EQ(j.Number("mesh_node_count"), 5);
    EXPECT_EQ(j.Number("mesh_tetra_count"), 2);
    EXPECT_EQ(j.List("tetra_first_nodes"), (std::vector<double>{0, 1, 2, 3}));
    // Three coordinates, the potential, the von Mises stress and three displacements are eight
    // floats, 32 bytes, and the fixed flag adds one.
    EXPECT_EQ(j.Number("node_record_bytes"), 33);
    // 24 of these bytes are the corner's coordinates as three doubles, and the last four, from
    // offset 38, are its node ordinal.
    EXPECT_EQ(j.Number("corner_record_bytes"), 42);
    EXPECT_EQ(j.Number("end_tag_offset"), j.Number("file_bytes") - 4);

    // Rebuilds the records as one flat list, field by field in file order, so the order of these
    // pushes has to follow the layout.
    std::vector<double> nodes;
    const FemMesh& mesh = *model->mesh;
    for (size_t n = 0; n < 5; ++n) {
        const FemNode& node = mesh.nodes[n];
        for (double v : mesh.nodeCoordinates[n]) nodes.push_back(F32(v));
        nodes.push_back(F32(node.potential));
        nodes.push_back(F32(node.vonMises));
        for (double v : node.displacement) nodes.push_back(F32(v));
        nodes.push_back(node.fixed);
    }
    EXPECT_EQ(j.List("node_records"), nodes);

    // The same flattening, element by element and then corner by corner. The coordinates must not
    // go through F32 here, because this record keeps full precision.
    std::vector<double> corners;
    for (const MeshElement& t : mesh.tetrahedra)
        for (size_t c = 0; c < 4; ++c) {
            corners.push_back(t.freeFaceNodes()[c]);
            corners.push_back(t.faceShared[c]);
            corners.push_back(t.faceTypes[c]);
            corners.push_back(t.faceRegions[c]);
            corners.push_back(t.vertexRegions[c]);
            for (double v : t.vertices[c]) corners.push_back(v);  // as doubles
            corners.push_back(t.nodes[c]);
        }
    EXPECT_EQ(j.List("corner_records"), corners);
}

}  // namespace
}  // namespace norvanta
