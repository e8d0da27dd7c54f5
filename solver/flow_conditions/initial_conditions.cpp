/*
 * Fills the fluid cells with a consistent starting state. One shared pass, InitializeCellState,
 * derives geometry-dependent values and, if asked, the thermodynamic state; a fresh start asks for
 * both, a loaded state only for the first. The wide-stencil flags come after it because they read
 * the solid flags it sets. InitializeUniformFlow is a separate step that writes velocity and
 * viscosity and, without the cylindrical metric, temperature where the region leaves it free.
 */
#include "solver/flow_conditions/initial_conditions.h"

#include <algorithm>
#include <cmath>

#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "model/vec_ops.h"
#include "solver/flow_conditions/species_region.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

// A negative count becomes 0, so the species loops do not run, and a large one stops at
// kNoSpecies.
int SpeciesCount(const Model& model) { return std::clamp(model.speciesCount, 0, kNoSpecies); }

// kg/m3 from mol/cm3 and g/mol.
double SpeciesDensity(const RegionRecord& region, int species) {
    double sum = 0;
    for (int s = 0; s < species; ++s)
        sum += region.speciesConcentration[s] * region.speciesMolarMass[s] * 1000;
    return sum;
}

// The region whose values a cell takes: the Environment for id 0.
RegionRecord* GoverningRegion(Model& model, const FluidCell& c) {
    return Region(model, c.regionId == 0 ? 1 : c.regionId);
}

void CompleteEnvironment(Model& model) {
    RegionRecord* environment = Region(model, 1);
    if (!environment) return;
    if (!model.compressible) {
        environment->pressure = 0;
        return;
    }
    if (model.plasma) environment->density = SpeciesDensity(*environment, SpeciesCount(model));
    environment->pressure = environment->density * model.gasConstant * environment->temperature;
}

// The six ideal-gas rules of a compressible cell, in order; a rule whose
// divisor is not positive leaves its value as it was.
void CompleteIdealGas(const RegionRecord& g, double gas, FluidCell& c) {
    // Dividing by a and b in turn gives numerator / (a b).
    auto divide = [](double& value, double numerator, double a, double b) {
        if (a > 0 && b > 0) value = numerator / a / b;
    };
    // The first three rules are not exclusive, so with few controls the later ones overwrite the
    // earlier. With no control at all the third decides: density and pressure come from the region
    // and temperature is derived, so 100000 Pa, 1 kg/m3 and a gas constant of 287 give about 348 K
    // whatever temperature the region holds.
    if (!g.densityControl) {
        c.temperature = g.temperature;
        c.pressure = g.pressure;
        divide(c.density, c.pressure, gas, c.temperature);
    }
    if (!g.pressureControl) {
        c.temperature = g.temperature;
        c.density = g.density;
        c.pressure = c.density * gas * c.temperature;
    }
    if (!g.temperatureControl) {
        c.density = g.density;
        c.pressure = g.pressure;
        divide(c.temperature, c.pressure, gas, c.density);
    }
    // With all three controls set, the rules above are skipped and these three run. Each is
    // computed from the region's own values, not from the cell's, so none depends on the result of
    // another.
    if (g.densityControl && g.pressureControl) divide(c.temperature, g.pressure, g.density, gas);
    if (g.pressureControl && g.temperatureControl) divide(c.density, g.pressure, g.temperature, gas);
    if (g.temperatureControl && g.densityControl) c.pressure = g.density * gas * g.temperature;
}

void CompletePlasma(const Model& model, const RegionRecord& g, FluidCell& c) {
    const RegionRecord* species = SpeciesRegion(model, c);
    c.density = species ? SpeciesDensity(*species, SpeciesCount(model)) : 0.0;
    // The cell already holds the controlled pressure and temperature here. If both are controlled
    // neither is recomputed, and with a density of zero the temperature stays as it was.
    if (g.pressureControl) {
        if (c.density > 0 && model.gasConstant > 0 && !g.temperatureControl)
            c.temperature = c.pressure / c.density / model.gasConstant;
    } else {
        c.pressure = c.density * model.gasConstant * c.temperature;
    }
}

