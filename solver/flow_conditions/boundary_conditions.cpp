/*
 * Writes imposed values straight into the fluid cells in two sweeps. The plasma option is settled
 * first, because the first sweep reads it to decide whether density comes from the species. That
 * sweep sets densities, patch states and controlled temperatures; the second then fills
 * obstacle-side cells from their neighbours, so it copies values already imposed. Everything is
 * updated in place, and within a cell a later write replaces an earlier one.
 */
#include "solver/flow_conditions/boundary_conditions.h"

#include <algorithm>
#include <cmath>

#include "model/boundary_kinds.h"
#include "model/vec_ops.h"
#include "solver/flow_conditions/species_region.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

// The relaxation weight t / T_r of the start-up ramp, or none when the ramp
// is over (also for a ramp time of 0).
struct Ramp {
    bool during;
    double weight;
};

Ramp StartUpRamp(const Model& model) {
    const double rampTime = model.stepsToInput * model.baseTimeIncrement;
    // The negated test also ends the ramp for a negative or NaN ramp time. At time == rampTime the
    // ramp still runs, with weight 1. For example, 20 steps of 0.01 give a ramp of 0.2, so at time
    // 0.05 the weight is 0.25.
    if (!(rampTime > 0) || model.time > rampTime) return {false, 1.0};
    return {true, model.time / rampTime};
}

Status UpdatePlasmaOption(Model& model) {
    model.plasma = false;
    for (int r = 0; r < model.regionCount; ++r) {
        const RegionRecord* region = Region(model, r);
        if (!region || !region->mhdControl) continue;
        model.plasma = true;
        // Seeding follows allocation directly, so a field grid that already exists keeps its
        // contents when this runs again at a later step.
        if (model.fieldGridAllocated) continue;
        if (!AllocFieldGrid(model)) return Status::Fail("the field grid does not fit in memory");
        InitFieldGrid(model, kFieldReset | kFieldSeed);
    }
    return Status::Ok();
}

// The cell's density from the previous concentrations of the heavy species.
void PlasmaDensity(const Model& model, const FieldCell& f, FluidCell& c) {
    // Without a source region the cell keeps its density. Otherwise the sum replaces it, even when
    // the sum is zero.
    const RegionRecord* source = SpeciesRegion(model, c);
    if (!source) return;
    const int species = std::clamp(model.speciesCount, 0, kNoSpecies);
    // The factor 1000 turns mol/cm3 times g/mol into kg/m3: 1e-6 mol/cm3 at 40 g/mol adds 0.04
    // kg/m3. The electron species is left out of the sum.
    double sum = 0;
    for (int s = 0; s < species; ++s)
        if (s != model.electronSpecies) sum += f.concentrationOld[s] * source->speciesMolarMass[s] * 1000;
    c.density = sum;
}

// Keeps J = |u| + 2 a / (gamma - 1) of the imposed state while the
// temperature becomes the fraction-weighted mean of the neighbours' previous
// temperatures: u = d (U + 2 (a_in - a) / (gamma - 1)). Skipped where it is
// undefined: no imposed speed, no fluid around, no positive temperature.
void RiemannCorrection(const Model& model, const GridView<FluidCell>& cells, int i, int j, int k) {
    FluidCell& c = cells(i, j, k);
    const double gamma = model.heatCapacityRatio, gas = model.gasConstant;
    const double speed = VecLength(c.velocity);
    if (!(speed > 0) || !(c.temperature > 0) || !(gamma > 1) || !(gas > 0)) return;
    double weighted = 0, fractions = 0;
    for (int a = 0; a < 3; ++a)
        for (int offset : {-1, 1}) {
            const FluidCell& n = Along(cells, i, j, k, a, offset);
            weighted += n.fluidFraction * n.temperatureOld;
            fractions += n.fluidFraction;
        }
    if (!(fractions > 0)) return;
    const double temperature = weighted / fractions;
    if (!(temperature > 0)) return;
    // Must be computed before c.temperature is replaced below, since it needs the imposed
    // temperature and not the neighbours' mean.
    const double inflowSound = std::sqrt(gamma * gas * c.temperature);
    const double sound = std::sqrt(gamma * gas * temperature);
    c.temperature = temperature;
    // With gamma = 1.4 the factor 2 / (gamma - 1) is 5. An imposed speed of 100 with sound speeds
    // of 340 imposed and 342 around becomes 100 - 10 = 90, so the vector is scaled by 0.9. Hotter
    // surroundings slow the inflow, and a drop larger than the speed reverses it.
    c.velocity = Scale(c.velocity, (speed + 2 * (inflowSound - sound) / (gamma - 1)) / speed);
}

