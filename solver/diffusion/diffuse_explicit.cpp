/*
 * Advances diffusion by one explicit step in two passes over the same cells. The first stores
 * velocity increments and updates the scalars directly; the second adds the increments, so every
 * velocity operator sees the velocities from before the step. Without a diffusion setup nothing
 * changes.
 */
#include "solver/diffusion/diffuse_explicit.h"

#include "model/boundary_kinds.h"
#include "solver/diffusion/diffusion_terms.h"

namespace norvanta {
namespace {

// Cells of other kinds, such as inflow or periodic ones, are not updated here but can still be
// read as neighbours.
bool ExplicitKind(int kind) {
    return kind == kCellInterior || kind == kCellRegionVelocity || kind == kCellSlipWall;
}

// The cells of the pass, in its order.
template <class Visit>
void ForEachDiffusedCell(const GridView<FluidCell>& cells, int fluid, Visit visit) {
    ForEachFluidRowCell(cells, fluid, [&](FluidCell& c, int i, int j, int k) {
        if (c.regionId != 0 && ExplicitKind(c.cellKind)) visit(c, i, j, k);
    });
}

}  // namespace

void DiffuseExplicit(Model& model, int fluid) {
    const std::optional<DiffusionSetup> setup = MakeDiffusionSetup(model, fluid);
    if (!setup) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const double dt = setup->dt;
    const bool turbulence = model.turbulenceModel == 1 && !model.largeEddySimulation;
    ForEachDiffusedCell(cells, fluid, [&](FluidCell& c, int i, int j, int k) {
        const double alpha = ThermalDiffusivity(model, c, WallLength::CellAndMetric);
        const double radial = RadialWeight(*setup, c);
        // Applies the shared operator to one quantity: field picks the value from a neighbour at
        // the given offset along axis a, and centre is the cell's own value before its update.
        auto operatorOf = [&](const DiffusionSpans& s, double centre, auto field) {
            return DiffusionOperator(s, radial, centre, [&](int offset, int a) {
                return field(Along(cells, i, j, k, a, offset));
            });
        };
        auto temperature = [&](const FluidCell& n) { return SeenTemperature(model, c, n); };
        // The early return leaves diffusionIncrement untouched, so the second pass must skip the
        // same cells.
        if (c.fluidFraction != 1.0) {
            if (model.hasTemperature)
                c.temperature +=
                    dt * alpha * operatorOf(ComplementDiffusionSpans(cells, i, j, k), c.temperature, temperature);
            return;
        }
        const DiffusionSpans s = CutDiffusionSpans(cells, i, j, k, setup->layer);
        const double nu = c.effectiveViscosity;
        // Holds a rate without dt; a rate of 5 with dt = 0.01 later adds 0.05.
        for (size_t comp = 0; comp < 3; ++comp)
            c.diffusionIncrement[comp] =
                nu * operatorOf(s, c.velocity[comp], [&](const FluidCell& n) { return n.velocity[comp]; });
        // Cells flagged nearWall keep their turbulence values but still diffuse velocity and
        // temperature.
        if (turbulence && !c.nearWall) {
            c.turbulentEnergy +=
                dt * nu / model.sigmaK *
                operatorOf(s, c.turbulentEnergy, [](const FluidCell& n) { return n.turbulentEnergy; });
            c.dissipationRate +=
                dt * nu / model.sigmaEpsilon *
                operatorOf(s, c.dissipationRate, [](const FluidCell& n) { return n.dissipationRate; });
        }
        if (model.hasTemperature) c.temperature += dt * alpha * operatorOf(s, c.temperature, temperature);
    });
    // Only fluid cells got an increment in this call.
    ForEachDiffusedCell(cells, fluid, [&](FluidCell& c, int, int, int) {
        if (c.fluidFraction != 1.0) return;
        for (size_t comp = 0; comp < 3; ++comp) c.velocity[comp] += dt * c.diffusionIncrement[comp];
    });
}

}  // namespace norvanta