void ChargeDensities(const Model& model, const RegionRecord& g, const FluidCell& c, FieldCell& f) {
    f.electronDensity = 0;
    f.ionDensity = 0;
    for (int s = 0; s < SpeciesCount(model); ++s) {
        // The factor 1000 converts mol/cm3 to mol/m3. A concentration of 2e-6 with charge -1 gives
        // n = 0.002 and adds 0.002 to electronDensity; the subtraction makes the sum positive.
        // Neutral species add to neither.
        const double q = g.speciesCharge[s], n = f.concentration[s] * 1000;
        if (q > 0) f.ionDensity += n * q;
        if (q < 0) f.electronDensity -= n * q;
    }
    f.electronTemperature = c.temperature;
}

// The metric (R + y) / R, and every x slot metric times its grid distance:
// dx where uncut, whatever a reset wrote there before; a cut distance holds
// the metric the cell had when the crossing was applied.
void ApplyRadialMetric(double radius, double dx, FluidCell& c) {
    const double metric = (radius + c.centre[1]) / radius;
    auto rescale = [&](double& slot, bool crossed) {
        // A crossed slot is first freed of the old metric, so repeated calls do not compound it.
        // With R = 0.5 and y = 0.1 the metric is 1.2: a cut distance of 0.01 at metric 1 becomes
        // 0.012, and a second call gives 0.012 / 1.2 * 1.2 again.
        slot = metric * (crossed ? slot / c.radialMetric : dx);
    };
    for (int slot : {kSlotXMinus, kSlotXPlus}) {
        for (int layer = 0; layer < kLayers; ++layer)
            rescale(c.cutDistance[layer][slot], c.faceCrossed[layer][slot] != 0);
        rescale(c.complementDistance[slot], c.faceCrossed[0][slot] != 0);
    }
    // Stored last, because rescale still needs the previous metric for the crossed slots.
    c.radialMetric = metric;
}

// With setState clear only what derives from the geometry and the materials,
// so that a state loaded from a frame keeps its fields.
void InitializeCellState(Model& model, bool setState) {
    CompleteEnvironment(model);
    // The volumes are accumulated in the loop below, so without this reset a later rebuild would
    // add to the earlier totals.
    for (int r = 0; r < model.regionCount; ++r)
        if (RegionRecord* region = Region(model, r)) region->cellVolume = 0;
    const bool cylindrical = UsesCylindricalMetric(model);
    const bool withField =
        model.plasma && model.fieldGridAllocated && model.fieldGrid.counts() == model.fluidGrid.counts();
    const double volume = model.cellSize[0] * model.cellSize[1] * model.cellSize[2];
    model.cellVolume = volume;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    for (int i = 0; i <= cells.nx - 2; ++i)
        for (int j = 0; j <= cells.ny - 2; ++j)
            for (int k = 0; k <= cells.nz - 2; ++k) {
                FluidCell& c = cells(i, j, k);
                RegionRecord* g = GoverningRegion(model, c);
                if (!g) continue;
                if (cylindrical) ApplyRadialMetric(model.cylinderRadius, model.cellSize[0], c);
                if (setState) {
                    // The controlled values go in before the completion, since CompletePlasma
                    // reads the cell's pressure and temperature.
                    if (g->pressureControl) c.pressure = g->pressure;
                    if (g->temperatureControl) c.temperature = g->temperature;
                    if (g->densityControl) c.density = g->density;
                    if (model.compressible) {
                        if (model.plasma) {
                            CompletePlasma(model, *g, c);
                        } else {
                            CompleteIdealGas(*g, model.gasConstant, c);
                        }
                        // Taken after the completion so that the old density matches the new one.
                        c.densityOld = c.density;
                        if (withField) ChargeDensities(model, *g, c, model.fieldGrid.view()(i, j, k));
                        if (c.materialRow != 0) {
                            const double kinetic = c.density * Dot(c.velocity, c.velocity) / 2;
                            // Both are per unit volume. With density 1.2, cv = 718, 300 K and a
                            // speed of 10, the internal part is 258480 and the kinetic part 60,
                            // giving 258540.
                            c.totalEnergy = c.density * model.cv * c.temperature + kinetic;
                            c.enthalpy = c.density * model.cp * c.temperature + kinetic;
                        }
                    }
                }
                // The solid flag follows the material of the governing region, not the cell's own
                // materialRow.
                const MaterialRecord* material = MaterialRow(model, g->materialRow);
                c.solid = material && material->isSolid;
                c.energyRhs = 0;
                c.densityResidual = 0;
                // Counts whole cells: neither the fluid fraction nor the radial metric scales the
                // contribution.
                g->cellVolume += volume;
            }
}

