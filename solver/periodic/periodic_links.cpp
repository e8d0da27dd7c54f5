#include "solver/periodic/periodic_links.h"

#include <algorithm>
#include <array>
#include <optional>

#include "model/boundary_kinds.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

bool IsLink(const FluidCell& c) { return c.cellKind == kCellPeriodic; }

// The first index a, searched upwards from 1, with links at a and a + 1
// (direction +1), or the first b, searched downwards from N - 2, with
// links at b and b - 1 (direction -1).
std::optional<int> PartnerPair(const GridView<FluidCell>& cells, const std::array<int, 3>& p, int axis,
                               int direction) {
    const int n = std::array<int, 3>{cells.nx, cells.ny, cells.nz}[size_t(axis)];
    auto linkAt = [&](int index) {
        std::array<int, 3> q = p;
        q[size_t(axis)] = index;
        return IsLink(cells(q[0], q[1], q[2]));
    };
    if (direction > 0) {
        for (int a = 1; a < n - 1; ++a)
            if (linkAt(a) && linkAt(a + 1)) return a;
    } else {
        for (int b = n - 2; b >= 1; --b)
            if (linkAt(b) && linkAt(b - 1)) return b;
    }
    return std::nullopt;
}

void CopyFlowState(FluidCell& to, const FluidCell& from, int layer) {
    std::copy(std::begin(from.cutDistance[layer]), std::end(from.cutDistance[layer]), std::begin(to.cutDistance[layer]));
    std::copy(std::begin(from.faceCrossed[layer]), std::end(from.faceCrossed[layer]), std::begin(to.faceCrossed[layer]));
    to.velocity = from.velocity;
    to.frictionVelocity = from.frictionVelocity;
    to.effectiveViscosity = from.effectiveViscosity;
    to.eddyViscosity = from.eddyViscosity;
    to.temperature = from.temperature;
    to.dissipationRate = from.dissipationRate;
    to.density = from.density;
    to.turbulentEnergy = from.turbulentEnergy;
}

void CopyComplement(FluidCell& to, const FluidCell& from) {
    std::copy(std::begin(from.complementDistance), std::end(from.complementDistance),
              std::begin(to.complementDistance));
}

struct Link {
    std::array<int, 3> cell;
    int axis, direction;  // towards the outer neighbour
};

// Copies the two sources beyond the partner pair onto P and its outer
// neighbour; false when the case does not apply to P.
bool WrapLink(Model& model, const GridView<FluidCell>& cells, const Link& link, int fluid, int layer) {
    const auto [i, j, k] = link.cell;
    const int axis = link.axis, d = link.direction;
    FluidCell& p = cells(i, j, k);
    FluidCell& outer = Along(cells, i, j, k, axis, d);
    if (!IsLink(p) || !IsLink(outer) || outer.materialRow == fluid) return false;
    const std::optional<int> pair = PartnerPair(cells, link.cell, axis, d);
    if (!pair) return true;
    const int n = std::array<int, 3>{cells.nx, cells.ny, cells.nz}[size_t(axis)];
    // Sources two and three cells past the pair's first index, away from it.
    const int first = *pair + 2 * d, second = *pair + 3 * d;
    if (first < 0 || first >= n || second < 0 || second >= n) return true;
    auto at = [&](int index) -> FluidCell& {
        std::array<int, 3> q = link.cell;
        q[size_t(axis)] = index;
        return cells(q[0], q[1], q[2]);
    };
    FluidCell& source1 = at(first);
    FluidCell& source2 = at(second);
    FluidCell& inner = Along(cells, i, j, k, axis, -d);
    if (inner.fluidFraction != 1.0) {
        CopyComplement(p, source1);
        CopyComplement(outer, source2);
        if (axis == 1 && d > 0) {
            p.temperature = source1.temperature;
            outer.temperature = source2.temperature;
        }
        return true;
    }
    CopyFlowState(p, source1, layer);
    CopyFlowState(outer, source2, layer);
    if (model.twoFluid && inner.materialRow != source1.materialRow) {
        const double density = model.materials[size_t(std::clamp(model.lighterMaterial, 0, kMaxMaterials - 1))].density;
        inner.boundaryPressure[size_t(axis)] = density * inner.pressure;
        p.boundaryPressure[size_t(axis)] = density * source1.pressure;
    }
    p.pressure = source1.pressure;
    outer.pressure = source2.pressure;
    return true;
}

// Of the cases +x, -x, +y, -y, +z, -z, the first that applies on each
// axis: where linked faces of two axes meet, the outer link cell of each
// axis is a face neighbour of the fluid and needs its copy.
void WrapCell(Model& model, const GridView<FluidCell>& cells, const std::array<int, 3>& cell, int fluid,
              int layer) {
    for (int axis = 0; axis < 3; ++axis)
        for (int d : {1, -1})
            if (WrapLink(model, cells, {cell, axis, d}, fluid, layer)) break;
}

}  // namespace

void ApplyPeriodicBoundaries(Model& model, int fluid) {
    if (!model.fluidGrid.allocated() || fluid < 0 || fluid >= kMaxMaterials) return;
    const int layer = model.materials[size_t(fluid)].layer;
    if (layer < 0 || layer >= kLayers) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    if (cells.nz - 2 < 3) return;
    for (int k = 2; k <= cells.nz - 3; ++k)
        for (int j = 2; j <= cells.ny - 3; ++j)
            for (int i = 2; i <= cells.nx - 3; ++i) {
                if (cells(i, j, k).materialRow == fluid) WrapCell(model, cells, {i, j, k}, fluid, layer);
            }
}

}  // namespace norvanta
