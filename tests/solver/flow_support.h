#pragma once
// Boxes of uncut fluid cells for the flow-step tests.
#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "model/boundary_kinds.h"
#include "solver_support.h"

namespace norvanta::test_support {

constexpr int kAir = 2;  // the first fluid row of the default table

// A lattice of uncut interior cells of the Environment (region 1, air),
// every cell whole fluid; the lattice's cell centres start at gridMin.
inline std::unique_ptr<Model> MakeFluidBox(CellCounts counts, Vec3 spacing, Vec3 gridMin = {}) {
    auto m = MakeLatticeModel(counts, spacing, gridMin);
    FillDefaultMaterials(*m);
    m->primaryFluid = kAir;
    m->solveVelocity = true;
    m->hasTemperature = true;
    m->materials[kAir].layer = 1;
    Region(*m, 1)->materialRow = kAir;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        FluidCell& c = cells.data[n];
        c.materialRow = kAir;
        c.fluidFraction = 1.0;
        c.solid = 0;
        c.regionId = 1;
        c.cellKind = kCellInterior;
    }
    return m;
}

// Sets a cell field from the cell centre on every cell.
inline void SetField(Model& m, const std::function<void(FluidCell&, const Vec3&)>& set) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) set(cells.data[n], cells.data[n].centre);
}

}  // namespace norvanta::test_support

namespace norvanta::test_support {

// The discrete sine mode with `waves` half waves per axis over the cells
// 1 .. N - 2, zero on cells 1 and N - 2, and its decay rate: the sum over
// the axes of 4 sin^2(k h / 2) / h^2, the eigenvalue of minus the
// seven-point Laplacian.
struct SineMode {
    std::array<int, 3> waves;
    CellCounts counts;
    Vec3 spacing;

    double Phase(int axis, int index) const {
        return M_PI * waves[size_t(axis)] * (index - 1) / (counts[size_t(axis)] - 3);
    }
    double operator()(int i, int j, int k) const {
        return std::sin(Phase(0, i)) * std::sin(Phase(1, j)) * std::sin(Phase(2, k));
    }
    double Rate() const {
        double sum = 0;
        for (int a = 0; a < 3; ++a) {
            const double half = (Phase(a, 2) - Phase(a, 1)) / 2, h = spacing[size_t(a)];
            sum += 4 * std::sin(half) * std::sin(half) / (h * h);
        }
        return sum;
    }
};

// Sets a cell field from the cell indices on every cell.
inline void SetByIndex(Model& m, const std::function<void(FluidCell&, int, int, int)>& set) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) set(cells(i, j, k), i, j, k);
}

}  // namespace norvanta::test_support