// Five cells from two below to two above along the axis, none solid and all
// of the cell's material row.
bool WideAlong(const GridView<FluidCell>& cells, int i, int j, int k, int axis) {
    const int row = cells(i, j, k).materialRow;
    for (int offset = -2; offset <= 2; ++offset) {
        const FluidCell& n = Along(cells, i, j, k, axis, offset);
        if (n.solid || n.materialRow != row) return false;
    }
    return true;
}

void MarkWideStencils(Model& model) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    // The margin of two keeps the five-cell reads inside the grid: with nx = 10, i runs from 2 to
    // 7 and the reads span 0 to 9.
    for (int i = 2; i <= cells.nx - 3; ++i)
        for (int j = 2; j <= cells.ny - 3; ++j)
            for (int k = 2; k <= cells.nz - 3; ++k)
                for (int a = 0; a < 3; ++a) cells(i, j, k).wideStencil[a] = WideAlong(cells, i, j, k, a);
}

}  // namespace

void InitializeCellsFromMaterials(Model& model) {
    if (!model.fluidGrid.allocated()) return;
    // At later steps the evolved state must survive, so only the stencil flags are refreshed.
    if (model.stepCount == 0) InitializeCellState(model, true);
    MarkWideStencils(model);
}

void RebuildCellsFromMaterials(Model& model) {
    if (!model.fluidGrid.allocated()) return;
    InitializeCellState(model, false);
    MarkWideStencils(model);
}

void InitializeUniformFlow(Model& model) {
    if (!model.fluidGrid.allocated()) return;
    const bool cylindrical = UsesCylindricalMetric(model);
    const MaterialRecord* primary = MaterialRow(model, model.primaryFluid);
    // Turbulent runs, and runs without a valid primary fluid, start with an effective viscosity of
    // 0.
    const double viscosity = model.turbulenceModel == 0 && primary ? primary->viscosity : 0.0;
    const Vec3 initial = model.boundarySettings.initialVelocity;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    for (int i = 1; i <= cells.nx - 2; ++i)
        for (int j = 1; j <= cells.ny - 2; ++j)
            for (int k = 1; k <= cells.nz - 2; ++k) {
                FluidCell& c = cells(i, j, k);
                const bool patch = c.cellKind == kCellInflow || c.cellKind == kCellOutflow ||
                                   c.cellKind == kCellRegionVelocity;
                // Partly filled cells that carry no patch keep their velocity, viscosity and
                // temperature.
                if (c.fluidFraction != 1.0 && !patch) continue;
                c.effectiveViscosity = viscosity;
                if (cylindrical) {
                    const double theta = c.centre[0] / model.cylinderRadius;
                    const double cosine = std::cos(theta), sine = std::sin(theta);
                    // Rotates the Cartesian vector about the third axis: at theta = pi / 2 the
                    // velocity (1, 0, 0) becomes (0, 1, 0).
                    c.velocity = {initial[0] * cosine - initial[1] * sine,
                                  initial[0] * sine + initial[1] * cosine, initial[2]};
                    continue;
                }
                c.velocity = initial;
                const RegionRecord* region = GoverningRegion(model, c);
                // A controlled temperature must not be overwritten, and under pressure control the
                // temperature may have been derived from the pressure, so replacing it would break
                // the gas law.
                if (region && !region->temperatureControl && !region->pressureControl)
                    c.temperature = model.boundarySettings.initialTemperature;
            }
}

}  // namespace norvanta
