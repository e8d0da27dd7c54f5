// Real bodies, each in its enclosure, voxelised from the STL fixtures that
// tests/data/solver/make_fixtures.sh makes, against a generalised winding
// number and the volumes admesh reports.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "solver/geometry/cut_slots.h"
#include "solver/geometry/ray_cast.h"
#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;

struct Fixture {
    const char* file;
    const char* body;
    double areaMm2;  // analytic area of the body
    int meshNumber;
};

const Fixture kFixtures[] = {
    // Centred on a grid symmetric about the origin: the face diagonals lie
    // on ray lines.
    {"cube_in_box.stl", "cube", 6 * 16.0 * 16.0, 20},
    {"rotated_cube_in_box.stl", "rotated_cube", 6 * 16.0 * 16.0, 20},
    {"sphere_in_box.stl", "sphere", 4 * M_PI * 12 * 12, 20},
    {"cylinder_in_box.stl", "cylinder", 2 * M_PI * 8 * 8 + 2 * M_PI * 8 * 24, 20},
    {"cavity_box_in_box.stl", "cavity_box", 6 * 28.0 * 28.0 + 4 * M_PI * 9 * 9, 24},
    {"torus_in_box.stl", "torus", 4 * M_PI* M_PI * 10 * 4, 20},
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.file; }

std::map<std::string, double> AdmeshVolumesMm3() {
    std::map<std::string, double> volumes;
    std::ifstream in(FixturePath("volumes.txt"));
    std::string name;
    double volume;
    while (in >> name >> volume) volumes[name] = volume;
    return volumes;
}

class VoxeliseFixture : public testing::TestWithParam<Fixture> {
protected:
    void SetUp() override {
        model_ = ImportFixture(GetParam().file, GetParam().meshNumber);
        ASSERT_TRUE(model_->fluidGrid.allocated());
        Voxelise(*model_, 0, 0);
    }
    std::unique_ptr<Model> model_;
};

// The Environment (1) inside the enclosure and outside every body, region 0
// elsewhere, for every cell farther than one cell from any surface; 1 on the
// last layer of each axis, which the fill never writes.
void ExpectRegionsOfWindingNumber(const Model& m) {
    const std::vector<MeshElement>& facets = m.mesh->facets;
    const std::vector<int> expected = WindingNumberRegions(m, facets, [&](const Vec3&) -> const auto& { return facets; });
    ExpectRegions(m, expected);
}

// The solvers divide by the complement distances on the body side.
void ExpectComplementsOfATenthOfTheSpacingAtLeast(const Model& m) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    int cut = 0;
    for (size_t o = 0; o < cells.size(); ++o)
        for (int slot = 0; slot < 6; ++slot) {
            const double d = m.cellSize[size_t(slot / 2)];
            ASSERT_GE(cells.data[o].complementDistance[slot], d / 10) << "slot " << slot;
            cut += cells.data[o].faceCrossed[0][slot];
        }
    EXPECT_GT(cut, 0);
}

TEST_P(VoxeliseFixture, RegionsAgreeWithWindingNumberAwayFromSurfaces) {
    ExpectRegionsOfWindingNumber(*model_);
}

TEST_P(VoxeliseFixture, BodyVolumeIsWithinAreaTimesSpacingOfAdmesh) {
    const Model& m = *model_;
    const double volume = BodyCells(m) * m.cellVolume;
    const double admesh = AdmeshVolumesMm3().at(GetParam().body) * 1e-9;
    const double tolerance = GetParam().areaMm2 * 1e-6 * LargestSpacing(m);
    EXPECT_NEAR(volume, admesh, tolerance);
}

TEST_P(VoxeliseFixture, NoComplementDistanceBelowATenthOfTheSpacing) {
    ExpectComplementsOfATenthOfTheSpacingAtLeast(*model_);
}

INSTANTIATE_TEST_SUITE_P(Bodies, VoxeliseFixture, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) {
                             return std::string(info.param.body);
                         });

