/*
 * Carries one material row from its current velocity and temperature to predicted ones. A first
 * sweep prepares near-wall flags, body accelerations and the mean temperature; the right-hand
 * sides follow, then heat sources and diffusion where they apply, and the Adams-Bashforth pass
 * closes the step. The phases communicate through the cell records and the model, so their order
 * is fixed: buoyancy needs this step's mean and body acceleration, and the last pass consumes the
 * stored right-hand sides and updates their history.
 */
#include "solver/incompressible/laminar_step.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "model/vec_ops.h"
#include "solver/diffusion/diffuse_explicit.h"
#include "solver/diffusion/diffuse_implicit_sor.h"
#include "solver/incompressible/cylindrical_terms.h"
#include "solver/incompressible/laminar_rhs.h"
#include "solver/parallel_for.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

constexpr double kElementaryCharge = 1.6e-19;
// The history rows of u, v and w; row 2 holds the temperature.
constexpr int kVelocityHistory[3] = {0, 1, 4};
constexpr int kTemperatureHistory = 2;

// Turns a vector given in x, y, z by the angle of the cell about the
// cylinder axis, theta = x / R.
Vec3 TurnedAbout(const Vec3& b, const FluidCell& c, double radius) {
    // At theta = pi / 2 the vector (0, -9.81, 0) becomes (9.81, 0, 0): what pointed along -y now
    // points along the arc. The length is unchanged.
    const double theta = c.centre[0] / radius, cs = std::cos(theta), sn = std::sin(theta);
    return {b[0] * cs - b[1] * sn, b[1] * cs + b[0] * sn, b[2]};
}

// Looks at the six face neighbours only, so an obstacle touching the cell at an edge or corner
// does not count.
bool HasObstacleNeighbour(const GridView<FluidCell>& cells, int i, int j, int k) {
    for (int a = 0; a < 3; ++a)
        for (int offset : {-1, 1})
            if (Along(cells, i, j, k, a, offset).materialRow == 0) return true;
    return false;
}

// Obstacle cells themselves, cells with an outflow face and cells of the inflow, outflow and
// periodic kinds are never flagged, even beside an obstacle.
bool NearWall(const GridView<FluidCell>& cells, int i, int j, int k) {
    const FluidCell& c = cells(i, j, k);
    if (c.materialRow == 0) return false;
    if (c.outflowFace[0] || c.outflowFace[1] || c.outflowFace[2]) return false;
    const int kind = c.cellKind;
    if (kind == kCellInflow || kind == kCellOutflow || kind == kCellFreeOutflow || kind == kCellPeriodic)
        return false;
    return HasObstacleNeighbour(cells, i, j, k);
}

// (q E + J x B) / rho with q the electron charge density; 0 where the
// density is not positive.
Vec3 LorentzAcceleration(const FieldCell& f, double density) {
    // Written as a negation so that a density that is not a number also gives zero acceleration.
    if (!(density > 0)) return {};
    const Vec3 force =
        Add(Scale(f.electricField, kElementaryCharge * f.electronDensity), Cross(f.currentDensity, f.magneticField));
    return Scale(force, 1 / density);
}

// Both grids are indexed with the same i, j, k, so unequal counts would pair the wrong cells or
// read out of range; the Lorentz term is then left out.
bool FieldGridMatches(const Model& model) {
    return model.fieldGridAllocated && model.fieldGrid.allocated() &&
           model.fieldGrid.counts() == model.fluidGrid.counts();
}

