#pragma once
// Whole incompressible steps on flows with known answers, shared by the
// solver tests (small sizes) and bench_incompressible_cases (full sizes):
// uncut fluid boxes, a closed box with a ghost layer, boxes periodic on
// every axis, and the runs of hydrostatic rest and Taylor-Green decay.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "model/vec_ops.h"
#include "solver/incompressible/finish_step.h"
#include "solver/incompressible/laminar_step.h"
#include "solver/incompressible/pressure_step.h"
#include "solver/periodic/periodic_links.h"

namespace norvanta::flow_cases {

constexpr int kAir = 2;  // the first fluid row of the default table

// A lattice of uncut interior cells of the Environment (region 1, air),
// every cell whole fluid, whose centres start at gridMin; null when the
// grid cannot be made.
inline std::unique_ptr<Model> FluidBox(CellCounts counts, Vec3 spacing, Vec3 gridMin = {}) {
    auto m = std::make_unique<Model>();
    m->cellCount = counts;
    m->cellSize = spacing;
    m->gridMin = gridMin;
    m->regionCount = 2;
    for (int r = 0; r < 2; ++r)
        m->regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(*m, r));
    if (!AllocateCellGrid(*m) || !InitializeLattice(*m)) return nullptr;
    FillDefaultMaterials(*m);
    m->primaryFluid = kAir;
    m->solveVelocity = true;
    m->hasTemperature = true;
    m->materials[kAir].layer = 1;
    m->regions[1]->materialRow = kAir;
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

inline void ForEachCell(Model& m, const std::function<void(FluidCell&, int, int, int)>& visit) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) visit(cells(i, j, k), i, j, k);
}

// One step in the frame advance's order; false when the pressure fails.
inline bool Step(Model& m) {
    StepLaminarFlow(m, m.primaryFluid);
    if (!StepPressure(m)) return false;
    ApplyPeriodicBoundaries(m, m.primaryFluid);
    FinishIncompressibleStep(m);
    ++m.stepCount;
    return true;
}

inline void SetTimeIncrement(Model& m, double dt) {
    m.timeIncrement = m.baseTimeIncrement = dt;
    m.inverseTimeIncrement = 1 / dt;
}

inline void SetViscosity(Model& m, double nu) {
    m.materials[kAir].viscosity = nu;
    ForEachCell(m, [&](FluidCell& c, int, int, int) { c.effectiveViscosity = nu; });
}

inline double LargestSpeed(const Model& m) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    double largest = 0;
    for (size_t n = 0; n < cells.size(); ++n)
        if (cells.data[n].materialRow != 0) largest = std::max(largest, VecLength(cells.data[n].velocity));
    return largest;
}

// On a cube of N cells, as the voxeliser leaves a box: fluid of the
// Environment in the cells 3 .. N - 5 of every axis, body cells around it;
// the body cells touching the fluid are the cut ghost layer, and the cells
// on either side of the walls carry the normal into the fluid (edges and
// corners the normalised sum). Solid flags are left to the initial
// conditions.
inline void LayClosedBox(Model& m) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    const int n = cells.nx, low = 3, high = n - 5;
    auto inside = [&](int i) { return i >= low && i <= high; };
    ForEachCell(m, [&](FluidCell& c, int i, int j, int k) {
        const bool fluid = inside(i) && inside(j) && inside(k);
        c.materialRow = fluid ? kAir : 0;
        c.fluidFraction = fluid ? 1.0 : 0.0;
        c.regionId = fluid ? 1 : 0;
        c.cellKind = kCellInterior;
    });
    ForEachCell(m, [&](FluidCell& c, int i, int j, int k) {
        Vec3 normal{};
        const int index[3] = {i, j, k};
        for (size_t a = 0; a < 3; ++a) normal[a] = index[a] < low ? 1 : index[a] >= high ? -1 : 0;
        c.surfaceNormal[0] = VecLength(normal) > 0 ? VecNormalize(normal) : normal;
        if (c.materialRow != 0) return;
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
                for (int dk = -1; dk <= 1; ++dk) {
                    const int a = i + di, b = j + dj, d = k + dk;
                    if (a >= 0 && a < n && b >= 0 && b < n && d >= 0 && d < n &&
                        cells(a, b, d).materialRow != 0)
                        c.cutCell[0] = 1;
                }
    });
}

// LayClosedBox on a fluid box of fluidCells + 7 cells per axis.
inline std::unique_ptr<Model> ClosedBox(int fluidCells, double h) {
    const int n = fluidCells + 7;
    auto m = FluidBox({n, n, n}, {h, h, h});
    if (m) LayClosedBox(*m);
    return m;
}

