#include "solver/diffusion/diffuse_implicit_sor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/boundary_kinds.h"
#include "solver/diffusion/diffusion_terms.h"

namespace norvanta {
namespace {

constexpr double kConverged = 1e-4;  // largest squared change of a sweep
constexpr double kRelaxation = 1.1;
constexpr double kOldWeight = 1.1 - 1.0;  // 0.10000000000000009

bool SweptKind(int kind) {
    return kind == kCellInterior || kind == kCellInflow || kind == kCellFreeOutflow ||
           kind == kCellPeriodic || kind == kCellRegionVelocity || kind == kCellSlipWall;
}

// What a sweep relaxes; each is measured against its own first sweep.
enum class Quantity { TurbulentEnergy, DissipationRate, Velocity, ElectronDensity, IonDensity, Temperature };
constexpr size_t kQuantities = size_t(Quantity::Temperature) + 1;

// Below this share of the value a change is rounding, not convergence.
constexpr double kRounding = 1e-12;

// The largest squared change of a sweep, over all cells and per quantity;
// a change that is not finite leaves the sweep unconverged.
struct SweepChange {
    double largest = 0;
    std::array<double, kQuantities> largestOf{};
    bool finite = true;
    void Add(Quantity quantity, double change, double value) {
        const double squared = change * change;
        if (!std::isfinite(squared)) {
            finite = false;
            return;
        }
        largest = std::max(largest, squared);
        if (std::fabs(change) > kRounding * std::fabs(value)) {
            double& of = largestOf[size_t(quantity)];
            of = std::max(of, squared);
        }
    }
    double Result() const { return finite ? largest : std::numeric_limits<double>::infinity(); }
};

// The fixed change threshold alone lets a step whose increments are small
// against it stop after one sweep; the steady state then depends on dt and
// on the scale of the field. Each quantity's change must also have fallen
// to that share of its first sweep's.
bool Converged(const SweepChange& sweep, const SweepChange& first) {
    if (!sweep.finite || sweep.largest > kConverged) return false;
    for (size_t q = 0; q < kQuantities; ++q)
        if (sweep.largestOf[q] > kConverged * first.largestOf[q]) return false;
    return true;
}

// One over-relaxed Gauss-Seidel update of phi for
// phi - start = dt D [2 H(phi) + (1/r) (phi(+1) - phi(-1)) / span_y]:
// with c_a = 2 dt D / (h+ h-) the estimate is
// [sum_a (h- phi(+1) + h+ phi(-1)) c_a / span_a
//  + (dt D / r) (phi(+1) - phi(-1)) / span_y + start] / (1 + sum_a c_a),
// `products` giving the h+ h- of c_a.
template <class Value>
void Relax(Quantity quantity, double& phi, double start, double diffusivity, double dt, double radial,
           const DiffusionSpans& s, const DiffusionSpans& products, Value value, SweepChange& change) {
    double numerator = start, denominator = 1;
    for (int a = 0; a < 3; ++a) {
        const double c = 2 * dt * diffusivity / (products.hPlus[a] * products.hMinus[a]);
        numerator += (s.hMinus[a] * value(1, a) + s.hPlus[a] * value(-1, a)) * c / s.span[a];
        denominator += c;
    }
    numerator += dt * diffusivity * radial * (value(1, 1) - value(-1, 1)) / s.span[1];
    const double updated = kRelaxation * (numerator / denominator) - kOldWeight * phi;
    change.Add(quantity, phi - updated, updated);
    phi = updated;
}

// The variable-viscosity cross terms, then the start values of the sweeps.
void Prepare(Model& model, const DiffusionSetup& setup) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const bool turbulent = model.solveVelocity && model.turbulenceModel == 1 && !model.compressible;
    const double dt = setup.dt;
    ForEachFluidRowCell(cells, setup.fluid, [&](FluidCell& c, int i, int j, int k) {
        if (turbulent) {
            const DiffusionSpans s = CutDiffusionSpans(cells, i, j, k, setup.layer);
            auto difference = [&](int a, auto field) {
                return (field(Along(cells, i, j, k, a, 1)) - field(Along(cells, i, j, k, a, -1))) / s.span[a];
            };
            auto viscosity = [](const FluidCell& n) { return n.effectiveViscosity; };
            // dt sum_a (d nu_eff / da) (d phi / da)
            for (size_t comp = 0; comp < 3; ++comp)
                for (int a = 0; a < 3; ++a)
                    c.velocity[comp] +=
                        dt * difference(a, viscosity) * c.velocityGradient[comp * 3 + size_t(a)];
            if (!c.nearWall && !model.largeEddySimulation) {
                // (dt / sigma) sum_a (d phi / da) (d nu_eff / da)
                double epsilon = 0, energy = 0;
                for (int a = 0; a < 3; ++a) {
                    const double dnu = difference(a, viscosity);
                    epsilon += difference(a, [](const FluidCell& n) { return n.dissipationRate; }) * dnu;
                    energy += difference(a, [](const FluidCell& n) { return n.turbulentEnergy; }) * dnu;
                }
                c.dissipationRate += dt / model.sigmaEpsilon * epsilon;
                c.turbulentEnergy += dt / model.sigmaK * energy;
            }
            c.turbulentEnergyStart = c.turbulentEnergy;
            c.dissipationRateStart = c.dissipationRate;
        }
        if (model.solveVelocity) c.implicitSource = c.velocity;
        c.temperatureOld = c.temperature;
    });
}

SweepChange Sweep(Model& model, const DiffusionSetup& setup, const GridView<FieldCell>& field) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const double dt = setup.dt;
    const bool turbulence = model.turbulenceModel == 1 && !model.largeEddySimulation && !model.compressible &&
                            model.solveVelocity;
    const bool velocity = (model.turbulenceModel == 0 || model.turbulenceModel == 1) && model.solveVelocity;
    const bool temperature = !model.compressible && model.hasTemperature;
    SweepChange change;
    ForEachFluidRowCell(cells, setup.fluid, [&](FluidCell& c, int i, int j, int k) {
        if (c.regionId == 0 || !SweptKind(c.cellKind)) return;
        const DiffusionSpans s = CutDiffusionSpans(cells, i, j, k, setup.layer);
        const double radial = RadialWeight(setup, c);
        auto relax = [&](Quantity quantity, double& phi, double start, double diffusivity,
                         const DiffusionSpans& products, auto get) {
            Relax(quantity, phi, start, diffusivity, dt, radial, s, products, get, change);
        };
        auto cellField = [&](auto member) {
            return [&, member](int offset, int a) { return member(Along(cells, i, j, k, a, offset)); };
        };
        const double nu = c.effectiveViscosity;
        if (turbulence && c.materialRow != 0 && !c.nearWall) {
            relax(Quantity::TurbulentEnergy, c.turbulentEnergy, c.turbulentEnergyStart, nu / model.sigmaK, s,
                  cellField([](const FluidCell& n) { return n.turbulentEnergy; }));
            relax(Quantity::DissipationRate, c.dissipationRate, c.dissipationRateStart,
                  nu / model.sigmaEpsilon, s, cellField([](const FluidCell& n) { return n.dissipationRate; }));
        }
        if (velocity) {
            for (size_t comp = 0; comp < 3; ++comp)
                relax(Quantity::Velocity, c.velocity[comp], c.implicitSource[comp], nu, s,
                      cellField([comp](const FluidCell& n) { return n.velocity[comp]; }));
            if (!field.empty()) {
                FieldCell& f = field(i, j, k);
                auto fieldValue = [&](double FieldCell::*member) {
                    return
                        [&, member](int offset, int a) { return Along(field, i, j, k, a, offset).*member; };
                };
                relax(Quantity::ElectronDensity, f.electronDensity, f.electronDensityOld, f.electronDiffusion, s,
                      fieldValue(&FieldCell::electronDensity));
                relax(Quantity::IonDensity, f.ionDensity, f.ionDensityOld, f.ionDiffusion, s,
                      fieldValue(&FieldCell::ionDensity));
            }
        }
        const RegionRecord* region = Region(model, c.regionId);
        if (temperature && region && !region->stable) {
            const double alpha = ThermalDiffusivity(model, c, WallLength::Cell);
            const DiffusionSpans products =
                c.materialRow == 0 ? ComplementDiffusionSpans(cells, i, j, k) : s;
            relax(Quantity::Temperature, c.temperature, c.temperatureOld, alpha, products,
                  cellField([&](const FluidCell& n) { return SeenTemperature(model, c, n); }));
        }
    });
    return change;
}

}  // namespace

double DiffuseImplicitSor(Model& model, int fluid) {
    const std::optional<DiffusionSetup> setup = MakeDiffusionSetup(model, fluid);
    if (!setup) return 0;
    Prepare(model, *setup);
    const bool fieldDensities =
        model.plasma && model.fieldGridAllocated && model.fieldGrid.counts() == model.fluidGrid.counts();
    const GridView<FieldCell> field = fieldDensities ? model.fieldGrid.view() : GridView<FieldCell>{};
    const int limit = std::max(model.iterationNumber, 1);
    SweepChange first, last;
    for (int sweep = 0; sweep < limit; ++sweep) {
        last = Sweep(model, *setup, field);
        ++model.stepWork.diffusionSweeps;
        if (sweep == 0) first = last;
        if (Converged(last, first)) break;
    }
    return last.Result();
}

}  // namespace norvanta