// Near-wall flags and body accelerations over 2 .. N - 3; returns whether
// any fluid cell was found, with the mean temperature formed per k plane
// and the planes added in order, so it does not depend on the threads.
// Without any, the mean keeps its value.
bool FirstPass(Model& model, int fluid, bool cylindrical) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const bool lorentz = model.plasma && FieldGridMatches(model);
    const GridView<FieldCell> field = lorentz ? model.fieldGrid.view() : GridView<FieldCell>{};
    const Vec3 forcing = model.forcingAcceleration;
    const bool ownViscosity = model.twoFluid && fluid != 0;
    const double viscosity = model.materials[size_t(fluid)].viscosity;
    const int planes = cells.nz - 4;  // k in 2 .. N - 3
    if (planes <= 0) return false;
    // One slot per plane means no two threads write the same element, and no lock is needed.
    std::vector<double> planeSum(size_t(planes), 0.0);
    std::vector<long> planeCount(size_t(planes), 0);
    ParallelFor(2, cells.nz - 3, [&](int k) {
        double sum = 0;
        long count = 0;
        for (int j = 2; j <= cells.ny - 3; ++j)
            for (int i = 2; i <= cells.nx - 3; ++i) {
                FluidCell& c = cells(i, j, k);
                c.nearWall = NearWall(cells, i, j, k) ? 1 : 0;
                // Comes before the interior test below, so cells of this row get the viscosity
                // whatever their kind.
                if (ownViscosity && c.materialRow == fluid) c.effectiveViscosity = viscosity;
                // The material row is not tested here: whole-fluid interior cells of other rows
                // also get a body acceleration and enter the mean.
                if (c.cellKind != kCellInterior || c.fluidFraction != 1.0) continue;
                Vec3 body = forcing;
                if (lorentz) body = Add(body, LorentzAcceleration(field(i, j, k), c.density));
                // The Lorentz part is added before the turn because it is given in x, y, z like
                // the forcing.
                c.bodyAcceleration = cylindrical ? TurnedAbout(body, c, model.cylinderRadius) : body;
                sum += c.temperature;
                ++count;
            }
        planeSum[size_t(k - 2)] = sum;
        planeCount[size_t(k - 2)] = count;
    });
    double sum = 0;
    long count = 0;
    for (int p = 0; p < planes; ++p) {
        sum += planeSum[size_t(p)];
        count += planeCount[size_t(p)];
    }
    if (count > 0) model.meanFluidTemperature = sum / double(count);
    return count > 0;
}

// Raises the temperature directly by Q dt / (rho cp V), outside the Adams-Bashforth history. With
// Q = 50, rho = 1000, cp = 500, V = 1e-6 and dt = 0.01 the capacity is 0.5 and the rise is 1. A
// capacity that is not positive adds nothing, which also avoids dividing by zero.
void AddHeatSources(Model& model, int fluid) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const double dt = model.timeIncrement;
    for (int k = 2; k <= cells.nz - 4; ++k)
        for (int j = 2; j <= cells.ny - 4; ++j)
            for (int i = 2; i <= cells.nx - 4; ++i) {
                FluidCell& c = cells(i, j, k);
                if (c.regionId == 0 || c.materialRow != fluid || c.cellKind != kCellInterior) continue;
                const RegionRecord* region = Region(model, c.regionId);
                if (!region || region->heatIntensity == 0) continue;
                const double capacity = region->density * region->cp * region->cellVolume;
                if (capacity > 0) c.temperature += region->heatIntensity / capacity * dt;
            }
}

// Shared by the velocity and temperature updates; the latter narrows it further to interior cells.
bool AdvancedByAdamsBashforth(const FluidCell& c, int fluid) {
    return c.regionId != 0 && c.materialRow == fluid &&
           (c.cellKind == kCellInterior || c.cellKind == kCellPeriodic || c.cellKind == kCellRegionVelocity);
}

// dt (23 R - 16 H1 + 5 H2) / 12, then the history shift.
double AdamsBashforth(double rhs, double (&history)[2], double dt, bool shift) {
    // The weights sum to 12, so a constant right-hand side R gives exactly dt R up to rounding.
    // With dt = 0.1, rhs = 3 and history {2, 1} the increment is 0.1 * (69 - 32 + 5) / 12 = 0.35,
    // and the history becomes {3, 2}.
    const double increment = dt * (23 * rhs - 16 * history[0] + 5 * history[1]) * 0.08333333333333333;
    // The older entry must be saved before history[0] is overwritten, or both would hold the new
    // value.
    if (shift) history[1] = history[0];
    history[0] = rhs;
    return increment;
}

