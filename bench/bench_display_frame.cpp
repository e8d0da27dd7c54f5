// One frame's display work on the pressure of a mesh-128 grid around the
// voxeliser's sphere fixture, on one thread: the pressure range, the surface
// stress at the cut cells, the body surface and the force on the sphere.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "files/data.h"
#include "model/lattice.h"
#include "solver/two_fluid/two_fluid.h"
#include "solver/geometry/voxelise.h"
#include "view/display/body_surface.h"
#include "view/display/ranges.h"
#include "view/display/surface_force.h"

namespace {

using namespace norvanta;

constexpr int kMeshNumber = 128;
constexpr int kRuns = 5;
constexpr int kSphere = 2;

template <class F>
double Milliseconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The fixture on the grid the mesh dialog lays, the sphere an object region
// of a solid material, voxelised as a first step does.
bool SetUp(Model& m) {
    Data data;
    const std::string path = std::string(NORVANTA_BENCH_DIR) + "/../tests/data/solver/sphere_in_box.stl";
    if (Status read = data.ImportStl(m, path); !read) {
        std::printf("%s\n", read.reason().c_str());
        return false;
    }
    LayGridAroundGeometry(m, kMeshNumber);
    for (size_t a = 0; a < 3; ++a) m.halfExtent[a] = (m.gridMax[a] - m.gridMin[a]) / 2;
    m.regionCount = 3;
    for (int r = 0; r < 3; ++r) m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
    m.regions[kSphere]->materialRow = 2 + m.fluidMaterialCount;
    m.regions[kSphere]->isSolid = 1;
    if (!AllocateCellGrid(m) || !InitializeLattice(m)) return false;
    // The enclosure's facets lie on its walls, the sphere's inside them.
    for (MeshElement& f : m.mesh->facets) {
        bool inside = true;
        for (int v = 0; v < 3; ++v)
            for (size_t a = 0; a < 3; ++a)
                inside = inside && std::fabs(f.vertices[size_t(v)][a]) < 0.9 * m.domainMax[a];
        f.ownerRegion = inside ? kSphere : 0;
    }
    SetupTwoFluids(m, m.regionCount);
    for (const MeshElement& f : m.mesh->facets)
        if (!VoxelizeTriangle(m, f, 0)) return false;
    if (!ClassifyCutCells(m, 0, 0)) return false;
    for (const MeshElement& f : m.mesh->facets)
        if (f.ownerRegion == kSphere && !VoxelizeTriangle(m, f, 1)) return false;
    if (!ClassifyCutCells(m, 1, kSphere)) return false;
    ClearLayerCutData(m, 1);
    AssignCellMaterials(m);
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) cells.data[o].pressure = -9.81 * cells.data[o].centre[2];
    m.panel.currentRegion = kSphere;
    return true;
}

}  // namespace

int main() {
    omp_set_num_threads(1);
    auto model = std::make_unique<Model>();
    if (!SetUp(*model)) return 1;
    Model& m = *model;
    double range = 1e30, stress = 1e30, surface = 1e30, force = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        range = std::min(range, Milliseconds([&] { ComputePressureRange(m); }));
        stress = std::min(stress, Milliseconds([&] { ComputeSurfaceStress(m); }));
        bool built = true;
        surface = std::min(surface, Milliseconds([&] { built = BuildPressureSurface(m).ok(); }));
        if (!built) return 1;
        force = std::min(force, Milliseconds([&] { ComputeBodyForce(m); }));
    }
    std::printf("mesh %d, %d x %d x %d cells, %d body-surface triangles; one thread, best of %d runs\n",
                kMeshNumber, m.cellCount[0], m.cellCount[1], m.cellCount[2], m.bodySurface.TriangleCount(), kRuns);
    std::printf("%-16s %10s\n", "step", "time [ms]");
    std::printf("%-16s %10.1f\n", "pressure range", range);
    std::printf("%-16s %10.1f\n", "surface stress", stress);
    std::printf("%-16s %10.1f\n", "body surface", surface);
    std::printf("%-16s %10.1f\n", "force", force);
    std::printf("%-16s %10.1f\n", "frame", range + stress + surface + force);
    std::printf("FluidCell: %zu bytes; buoyancy on the sphere %g N\n", sizeof(FluidCell), m.force[2]);
    return 0;
}
