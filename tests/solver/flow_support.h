#pragma once
// Boxes of uncut fluid cells for the flow-step tests.
#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "flow_cases.h"
#include "model/boundary_kinds.h"
#include "solver_support.h"

namespace norvanta::test_support {

using flow_cases::kAir;

// flow_cases::FluidBox, which must succeed.
inline std::unique_ptr<Model> MakeFluidBox(CellCounts counts, Vec3 spacing, Vec3 gridMin = {}) {
    auto m = flow_cases::FluidBox(counts, spacing, gridMin);
    EXPECT_TRUE(m);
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
    flow_cases::ForEachCell(m, set);
}

}  // namespace norvanta::test_support
