// The whole voxelisation gives the same cells for any number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>

#include "solver/geometry/cut_normals.h"
#include "solver/two_fluid/two_fluid.h"
#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;

// The torus in its enclosure, the torus also an object region filled in
// the scratch layer, then densities, materials, the copied layer 1 and the
// normals, in the order a geometry update runs them.
std::unique_ptr<Model> VoxeliseWithThreads(int threads) {
    omp_set_num_threads(threads);
    auto m = ImportFixture("torus_in_box.stl", 20);
    AddDefaultRegions(*m, 3);
    for (MeshElement& f : m->mesh->facets)
        if (std::fabs(f.vertices[0][0]) < 0.019 && std::fabs(f.vertices[0][1]) < 0.019) f.ownerRegion = 2;
    SetupTwoFluids(*m, m->regionCount);
    Voxelise(*m, 0, 0);
    for (const MeshElement& f : m->mesh->facets)
        if (f.ownerRegion == 2) {
            EXPECT_TRUE(VoxelizeTriangle(*m, f, 1));
        }
    EXPECT_TRUE(ClassifyCutCells(*m, 1, 2));
    ClearLayerCutData(*m, 1);
    AssignCellDensities(*m);
    AssignCellMaterials(*m);
    EXPECT_TRUE(CopyLayerZeroHits(*m, 1));
    EXPECT_TRUE(ClassifyCutCells(*m, 1, -1));
    UpdateCutCellNormals(*m);
    return m;
}

TEST(Voxelise, OneAndSixteenThreadsGiveIdenticalCellsAndHits) {
    const auto one = VoxeliseWithThreads(1);
    const auto sixteen = VoxeliseWithThreads(16);
    omp_set_num_threads(omp_get_num_procs());
    const GridView<FluidCell> a = one->fluidGrid.view(), b = sixteen->fluidGrid.view();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data, b.data, a.size() * sizeof(FluidCell)), 0);
    int objectCells = 0;
    for (size_t o = 0; o < a.size(); ++o) {
        objectCells += a.data[o].regionId == 2;
        for (int layer = 0; layer < kLayers; ++layer) {
            const CellHits* x = one->fluidGrid.Hits(o, layer);
            const CellHits* y = sixteen->fluidGrid.Hits(o, layer);
            ASSERT_EQ(x == nullptr, y == nullptr);
            if (x) {
                ASSERT_EQ(std::memcmp(x, y, sizeof(CellHits)), 0);
            }
        }
    }
    EXPECT_GT(objectCells, 50);
    EXPECT_EQ(one->fluidGrid.hitRecordCount(1), sixteen->fluidGrid.hitRecordCount(1));
}

}  // namespace
}  // namespace norvanta
