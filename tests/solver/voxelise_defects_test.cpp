// Defective STL bodies in their enclosure, made by
// tests/data/solver/make_defect_fixtures.sh, voxelised as the program does
// and compared with the solid each file means: the generalised winding
// number of the clean body it was made from (or, for parts that overlap, of
// the file itself, whose count is the union's), and the volumes admesh
// reports.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;

struct Defect {
    const char* file;
    const char* intended;  // the clean fixture the file means
    const char* body;      // its volume's name in volumes.txt
};

const Defect kDefects[] = {
    {"cube_open_in_box.stl", "cube_in_box.stl", "cube"},
    {"sphere_open_in_box.stl", "sphere_in_box.stl", "sphere"},
    {"sphere_side_open_in_box.stl", "sphere_in_box.stl", "sphere"},
    {"sphere_patch_in_box.stl", "sphere_in_box.stl", "sphere"},
    {"sphere_cracked_in_box.stl", "sphere_in_box.stl", "sphere"},
    {"two_cubes_in_box.stl", "two_cubes_in_box.stl", "two_cubes"},
};

struct Case {
    Defect defect;
    int meshNumber;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.defect.file << " at mesh " << c.meshNumber; }

// Body volume [mm3] and area [mm2]: the clean bodies' volumes from
// volumes.txt, the union of the two cubes from defects.txt; the areas of the
// cube and the sphere are analytic.
struct Solid {
    double volume;
    double area;
};

Solid IntendedSolid(const std::string& body) {
    if (body == "two_cubes") {
        std::ifstream in(FixturePath("defects.txt"));
        std::string line, word;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name, kind;
            words >> name >> kind;
            Solid s{};
            if (name == "two_cubes" && kind == "union" && words >> word >> s.volume >> word >> s.area) return s;
        }
        ADD_FAILURE() << "defects.txt names no union of the two cubes";
        return {};
    }
    std::ifstream in(FixturePath("volumes.txt"));
    std::string name;
    double volume;
    while (in >> name >> volume)
        if (name == body) return {volume, body == "cube" ? 6 * 16.0 * 16.0 : 4 * M_PI * 12 * 12};
    ADD_FAILURE() << "volumes.txt names no " << body;
    return {};
}

// The regions of the intended solid: its body's facets are the ones off
// the enclosure; outside their box, which they close, only the enclosure
// counts.
std::vector<int> ExpectedRegions(const Model& m, const std::string& intendedFile) {
    Model intended;
    Data data;
    EXPECT_TRUE(data.ImportStl(intended, FixturePath(intendedFile)));
    const std::vector<MeshElement>& facets = intended.mesh->facets;
    std::vector<MeshElement> enclosure;
    Vec3 low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const MeshElement& f : facets) {
        bool onEnclosure = false;
        for (int v = 0; v < 3; ++v)
            for (size_t a = 0; a < 3; ++a) onEnclosure = onEnclosure || std::fabs(f.vertices[v][a]) == m.domainMax[a];
        if (onEnclosure) {
            enclosure.push_back(f);
            continue;
        }
        for (int v = 0; v < 3; ++v)
            for (size_t a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], f.vertices[v][a]);
                high[a] = std::max(high[a], f.vertices[v][a]);
            }
    }
    const double h = LargestSpacing(m);
    return WindingNumberRegions(m, facets, [&](const Vec3& c) -> const std::vector<MeshElement>& {
        bool inBox = true;
        for (size_t a = 0; a < 3; ++a) inBox = inBox && c[a] > low[a] - h && c[a] < high[a] + h;
        return inBox ? facets : enclosure;
    });
}

const std::vector<int>& CachedExpectedRegions(const Model& m, const std::string& intendedFile, int meshNumber) {
    static std::map<std::pair<std::string, int>, std::vector<int>> cache;
    const auto key = std::make_pair(intendedFile, meshNumber);
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, ExpectedRegions(m, intendedFile)).first;
    return found->second;
}

class VoxeliseDefect : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        model_ = ImportFixture(GetParam().defect.file, GetParam().meshNumber);
        ASSERT_TRUE(model_->fluidGrid.allocated());
        Voxelise(*model_, 0, 0);
    }
    std::unique_ptr<Model> model_;
};

TEST_P(VoxeliseDefect, RegionsAreThoseOfTheIntendedSolidAwayFromItsSurface) {
    const Model& m = *model_;
    const std::vector<int>& expected = CachedExpectedRegions(m, GetParam().defect.intended, GetParam().meshNumber);
    const RegionComparison r = ExpectRegions(m, expected);
    std::printf("%s, mesh %d: %d of %d cells away from the surface differ from the intended solid\n",
                GetParam().defect.file, GetParam().meshNumber, r.wrong, r.checked);
}