// Settings that stay constant during one velocity pass, gathered once so that the plane loop can
// share them between threads.
struct VelocityPass {
    int fluid;
    double dt;
    bool shift;
    bool cylindrical;
    double radius, viscosity, dx;
    bool buoyancy;  // a mean temperature exists and heat is on
    double meanTemperature;
    bool kEpsilon;
};

void AdvanceVelocity(const Model& model, const VelocityPass& p, const GridView<FluidCell>& cells, int i, int j,
                     int k) {
    FluidCell& c = cells(i, j, k);
    if (!AdvancedByAdamsBashforth(c, p.fluid)) return;
    Vec3 extra{};
    if (p.cylindrical && c.fluidFraction == 1.0 && c.cellKind != kCellFreeOutflow)
        extra = Add(CylindricalViscousTerms(cells, i, j, k, p.radius, p.dx,
                                            p.kEpsilon ? c.effectiveViscosity : p.viscosity),
                    CylindricalInertialTerms(c, p.radius));
    // Boussinesq buoyancy: with body acceleration -9.81 in y, beta = 0.003 and a cell 10 degrees
    // above the mean, the term adds 0.003 * 10 * 9.81 = 0.2943 upward. Velocity is advanced before
    // temperature, so this uses the temperature not yet convected in this step.
    if (p.buoyancy && c.materialRow != 0) {
        const double beta = model.materials[size_t(c.materialRow)].thermalExpansion;
        extra = Minus(extra, Scale(c.bodyAcceleration, beta * (c.temperature - p.meanTemperature)));
    }
    // The extra terms enter this step's right-hand side only: link and patch
    // cells keep theirs from step to step, so storing the sum would add the
    // terms once more at every step.
    const Vec3 rhs = Add(c.momentumRhs, extra);
    for (int a = 0; a < 3; ++a)
        c.velocity[size_t(a)] +=
            AdamsBashforth(rhs[size_t(a)], c.history[kVelocityHistory[a]], p.dt, p.shift);
}

// The new temperature is kept only inside the range of the 27 cells
// around it, whose earlier cells already hold their new values.
void AdvanceTemperature(const Model& model, const GridView<FluidCell>& cells, int i, int j, int k, int fluid,
                        double dt, bool shift) {
    FluidCell& c = cells(i, j, k);
    if (!AdvancedByAdamsBashforth(c, fluid) || c.cellKind != kCellInterior) return;
    const RegionRecord* region = Region(model, c.regionId);
    // Returns before AdamsBashforth is called, so a stable region keeps both its temperature and
    // its history.
    if (region && region->stable) return;
    // The history is updated here even if the new temperature is rejected below.
    const double updated = c.temperature + AdamsBashforth(c.energyRhs, c.history[kTemperatureHistory], dt, shift);
    double lowest = 1e6, highest = -1e6;
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
            for (int dk = -1; dk <= 1; ++dk) {
                const double t = cells(i + di, j + dj, k + dk).temperature;
                lowest = std::min(lowest, t);
                highest = std::max(highest, t);
            }
    // An out-of-range value is dropped, not clamped: with neighbours between 290 and 310, an
    // update to 312 leaves the old temperature. A value that is not a number fails both
    // comparisons and is dropped too.
    if (lowest <= updated && updated <= highest) c.temperature = updated;
}

