#pragma once
// Synthetic flow grids for the display tests: every cell wholly fluid of
// one material, with fields written as functions of the cell centre.
#include <gtest/gtest.h>

#include <memory>

#include "../solver/solver_support.h"

namespace norvanta::test_support {

constexpr int kFluidRow = 2;

// A lattice of the counts and spacing with its first centre at the origin,
// every cell in the Environment, wholly fluid of material kFluidRow.
inline std::unique_ptr<Model> MakeFluidGrid(CellCounts counts, double spacing) {
    auto m = MakeLatticeModel(counts, {spacing, spacing, spacing}, {0, 0, 0});
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) {
        cells.data[o].regionId = 1;
        cells.data[o].fluidFraction = 1.0;
        cells.data[o].materialRow = kFluidRow;
    }
    return m;
}

template <class Write>
void ForEveryCell(Model& m, const Write& write) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) write(cells.data[o]);
}

}  // namespace norvanta::test_support
