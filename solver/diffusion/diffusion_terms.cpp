/*
 * Provides the per-cell geometry and material values a diffusion stencil needs. A DiffusionSetup
 * is made first and is empty when the fluid cannot be solved, so later code can rely on its layer.
 * The span functions and RadialWeight supply the arguments of DiffusionOperator.
 * ThermalDiffusivity also writes: away from walls it stores a heat-transfer value in the cell, and
 * next to a wall it reads that field back.
 */
#include "solver/diffusion/diffusion_terms.h"

#include <cmath>

#include "model/lattice.h"

namespace norvanta {

std::optional<DiffusionSetup> MakeDiffusionSetup(const Model& model, int fluid) {
    const MaterialRecord* material = MaterialRow(model, fluid);
    if (!material || material->layer < 0 || material->layer >= kLayers || !model.fluidGrid.allocated())
        return std::nullopt;
    return DiffusionSetup{fluid, material->layer, model.timeIncrement, UsesCylindricalMetric(model),
                          model.cylinderRadius};
}

DiffusionSpans CutDiffusionSpans(const GridView<FluidCell>& cells, int i, int j, int k, int layer) {
    DiffusionSpans s;
    for (int a = 0; a < 3; ++a) {
        const AxisSpans cut = CutSpans(Along(cells, i, j, k, a, -1), cells(i, j, k), a, layer);
        s.hMinus[a] = cut.below;
        s.hPlus[a] = cut.above;
        s.span[a] = cut.span();
    }
    return s;
}

DiffusionSpans ComplementDiffusionSpans(const GridView<FluidCell>& cells, int i, int j, int k) {
    DiffusionSpans s;
    for (int a = 0; a < 3; ++a) {
        const AxisSpans complement = ComplementSpans(Along(cells, i, j, k, a, -1), cells(i, j, k), a);
        s.hMinus[a] = complement.below;
        s.hPlus[a] = complement.above;
        s.span[a] = complement.span();
    }
    return s;
}

// The sum radius + y must not be zero. With R = 0.4 and y = 0.1 the weight is 1 / 0.5 = 2.
double RadialWeight(const DiffusionSetup& setup, const FluidCell& cell) {
    return setup.cylindrical ? 1 / (setup.radius + cell.centre[1]) : 0.0;
}

double ThermalDiffusivity(const Model& model, FluidCell& cell, WallLength length) {
    const RegionRecord* region = Region(model, cell.regionId);
    if (!region) return 0;
    if (!model.hasTemperature) return region->thermalDiffusivity;
    const MaterialRecord* material = MaterialRow(model, cell.materialRow);
    const double own = material ? material->thermalDiffusivity : 0.0;
    if (model.turbulenceModel == 0) return own;
    const double heatCapacity = cell.density * region->cp;
    if (!cell.nearWall || cell.wallDistance <= 0) {
        const double alpha = own + cell.eddyViscosity;
        const double volume =
            model.cellVolume * (length == WallLength::CellAndMetric ? cell.radialMetric : 1.0);
        if (volume > 0) cell.wallHeatTransfer = alpha * heatCapacity / std::cbrt(volume);
        return alpha;
    }
    // A cell without heat capacity keeps its own diffusivity rather than
    // dividing by zero.
    if (!(heatCapacity > 0)) return own;
    // The inverse of alpha rho cp / L with the wall distance as L: a coefficient of 50, a distance
    // of 0.02 and rho cp = 1000 give 0.001.
    return cell.wallHeatTransfer * cell.wallDistance / heatCapacity;
}

}  // namespace norvanta
