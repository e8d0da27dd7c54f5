// Voxelisation time of a body of about 204,000 facets in its enclosure,
// into mesh-64 and mesh-128 grids laid as the mesh dialog lays them, at 1
// and 8 threads: the ray casting of every facet into layer 0, and the
// classification with the enclosure fill, of which the search for lines
// whose crossings do not alternate is what a clean body pays for defective
// ones. The body is a bumpy sphere made here as a latitude-longitude
// surface. Then the same for the defective STL fixtures of the tests, at 8
// threads, with the lines they break.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include <string>

#include "files/data.h"
#include "model/lattice.h"
#include "model/reset.h"
#include "solver/geometry/voxelise.h"
#include "solver/geometry/winding_fill.h"

namespace {

using namespace norvanta;

constexpr int kLatitudes = 256;
constexpr int kLongitudes = 400;
constexpr int kRuns = 3;
constexpr double kRadius = 0.05;  // m

Vec3 SurfacePoint(int latitude, int longitude) {
    const double theta = std::numbers::pi * latitude / kLatitudes;
    const double phi = 2 * std::numbers::pi * longitude / kLongitudes;
    const double r = kRadius * (1 + 0.08 * std::sin(5 * theta) * std::cos(3 * phi));
    return {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
}

// The body, facing out, and the enclosure box, facing in.
void MakeGeometry(Model& model) {
    model.mesh = std::make_unique<FemMesh>();
    FemMesh& mesh = *model.mesh;
    // The caster orients a facet by its vertex order: (b - a) x (c - a).
    auto add = [&](const Vec3& a, const Vec3& b, const Vec3& c) { AppendTriangle(mesh, a, b, c, 0); };
    for (int t = 0; t < kLatitudes; ++t)
        for (int p = 0; p < kLongitudes; ++p) {
            const Vec3 a = SurfacePoint(t, p), b = SurfacePoint(t + 1, p), c = SurfacePoint(t + 1, p + 1),
                       d = SurfacePoint(t, p + 1);
            if (t > 0) add(a, b, d);
            if (t < kLatitudes - 1) add(b, c, d);
        }
    const double e = 1.3 * kRadius;
    auto corner = [&](int n) { return Vec3{n & 1 ? e : -e, n & 2 ? e : -e, n & 4 ? e : -e}; };
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        add(corner(q[0]), corner(q[2]), corner(q[1]));
        add(corner(q[0]), corner(q[3]), corner(q[2]));
    }
    model.geometryExtent = {2 * e, 2 * e, 2 * e};
    model.domainMin = {-e, -e, -e};
    model.domainMax = {e, e, e};
}

bool LayGrid(Model& model, int meshNumber) {
    LayGridAroundGeometry(model, meshNumber);
    return AllocateCellGrid(model) && InitializeLattice(model);
}

template <class F>
double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Times {
    double cast = 1e30, classify = 1e30, lineCheck = 1e30;
    size_t settled = 0;
    int fluid = 0;
};

// Best of kRuns voxelisations of every facet of the model's mesh into layer
// 0; false when one fails.
bool TimeVoxelisation(Model& model, Times& times) {
    const std::vector<MeshElement>& facets = model.mesh->facets;
    for (int run = 0; run < kRuns; ++run) {
        ResetModel(model, kResetGeometryFlags | kResetFlowFields);
        bool ok = true;
        const double c = Seconds([&] {
            for (const MeshElement& f : facets) ok = ok && VoxelizeTriangle(model, f, 0).ok();
        });
        const double k = Seconds([&] { ok = ok && ClassifyCutCells(model, 0, 0).ok(); });
        if (!ok) return false;
        const double l = Seconds([&] { times.settled = SettleBrokenLines(model, 0, FillSide::Enclosure).size(); });
        times.cast = std::min(times.cast, c);
        times.classify = std::min(times.classify, k);
        times.lineCheck = std::min(times.lineCheck, l);
    }
    const GridView<FluidCell> cells = model.fluidGrid.view();
    times.fluid = int(std::count_if(cells.data, cells.data + cells.size(),
                                    [](const FluidCell& c) { return c.regionId == 1; }));
    return true;
}

void PrintHeader(const char* first) {
    std::printf("%-28s %-6s %-8s %10s %13s %12s %10s %12s %10s\n", first, "mesh", "threads", "cast [s]",
                "classify [s]", "of it: lines", "total [s]", "fluid cells", "settled");
}

void PrintTimes(const char* name, int meshNumber, int threads, const Times& t) {
    std::printf("%-28s %-6d %-8d %10.3f %13.3f %12.3f %10.3f %12d %10zu\n", name, meshNumber, threads, t.cast,
                t.classify, t.lineCheck, t.cast + t.classify, t.fluid, t.settled);
}

int DefectiveFixtures() {
    const char* files[] = {"cube_open_in_box.stl",    "sphere_open_in_box.stl",    "sphere_side_open_in_box.stl",
                           "sphere_patch_in_box.stl", "sphere_cracked_in_box.stl", "two_cubes_in_box.stl"};
    std::printf("\ndefective fixtures (tests/data/solver), 8 threads; settled: cells on broken lines\n");
    PrintHeader("fixture");
    omp_set_num_threads(8);
    for (const char* file : files)
        for (int meshNumber : {64, 128}) {
            auto model = std::make_unique<Model>();
            Data data;
            const std::string path = std::string(NORVANTA_BENCH_DIR) + "/../tests/data/solver/" + file;
            if (!data.ImportStl(*model, path)) {
                std::printf("%s: cannot be read\n", file);
                return 1;
            }
            Times times;
            if (!LayGrid(*model, meshNumber) || !TimeVoxelisation(*model, times)) {
                std::printf("%s: voxelisation failed\n", file);
                return 1;
            }
            PrintTimes(file, meshNumber, 8, times);
        }
    return 0;
}

}  // namespace

int main() {
    auto model = std::make_unique<Model>();
    MakeGeometry(*model);
    std::printf("body: %zu facets (with the 12 of the enclosure); best of %d runs\n", model->mesh->facets.size(),
                kRuns);
    PrintHeader("body");
    for (int meshNumber : {64, 128}) {
        if (!LayGrid(*model, meshNumber)) {
            std::printf("mesh %d: the grid does not fit in memory\n", meshNumber);
            continue;
        }
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            Times times;
            if (!TimeVoxelisation(*model, times)) {
                std::printf("mesh %d: voxelisation failed\n", meshNumber);
                return 1;
            }
            PrintTimes("bumpy sphere", meshNumber, threads, times);
        }
        ResetModel(*model, kResetRelease);
        MakeGeometry(*model);
    }
    return DefectiveFixtures();
}