struct RestResult {
    bool stepped = false;
    double speed = 0, speedAtHalf = 0;  // largest speeds at the end and half-way
    double gt = 0;                      // |g| t at the end
    double gradientError = 0;           // largest |grad p - g| / |g| inside
};

// Fluid at rest under g along -z, ramped over 10 steps, iteration limit
// 1,000.
inline RestResult RunHydrostaticRest(int fluidCells, int steps) {
    const double h = 0.01, g = 9.81;
    RestResult r;
    auto m = ClosedBox(fluidCells, h);
    if (!m) return r;
    m->hasTemperature = false;
    m->iterationNumber = 1000;
    m->stepsToInput = 10;
    SetTimeIncrement(*m, 1e-3);
    m->forcingAmplitude = {0, 0, -g};
    SetViscosity(*m, 1.5e-5);
    for (int step = 0; step < steps; ++step) {
        if (!Step(*m)) return r;
        if (step == steps / 2 - 1) r.speedAtHalf = LargestSpeed(*m);
    }
    r.stepped = true;
    r.speed = LargestSpeed(*m);
    r.gt = g * m->time;
    const GridView<PressureGradient> gradient = m->pressureGradientGrid.view();
    const int n = fluidCells + 7;
    for (int i = 4; i <= n - 6; ++i)
        for (int j = 4; j <= n - 6; ++j)
            for (int k = 4; k <= n - 6; ++k)
                r.gradientError =
                    std::max(r.gradientError, VecLength(Minus(gradient(i, j, k), Vec3{0, 0, -g})) / g);
    return r;
}

// The link pairs (2, 3) and (N - 4, N - 3) on every axis, body cells
// outside them: a period of N - 8 cells, whose first cell is 4.
inline std::unique_ptr<Model> PeriodicBox(int period, int zPeriod, double h) {
    const int n = period + 8, nz = zPeriod + 8;
    auto m = FluidBox({n, n, nz}, {h, h, h});
    if (!m) return m;
    const int counts[3] = {n, n, nz};
    ForEachCell(*m, [&](FluidCell& c, int i, int j, int k) {
        const int index[3] = {i, j, k};
        bool link = false, outside = false, within = true;
        for (int a = 0; a < 3; ++a) {
            const int x = index[a], last = counts[a] - 3;
            within = within && x >= 2 && x <= last;
            link = link || x == 2 || x == 3 || x == last - 1 || x == last;
            outside = outside || x <= 2 || x >= last;
        }
        if (within && link) c.cellKind = kCellPeriodic;
        if (outside) c.materialRow = 0;
    });
    return m;
}

inline double KineticEnergy(const Model& m) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    double sum = 0;
    for (int i = 4; i <= cells.nx - 5; ++i)
        for (int j = 4; j <= cells.ny - 5; ++j)
            for (int k = 4; k <= cells.nz - 5; ++k) sum += Dot(cells(i, j, k).velocity, cells(i, j, k).velocity);
    return sum;
}

struct DecayResult {
    bool stepped = false;
    double time = 0;
    double ratio = 0;  // amplitude over the exact e^(-2 nu k^2 t)
};

// The vortex u = U sin kx cos ky, v = -U cos kx sin ky, invariant along
// z, with U lambda / nu = 50, Artificial Friction 0 and an iteration limit
// of 1,000, run for one e-folding time of its exact decay.
inline DecayResult RunTaylorGreen(int cellsPerWave) {
    const double lambda = 1, u = 10, nu = u * lambda / 50, h = lambda / cellsPerWave, k = 2 * M_PI / lambda;
    DecayResult r;
    auto m = PeriodicBox(cellsPerWave, 4, h);
    if (!m) return r;
    m->hasTemperature = false;
    m->iterationNumber = 1000;
    m->artificialFriction = 0;
    SetTimeIncrement(*m, 0.16 * h / u);
    SetViscosity(*m, nu);
    ForEachCell(*m, [&](FluidCell& c, int i, int j, int) {
        if (c.materialRow == 0 && c.cellKind != kCellPeriodic) return;
        const double x = (i - 4) * h, y = (j - 4) * h;
        c.velocity = {u * std::sin(k * x) * std::cos(k * y), -u * std::cos(k * x) * std::sin(k * y), 0};
        c.pressure = -u * u / 4 * (std::cos(2 * k * x) + std::cos(2 * k * y));
    });
    ApplyPeriodicBoundaries(*m, kAir);
    const double energy = KineticEnergy(*m), rate = 2 * nu * k * k;
    while (m->time < 1 / rate)
        if (!Step(*m)) return r;
    r.stepped = true;
    r.time = m->time;
    r.ratio = std::sqrt(KineticEnergy(*m) / energy) / std::exp(-rate * m->time);
    return r;
}

}  // namespace norvanta::flow_cases