void ImposePatch(const Model& model, const Ramp& ramp, const GridView<FluidCell>& cells, int i, int j, int k,
                 const RegionRecord* g) {
    FluidCell& c = cells(i, j, k);
    const int kind = c.cellKind;
    const bool secondOrEmpty = (g && g->materialRow == model.secondFluid) || c.fluidFraction == 0.0;
    const double initialTemperature = model.boundarySettings.initialTemperature;
    // After the ramp the values are set outright. Inflow cells qualify unconditionally, while
    // outflow and region-velocity cells need a second-fluid region or an empty cell.
    if (!ramp.during) {
        if (!(kind == kCellInflow ||
              ((kind == kCellOutflow || kind == kCellRegionVelocity) && secondOrEmpty)))
            return;
        c.velocity = c.patchVelocity;
        c.temperature = initialTemperature;
        if (model.compressible && c.fluidFraction != 0.0) RiemannCorrection(model, cells, i, j, k);
        return;
    }
    // The ramp's selection is wider than the one above: here an outflow cell is relaxed whatever
    // its region or fluid fraction.
    if (!(kind == kCellInflow || kind == kCellOutflow || (kind == kCellRegionVelocity && secondOrEmpty)))
        return;
    // The weight applies to the gap left from the current value, not from the start value. Towards
    // 10 from 0, a weight of 0.25 gives 2.5, and 0.3 at the next call gives 4.75 if nothing else
    // changed the velocity.
    for (size_t a = 0; a < 3; ++a) c.velocity[a] += (c.patchVelocity[a] - c.velocity[a]) * ramp.weight;
    c.temperature += (initialTemperature - c.temperature) * ramp.weight;
    if (model.compressible && model.stepCount >= 1 && c.fluidFraction == 1.0)
        RiemannCorrection(model, cells, i, j, k);
}

void ImposeTemperatureControl(const Model& model, const Ramp& ramp, const RegionRecord& g, FluidCell& c) {
    if (!g.temperatureControl) return;
    if (!ramp.during) {
        // A region that is not stable is left to evolve here. Its temperature is imposed just
        // once, by the branch for step 0 below, and that branch is reached only while a ramp is
        // running.
        if (g.stable) c.temperature = g.temperature;
    } else if (g.stable) {
        c.temperature += (g.temperature - c.temperature) * ramp.weight;
    } else if (model.stepCount == 0) {
        c.temperature = g.temperature;
    }
}

void FirstPass(const Model& model) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    // Both grids are indexed with the same i, j, k, so the species density is used only when their
    // counts agree.
    const bool fromSpecies =
        model.plasma && model.fieldGridAllocated && model.fieldGrid.counts() == model.fluidGrid.counts();
    const Ramp ramp = StartUpRamp(model);
    for (int i = 2; i <= cells.nx - 3; ++i)
        for (int j = 2; j <= cells.ny - 3; ++j)
            for (int k = 2; k <= cells.nz - 3; ++k) {
                FluidCell& c = cells(i, j, k);
                const RegionRecord* g = Region(model, c.regionId);
                if (fromSpecies) PlasmaDensity(model, model.fieldGrid.view()(i, j, k), c);
                ImposePatch(model, ramp, cells, i, j, k, g);
                if (g) ImposeTemperatureControl(model, ramp, *g, c);
                // Comes last so that it overrides the patch, Riemann and control temperatures of
                // an inflow cell. The velocity from the earlier steps stays.
                if (model.compressible && c.cellKind == kCellInflow)
                    c.temperature = model.boundarySettings.inflowTemperature;
            }
}

