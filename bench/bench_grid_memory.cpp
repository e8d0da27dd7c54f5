// Bytes per flow cell of a single-fluid model: the cells, the hit index and
// the hit records of the cells next to a surface, for a sphere in a mesh-64
// and a mesh-128 grid. Surface cells hold hits in layer 0 (the obstacle) and
// layer 1 (the objects' scratch layer); the pressure-gradient grid is counted
// and the display surfaces on their own lines.
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/lattice.h"
#include "model/model.h"

using namespace norvanta;

static void Measure(int meshNumber) {
    auto model = std::make_unique<Model>();
    const int n = meshNumber + 7;
    model->meshNumber = {meshNumber, meshNumber, meshNumber};
    model->cellCount = {n, n, n};
    const double h = 1.0 / meshNumber;
    model->cellSize = {h, h, h};
    model->gridMin = {-0.5 - 3.5 * h, -0.5 - 3.5 * h, -0.5 - 3.5 * h};
    if (!AllocateCellGrid(*model) || !InitializeLattice(*model)) {
        std::printf("mesh %d: grid could not be set up\n", meshNumber);
        return;
    }
    FlowGrid& grid = model->fluidGrid;
    const GridView<FluidCell> cells = grid.view();
    const double radius = 0.3;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const Vec3& c = cells(i, j, k).centre;
                const double r = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                if (std::fabs(r - radius) < h) {
                    grid.HitsForWrite(cells.Offset(i, j, k), 0);
                    grid.HitsForWrite(cells.Offset(i, j, k), 1);
                }
            }
    const double total = double(grid.size());
    std::printf("mesh %d (%d^3 cells): flow grid %.1f bytes per cell (cells %zu, hit records %zu + %zu)\n",
                meshNumber, n, double(grid.AllocatedBytes()) / total, sizeof(FluidCell),
                grid.hitRecordCount(0), grid.hitRecordCount(1));
    std::printf("mesh %d: pressure-gradient grid %.1f bytes per cell\n", meshNumber,
                double(model->pressureGradientGrid.size() * sizeof(PressureGradient)) / total);
    const uint64_t surfaces = model->contourSurface.AllocatedBytes() + model->bodySurface.AllocatedBytes() +
                              model->interfaceSurface.AllocatedBytes();
    std::printf("mesh %d: three iso-surfaces %.1f MB in all (%.1f bytes per cell)\n", meshNumber,
                double(surfaces) / 1e6, double(surfaces) / total);
}

int main() {
    Measure(64);
    Measure(128);
    return 0;
}
