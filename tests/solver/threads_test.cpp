// The whole voxelisation and the right-hand sides give the same cells for
// any number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>

#include "solver/flow_conditions/initial_conditions.h"
#include "solver/geometry/cut_normals.h"
#include "solver/incompressible/laminar_rhs.h"
#include "solver/two_fluid/two_fluid.h"
#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;

// The torus in its enclosure, the torus also an object region filled in
// the scratch layer, then densities, materials, the copied layer 1 and the
// normals, in the order a geometry update runs them.
std::unique_ptr<Model> VoxeliseWithThreads(int threads) {
    // The setting outlasts this function and holds for every later parallel region, so the caller
    // puts the thread count back when it is done.
    omp_set_num_threads(threads);
    auto m = ImportFixture("torus_in_box.stl", 20);
    // The import has already made regions 0 and 1; this makes the records anew with a third, so
    // that region 2 exists before facets are given to it.
    AddDefaultRegions(*m, 3);
    // Only a facet's first vertex is tested: less than 0.019 from the origin in both x and y gives
    // it to region 2, and the other facets keep their owner.
    for (MeshElement& f : m->mesh->facets)
        if (std::fabs(f.vertices[0][0]) < 0.019 && std::fabs(f.vertices[0][1]) < 0.019) f.ownerRegion = 2;
    SetupTwoFluids(*m, m->regionCount);
    Voxelise(*m, 0, 0);
    // Layer 0 took every facet; layer 1 takes only those of region 2, so that the classification
    // below fills that object alone.
    for (const MeshElement& f : m->mesh->facets)
        if (f.ownerRegion == 2) {
            EXPECT_TRUE(VoxelizeTriangle(*m, f, 1));
        }
    EXPECT_TRUE(ClassifyCutCells(*m, 1, 2));
    // Layer 1 is emptied of the object's cut data here because the copy of layer 0 goes into the
    // same layer further down.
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
    // Comparing bytes is stricter than comparing values: 0.0 and -0.0 would count as different.
    EXPECT_EQ(std::memcmp(a.data, b.data, a.size() * sizeof(FluidCell)), 0);
    int objectCells = 0;
    for (size_t o = 0; o < a.size(); ++o) {
        objectCells += a.data[o].regionId == 2;
        for (int layer = 0; layer < kLayers; ++layer) {
            const CellHits* x = one->fluidGrid.Hits(o, layer);
            const CellHits* y = sixteen->fluidGrid.Hits(o, layer);
            // A cell may have no hit record in a layer, but then it must lack one in both models;
            // past this check a non-null x means a non-null y.
            ASSERT_EQ(x == nullptr, y == nullptr);
            if (x) {
                ASSERT_EQ(std::memcmp(x, y, sizeof(CellHits)), 0);
            }
        }
    }
    // Keeps the test from passing on a grid where the object filled next to nothing.
    EXPECT_GT(objectCells, 50);
    EXPECT_EQ(one->fluidGrid.hitRecordCount(1), sixteen->fluidGrid.hitRecordCount(1));
}

// A sphere in its enclosure with cut cells, materials and wide flags, and
// a swirling velocity and temperature, then the right-hand sides.
std::unique_ptr<Model> RightHandSidesWithThreads(int threads) {
    omp_set_num_threads(threads);
    auto m = ImportFixture("sphere_in_box.stl", 16);
    SetupTwoFluids(*m, m->regionCount);
    Voxelise(*m, 0, 0);
    AssignCellDensities(*m);
    AssignCellMaterials(*m);
    InitializeCellsFromMaterials(*m);
    m->solveVelocity = true;
    m->hasTemperature = true;
    m->artificialFriction = 0.3;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    // Written after the initial conditions, so these values are what the step starts from. They
    // depend on the cell centre alone, which gives every run the same input; the temperature stays
    // between 280 and 320.
    for (size_t n = 0; n < cells.size(); ++n) {
        FluidCell& c = cells.data[n];
        const Vec3& x = c.centre;
        c.velocity = {std::sin(40 * x[1]) + x[2], std::cos(30 * x[0]) * x[2], x[0] * x[1] * 50};
        c.temperature = 300 + 20 * std::sin(25 * (x[0] + x[1] - x[2]));
    }
    StepLaminarFlowParallel(m->primaryFluid, 1, *m);
    return m;
}

TEST(LaminarRhs, RightHandSidesAreBitIdenticalForAnyThreadCount) {
    const auto one = RightHandSidesWithThreads(1);
    int fluidCells = 0;
    for (int threads : {2, 8, 16}) {
        const auto other = RightHandSidesWithThreads(threads);
        const GridView<FluidCell> a = one->fluidGrid.view(), b = other->fluidGrid.view();
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        // Reset for each thread count, so the check at the end sees one pass and not the sum of
        // three.
        fluidCells = 0;
        for (size_t n = 0; n < a.size(); ++n) {
            const FluidCell &x = a.data[n], &y = b.data[n];
            // Counts the wholly fluid cells with a non-zero momentum side, taken from the
            // one-thread model.
            fluidCells += x.fluidFraction == 1.0 && x.momentumRhs != Vec3{};
            // A cell counts once, however many of its four results differ.
            differing += std::memcmp(x.velocityGradient, y.velocityGradient, sizeof x.velocityGradient) != 0 ||
                         std::memcmp(&x.momentumRhs, &y.momentumRhs, sizeof x.momentumRhs) != 0 ||
                         std::memcmp(&x.poissonRhs, &y.poissonRhs, sizeof x.poissonRhs) != 0 ||
                         std::memcmp(&x.energyRhs, &y.energyRhs, sizeof x.energyRhs) != 0;
        }
        EXPECT_EQ(differing, 0) << threads;
    }
    omp_set_num_threads(omp_get_num_procs());
    // Two models with right-hand sides of zero would also agree bit for bit; this demands over
    // 1000 cells with real work.
    EXPECT_GT(fluidCells, 1000);
}

}  // namespace
}  // namespace norvanta
