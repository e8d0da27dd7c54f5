#pragma once
// Boxes of uncut fluid cells for the flow-step tests.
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