// A jet blows against the region's velocity vector at 1.4142 sqrt(p), p the
// kinematic region pressure of incompressible runs, or 1.4142 sqrt(p / rho)
// with the absolute pressure of compressible runs.
void BlowJet(const Model& model, const GridView<FluidCell>& cells, int i, int j, int k,
             const RegionRecord& g) {
    if (!g.pressureControl || !g.velocityControl || g.geometryApplied) return;
    FluidCell& c = cells(i, j, k);
    // Only cells on the region's rim blow: at least one of the six neighbours must carry another
    // region id.
    bool edge = false;
    for (int a = 0; a < 3; ++a)
        for (int offset : {-1, 1}) edge = edge || Along(cells, i, j, k, a, offset).regionId != c.regionId;
    const double length = VecLength(g.velocity);
    if (!edge || !(length > 0) || !(g.pressure >= 0)) return;
    if (model.compressible && !(g.density > 0)) return;
    const double speed = 1.4142 * std::sqrt(model.compressible ? g.pressure / g.density : g.pressure);
    // Dividing by length leaves just the direction of the region's velocity. An incompressible
    // pressure of 200 gives a speed of about 20, so a velocity of (0, 0, 4) yields a jet of about
    // (0, 0, -20).
    c.velocity = Scale(g.velocity, -speed / length);
}

void CopyFreeOutflow(const Model& model, const FluidCell& from, FluidCell& to) {
    to.velocity = from.velocity;
    to.temperature = from.temperature;
    // Compressible runs take over density and leave the turbulence fields alone; incompressible
    // runs do the reverse.
    if (model.compressible) {
        to.density = from.density;
        return;
    }
    to.eddyViscosity = from.eddyViscosity;
    to.turbulentEnergy = from.turbulentEnergy;
    to.dissipationRate = from.dissipationRate;
}

void CopySlipWall(const Model& model, const FluidCell& from, int axis, FluidCell& to) {
    to.velocity = from.velocity;
    // Removes the component through the wall and keeps the tangential ones: (3, 2, 1) with axis 1
    // becomes (3, 0, 1).
    to.velocity[size_t(axis)] = 0;
    to.temperature = from.temperature;
    to.eddyViscosity = from.eddyViscosity;
    if (model.turbulenceModel == 1) {
        to.turbulentEnergy = from.turbulentEnergy;
        to.dissipationRate = from.dissipationRate;
    }
}

void SecondPass(const Model& model) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    for (int i = 2; i <= cells.nx - 3; ++i)
        for (int j = 2; j <= cells.ny - 3; ++j)
            for (int k = 2; k <= cells.nz - 3; ++k) {
                FluidCell& c = cells(i, j, k);
                if (c.materialRow != 0) continue;
                const RegionRecord* g = Region(model, c.regionId);
                if (g) BlowJet(model, cells, i, j, k, *g);
                // A region with rotation or velocity control is exempt from the outflow copy,
                // which would otherwise overwrite the velocity BlowJet has just set.
                const bool freeOutflow =
                    c.cellKind == kCellFreeOutflow && !(g && (g->rotationControl || g->velocityControl));
                const bool slip = c.cellKind == kCellSlipWall;
                if (!freeOutflow && !slip) continue;
                // Lower neighbour, then upper: the upper one wins.
                for (int a = 0; a < 3; ++a) {
                    if (!c.outflowFace[a]) continue;
                    for (int offset : {-1, 1}) {
                        const FluidCell& n = Along(cells, i, j, k, a, offset);
                        // This pass writes only cells of material row 0 and copies only from other
                        // rows, so no copy reads a value written in the same pass and the cell
                        // order does not affect the result.
                        if (n.materialRow == 0) continue;
                        if (freeOutflow) {
                            CopyFreeOutflow(model, n, c);
                        } else if (n.cellKind != kCellSlipWall) {
                            CopySlipWall(model, n, a, c);
                        }
                    }
                }
            }
}

}  // namespace

Status ApplyFlowBoundaryConditions(Model& model) {
    if (Status s = UpdatePlasmaOption(model); !s) return s;
    if (!model.fluidGrid.allocated()) return Status::Ok();
    FirstPass(model);
    SecondPass(model);
    return Status::Ok();
}

}  // namespace norvanta
