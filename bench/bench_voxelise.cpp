// Voxelisation time of a body of about 204,000 facets in its enclosure,
// into mesh-64 and mesh-128 grids laid as the mesh dialog lays them, at 1
// and 8 threads: the ray casting of every facet into layer 0, and the
// classification with the enclosure fill. The body is a bumpy sphere made
// here as a latitude-longitude surface.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "model/lattice.h"
#include "model/reset.h"
#include "solver/geometry/voxelise.h"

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

}  // namespace

int main() {
    auto model = std::make_unique<Model>();
    MakeGeometry(*model);
    const std::vector<MeshElement>& facets = model->mesh->facets;
    std::printf("body: %zu facets (with the 12 of the enclosure); best of %d runs\n", facets.size(), kRuns);
    std::printf("%-8s %-8s %12s %12s %12s %12s\n", "mesh", "threads", "cast [s]", "classify [s]", "total [s]",
                "fluid cells");
    for (int meshNumber : {64, 128}) {
        if (!LayGrid(*model, meshNumber)) {
            std::printf("mesh %d: the grid does not fit in memory\n", meshNumber);
            continue;
        }
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            double cast = 1e30, classify = 1e30;
            int fluid = 0;
            for (int run = 0; run < kRuns; ++run) {
                ResetModel(*model, kResetGeometryFlags | kResetFlowFields);
                bool ok = true;
                const double c = Seconds([&] {
                    for (const MeshElement& f : facets) ok = ok && VoxelizeTriangle(*model, f, 0).ok();
                });
                const double k = Seconds([&] { ok = ok && ClassifyCutCells(*model, 0, 0).ok(); });
                if (!ok) {
                    std::printf("mesh %d: voxelisation failed\n", meshNumber);
                    return 1;
                }
                cast = std::min(cast, c);
                classify = std::min(classify, k);
            }
            const GridView<FluidCell> cells = model->fluidGrid.view();
            fluid = int(std::count_if(cells.data, cells.data + cells.size(),
                                      [](const FluidCell& c) { return c.regionId == 1; }));
            std::printf("%-8d %-8d %12.3f %12.3f %12.3f %12d\n", meshNumber, threads, cast, classify,
                        cast + classify, fluid);
        }
        ResetModel(*model, kResetRelease);
        MakeGeometry(*model);
    }
    return 0;
}