void AdamsBashforthPass(Model& model, int fluid, bool cylindrical, bool meanExists) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    // On step 0 the older history entry is left as it is; shifting starts with the next step.
    const bool shift = model.stepCount > 0;
    const double dt = model.timeIncrement;
    if (!model.compressible && model.solveVelocity) {
        const VelocityPass p{fluid,
                             dt,
                             shift,
                             cylindrical,
                             model.cylinderRadius,
                             model.materials[size_t(fluid)].viscosity,
                             model.cellSize[0],
                             model.hasTemperature && meanExists,
                             model.meanFluidTemperature,
                             model.turbulenceModel == 1};
        auto plane = [&](int k) {
            for (int j = 3; j <= cells.ny - 4; ++j)
                for (int i = 3; i <= cells.nx - 4; ++i) AdvanceVelocity(model, p, cells, i, j, k);
        };
        // The cylindrical terms read x neighbours that this pass updates.
        if (cylindrical) {
            for (int k = 3; k <= cells.nz - 4; ++k) plane(k);
        } else {
            ParallelFor(3, cells.nz - 4, plane);
        }
    }
    // Serial on purpose of the range test: each cell reads neighbours this loop has already
    // changed, so running planes in parallel would make the result depend on thread timing. Unlike
    // the velocity update, it also runs in compressible mode.
    if (model.hasTemperature && model.solveTemperature)
        for (int k = 3; k <= cells.nz - 4; ++k)
            for (int j = 3; j <= cells.ny - 4; ++j)
                for (int i = 3; i <= cells.nx - 4; ++i) AdvanceTemperature(model, cells, i, j, k, fluid, dt, shift);
}

// Uses the steady clock, so adjustments of the system time cannot distort the measured phases.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Vec3 ForcingAt(const Model& model) {
    Vec3 forcing{};
    // With 100 steps of 0.01 the ramp lasts 1; at t = 0.25 an amplitude of 9.81 then gives 2.4525.
    const double t = model.time, ramp = model.stepsToInput * model.baseTimeIncrement;
    for (size_t a = 0; a < 3; ++a) {
        const double amplitude = model.forcingAmplitude[a], f = model.boundarySettings.forcingFrequency[a];
        // An oscillating axis ignores the ramp. Its period is 2 / f, so f = 2 repeats after a time
        // of 1.
        if (f != 0) {
            forcing[a] = amplitude * std::sin(f * t * 3.14159265);
        } else {
            forcing[a] = ramp > 0 && ramp >= t ? amplitude * t / ramp : amplitude;
        }
    }
    return forcing;
}

// An invalid fluid index, an unallocated grid or an invalid layer returns before the model is
// changed.
void StepLaminarFlow(Model& model, int fluid) {
    if (!model.fluidGrid.allocated() || fluid < 0 || fluid >= kMaxMaterials) return;
    const int layer = model.materials[size_t(fluid)].layer;
    if (layer < 0 || layer >= kLayers) return;
    const bool cylindrical = UsesCylindricalMetric(model);
    // Must precede FirstPass, which reads the stored forcing; the ghost pressure fit reads it
    // again later for the wall acceleration.
    model.forcingAcceleration = ForcingAt(model);
    const bool meanExists = FirstPass(model, fluid, cylindrical);
    const auto rhsStart = std::chrono::steady_clock::now();
    StepLaminarFlowParallel(fluid, layer, model);
    model.stepWork.rhsSeconds += SecondsSince(rhsStart);
    // Runs after the right-hand sides, so this step's convection is based on the temperature
    // before heating.
    if (model.hasTemperature && model.solveTemperature) AddHeatSources(model, fluid);
    // Row 0 and compressible runs skip diffusion; otherwise solver 1 is explicit and any other
    // number selects the implicit one.
    if (!model.compressible && fluid != 0) {
        const auto diffusionStart = std::chrono::steady_clock::now();
        if (model.diffusionSolver == 1) {
            DiffuseExplicit(model, fluid);
        } else {
            DiffuseImplicitSor(model, fluid);
        }
        model.stepWork.diffusionSeconds += SecondsSince(diffusionStart);
    }
    AdamsBashforthPass(model, fluid, cylindrical, meanExists);
}

}  // namespace norvanta