// Without an enclosure the fill gives region 0 before a body and 1 after it
// along the lines of the last pass, z.
TEST(VoxeliseLoneBody, CubeLeavesRegionZeroBeforeItAndOneAfterItAlongZ) {
    auto m = ImportFixture("cube.stl", 10);
    Voxelise(*m, 0, 0);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    const std::vector<bool> near = CellsNearSurface(*m, m->mesh->facets, LargestSpacing(*m));
    const double half = 0.008;
    int after = 0;
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) {
                const size_t o = cells.Offset(i, j, k);
                if (near[o]) continue;
                const Vec3& c = cells.data[o].centre;
                const bool above = std::fabs(c[0]) < half && std::fabs(c[1]) < half && c[2] > half;
                const int expected = OnLastLayer(cells, i, j, k) || above ? 1 : 0;
                after += above;
                ASSERT_EQ(cells.data[o].regionId, expected) << i << " " << j << " " << k;
            }
    EXPECT_GT(after, 0);
}

// The coordinate that the caster's shift of 1e-9 turns into exactly c.
double PreShift(double c) {
    double v = c - 1e-9;
    while (v + 1e-9 < c) v = std::nextafter(v, INFINITY);
    while (v + 1e-9 > c) v = std::nextafter(v, -INFINITY);
    return v;
}

// A prism over a polygon (counter-clockwise in x, y) between two heights,
// its facets facing out of it or, reversed, into it; caps as fans from the
// first corner.
void AppendPrism(std::vector<MeshElement>& facets, const std::vector<Vec3>& polygon, double zLow,
                 double zHigh, bool reversed) {
    auto add = [&](Vec3 a, Vec3 b, Vec3 c) {
        facets.push_back(reversed ? Triangle(a, c, b) : Triangle(a, b, c));
    };
    auto at = [](Vec3 p, double z) { return Vec3{p[0], p[1], z}; };
    const size_t n = polygon.size();
    for (size_t v = 1; v + 1 < n; ++v) {
        add(at(polygon[0], zHigh), at(polygon[v], zHigh), at(polygon[v + 1], zHigh));
        add(at(polygon[0], zLow), at(polygon[v + 1], zLow), at(polygon[v], zLow));
    }
    for (size_t v = 0; v < n; ++v) {
        const Vec3 p = polygon[v], q = polygon[(v + 1) % n];
        add(at(p, zLow), at(q, zLow), at(q, zHigh));
        add(at(p, zLow), at(q, zHigh), at(p, zHigh));
    }
}

// Every vertex, after the caster's shift, exactly on a cell centre: faces on
// centre planes, edges along ray lines, rays through every vertex.
TEST(VoxeliseOnCentres, BodiesWithEveryVertexOnACellCentreDoNotLeak) {
    struct Body {
        const char* name;
        std::vector<std::array<int, 2>> polygon;  // corner indices in x, y
        int zLow, zHigh;
    };
    const Body bodies[] = {
        {"cube", {{6, 6}, {12, 6}, {12, 12}, {6, 12}}, 6, 12},
        {"cube turned by 45 degrees", {{9, 5}, {13, 9}, {9, 13}, {5, 9}}, 6, 12},
    };
    for (const Body& body : bodies) {
        SCOPED_TRACE(body.name);
        auto m = MakeLatticeModel({19, 19, 19}, {0.001, 0.001, 0.001}, {-0.009, -0.009, -0.009});
        auto centre = [&](int axis, int index) { return PreShift(CentreCoordinate(*m, axis, index)); };
        std::vector<MeshElement>& facets = MeshOf(*m).facets;
        std::vector<Vec3> enclosure, polygon;
        for (auto [x, y] : std::vector<std::array<int, 2>>{{2, 2}, {16, 2}, {16, 16}, {2, 16}})
            enclosure.push_back({centre(0, x), centre(1, y), 0});
        for (auto [x, y] : body.polygon) polygon.push_back({centre(0, x), centre(1, y), 0});
        AppendPrism(facets, enclosure, centre(2, 2), centre(2, 16), true);
        AppendPrism(facets, polygon, centre(2, body.zLow), centre(2, body.zHigh), false);
        Voxelise(*m, 0, 0);
        ExpectRegionsOfWindingNumber(*m);
        ExpectComplementsOfATenthOfTheSpacingAtLeast(*m);
    }
}

}  // namespace
}  // namespace norvanta
