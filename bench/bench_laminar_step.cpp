// Time of the laminar right-hand sides at 1 and 8 threads, and of one
// explicit and one implicit diffusion step (10 sweeps) on the calling
// thread, on mesh-64 and mesh-128 grids of uncut air carrying a swirl.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/lattice.h"
#include "solver/diffusion/diffuse_explicit.h"
#include "solver/diffusion/diffuse_implicit_sor.h"
#include "solver/incompressible/laminar_rhs.h"

namespace {

using namespace norvanta;

// Each timing is repeated this often and the fastest run is the one reported.
constexpr int kRuns = 3;
constexpr int kAir = 2;

// Returns null when the cell grid cannot be allocated or the lattice cannot be set up; main then
// skips that mesh size and still exits with 0.
std::unique_ptr<Model> SwirlGrid(int meshNumber) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    FillDefaultMaterials(m);
    m.regionCount = 2;
    for (int r = 0; r < 2; ++r)
        m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
    m.regions[1]->materialRow = kAir;
    m.primaryFluid = kAir;
    m.materials[kAir].layer = 1;
    m.solveVelocity = m.hasTemperature = true;
    m.artificialFriction = 0.3;
    m.iterationNumber = 10;
    for (size_t a = 0; a < 3; ++a) {
        // Mesh 64 gives 71 cells of 1/64 an axis from -0.5547 to 0.5547, so the grid reaches 3.5
        // cells past the unit box on both sides.
        m.cellCount[a] = meshNumber + 7;
        m.cellSize[a] = 1.0 / meshNumber;
        m.gridMin[a] = -0.5 - 3.5 * m.cellSize[a];
    }
    // Counts, sizes and origin must be set before this call, and the loop below needs the cells
    // and their centres to exist.
    if (!AllocateCellGrid(m) || !InitializeLattice(m)) return nullptr;
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        FluidCell& c = cells.data[n];
        const Vec3& x = c.centre;
        c.materialRow = kAir;
        c.fluidFraction = 1.0;
        c.solid = 0;
        // Rotation about the z axis, with a z component that varies along z, so the velocity
        // gradients do not vanish.
        c.velocity = {-x[1], x[0], std::sin(6 * x[2])};
        c.temperature = 300 + 10 * std::cos(5 * x[0]);
        c.effectiveViscosity = 1.5e-5;
    }
    return model;
}

template <class F>
double BestSeconds(F&& f) {
    // Larger than a real timing, so the first run replaces it.
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    std::printf("best of %d runs\n%-8s %16s %16s %16s %16s\n", kRuns, "mesh", "rhs 1 thr [s]",
                "rhs 8 thr [s]", "explicit [s]", "implicit [s]");
    for (int meshNumber : {64, 128}) {
        auto model = SwirlGrid(meshNumber);
        if (!model) {
            std::printf("mesh %d: the grid does not fit in memory\n", meshNumber);
            continue;
        }
        double rhs[2];
        for (int t = 0; t < 2; ++t) {
            // The setting outlasts the loop: it is still 8 when the two diffusion steps are timed.
            omp_set_num_threads(t == 0 ? 1 : 8);
            // The timed calls for one mesh share a model, so whatever one call writes is what the
            // next one starts from.
            rhs[t] = BestSeconds([&] { StepLaminarFlowParallel(kAir, 1, *model); });
        }
        const double explicitStep = BestSeconds([&] { DiffuseExplicit(*model, kAir); });
        const double implicitStep = BestSeconds([&] { DiffuseImplicitSor(*model, kAir); });
        std::printf("%-8d %16.3f %16.3f %16.3f %16.3f\n", meshNumber, rhs[0], rhs[1], explicitStep,
                    implicitStep);
    }
    return 0;
}