TEST_P(VoxeliseDefect, BodyVolumeIsWithinAreaTimesSpacingOfTheIntendedSolid) {
    const Model& m = *model_;
    const Solid solid = IntendedSolid(GetParam().defect.body);
    const double volume = BodyCells(m) * m.cellVolume;
    const double h = LargestSpacing(m);
    std::printf("%s, mesh %d: body volume %.1f mm3, intended %.1f mm3, A h = %.1f mm3\n", GetParam().defect.file,
                GetParam().meshNumber, volume * 1e9, solid.volume, solid.area * h * 1e3);
    EXPECT_NEAR(volume, solid.volume * 1e-9, solid.area * 1e-6 * h);
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Defect& d : kDefects)
        for (int meshNumber : {32, 64}) cases.push_back({d, meshNumber});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Bodies, VoxeliseDefect, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.defect.file;
                             name = name.substr(0, name.find('.'));
                             return name + "_mesh" + std::to_string(info.param.meshNumber);
                         });

// The patch's facets turned back for the cast, the sphere casts exactly as
// the clean one: every hit, flag, distance and region.
TEST(VoxeliseDefects, AReversedPatchCastsAsTheCleanSphere) {
    auto patch = ImportFixture("sphere_patch_in_box.stl", 24);
    auto clean = ImportFixture("sphere_in_box.stl", 24);
    ASSERT_FALSE(patch->surfaceCheck.reversedForCast.empty());
    Voxelise(*patch, 0, 0);
    Voxelise(*clean, 0, 0);
    const GridView<FluidCell> cells = patch->fluidGrid.view();
    ASSERT_EQ(std::memcmp(cells.data, clean->fluidGrid.view().data, cells.size() * sizeof(FluidCell)), 0);
    for (size_t o = 0; o < cells.size(); ++o) {
        const CellHits* a = patch->fluidGrid.Hits(o, 0);
        const CellHits* b = clean->fluidGrid.Hits(o, 0);
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a) {
            ASSERT_EQ(std::memcmp(a, b, sizeof(CellHits)), 0) << o;
        }
    }
}

// The object fill writes its region into the solid the surfaces mean and
// leaves every other cell as it was: two overlapping boxes give their
// union; a box without its top face, the box.
TEST(VoxeliseDefects, ObjectFillWritesTheIntendedSolidOnly) {
    struct Box {
        Vec3 low, high;
    };
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        bool withoutTop;
    };
    const Case cases[] = {
        {"overlapping boxes", {{{2.5, 2.5, 2.5}, {6.5, 6.5, 6.5}}, {{4.5, 3.5, 4.5}, {8.5, 7.5, 8.5}}}, false},
        {"box without its top", {{{3.5, 2.5, 4.5}, {8.5, 7.5, 7.5}}}, true},
    };
    for (const Case& c : cases) {
        auto m = MakeLatticeModel({12, 12, 12}, {1, 1, 1}, {0, 0, 0});
        AddDefaultRegions(*m, 3);
        std::vector<MeshElement> facets;
        for (const Box& b : c.boxes) AppendBox(facets, b.low, b.high, false);
        // The second face of a box is its face at the top, z = high.
        if (c.withoutTop) facets.erase(facets.begin() + 2, facets.begin() + 4);
        for (const MeshElement& f : facets) ASSERT_TRUE(VoxelizeTriangle(*m, f, 1));
        ASSERT_TRUE(ClassifyCutCells(*m, 1, 2));
        const GridView<FluidCell> cells = m->fluidGrid.view();
        for (int i = 0; i < cells.nx; ++i)
            for (int j = 0; j < cells.ny; ++j)
                for (int k = 0; k < cells.nz; ++k) {
                    bool inside = false;
                    for (const Box& b : c.boxes)
                        inside = inside || (i > b.low[0] && i < b.high[0] && j > b.low[1] && j < b.high[1] &&
                                            k > b.low[2] && k < b.high[2]);
                    ASSERT_EQ(cells(i, j, k).regionId, inside ? 2 : 1) << c.name << " at " << i << j << k;
                }
    }
}

// Lines through a defect are settled from all three axes in parallel loops:
// the regions do not depend on the number of threads.
TEST(VoxeliseDefects, RegionsAreTheSameOnOneThreadAndOnMany) {
    for (const char* file : {"sphere_open_in_box.stl", "two_cubes_in_box.stl"}) {
        std::vector<int32_t> regions[2];
        const int threads[2] = {1, 16};
        for (int run = 0; run < 2; ++run) {
            omp_set_num_threads(threads[run]);
            auto m = ImportFixture(file, 24);
            Voxelise(*m, 0, 0);
            const GridView<FluidCell> cells = m->fluidGrid.view();
            for (size_t o = 0; o < cells.size(); ++o) regions[run].push_back(cells.data[o].regionId);
        }
        EXPECT_EQ(regions[0], regions[1]) << file;
    }
}

}  // namespace
}  // namespace norvanta
