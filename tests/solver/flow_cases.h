#pragma once
// Whole incompressible steps on flows with known answers, shared by the
// solver tests (small sizes) and bench_incompressible_cases (full sizes):
// uncut fluid boxes, a closed box with a ghost layer, boxes periodic on
// every axis, a gap between two walls periodic along x and z, and the runs
// of hydrostatic rest, Taylor-Green decay and plane and circular Couette
// flow.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "model/vec_ops.h"
#include "solver/flow_conditions/initial_conditions.h"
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
    FinishIncompressibleStep(m);
    ApplyPeriodicBoundaries(m, m.primaryFluid);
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

// The body cells that touch fluid across a face, an edge or a corner are
// the cut ghost layer; link cells excepted.
inline void MarkGhostLayer(Model& m) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    ForEachCell(m, [&](FluidCell& c, int i, int j, int k) {
        if (c.materialRow != 0 || c.cellKind == kCellPeriodic) return;
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
                for (int dk = -1; dk <= 1; ++dk) {
                    const int a = i + di, b = j + dj, d = k + dk;
                    if (a >= 0 && a < cells.nx && b >= 0 && b < cells.ny && d >= 0 && d < cells.nz &&
                        cells(a, b, d).materialRow != 0)
                        c.cutCell[0] = 1;
                }
    });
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
    });
    MarkGhostLayer(m);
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

// Two walls on the centre planes of the cells j = 2 and j = N - 4,
// `gapCells` cells apart, with the fluid between them; periodic along x and
// z with the link pairs of PeriodicBox and a period of `period` cells. With
// a cylinder radius R above 0 the walls are coaxial cylinders of the
// cylindrical option, r1 = innerRadius and r2 = 2 r1; with R = 0 they are
// planes the same distance apart. The body cells hold u = wallSpeed inside
// the inner wall and rest beyond the outer one; those next to the fluid
// are the cut ghost layer, and the normals point into the gap from the
// walls' first cells, as in ClosedBox.
inline std::unique_ptr<Model> CouetteGap(int gapCells, int period, double cylinderRadius, double innerRadius,
                                         double wallSpeed) {
    const double h = innerRadius / gapCells;
    const int nx = period + 8, ny = gapCells + 6, inner = 2, outer = ny - 4;
    const double innerY = cylinderRadius > 0 ? innerRadius - cylinderRadius : 0;
    auto m = FluidBox({nx, ny, nx}, {h, h, h}, {0, innerY - inner * h, 0});
    if (!m) return m;
    m->cylindrical = cylinderRadius > 0;
    m->cylinderRadius = cylinderRadius;
    auto link = [&](int i) { return i == 2 || i == 3 || i == nx - 4 || i == nx - 3; };
    ForEachCell(*m, [&](FluidCell& c, int i, int j, int k) {
        const bool gap = j > inner && j < outer;
        const bool beyondLinks = i < 2 || i > nx - 3 || k < 2 || k > nx - 3;
        const bool outerLink = i == 2 || i == nx - 3 || k == 2 || k == nx - 3;
        if (gap && !beyondLinks && (link(i) || link(k))) c.cellKind = kCellPeriodic;
        if (!gap || beyondLinks || outerLink) {
            c.materialRow = 0;
            c.fluidFraction = 0;
            c.regionId = 0;
        }
        c.velocity = {j <= inner ? wallSpeed : 0.0, 0, 0};
        c.surfaceNormal[0] = {0, j <= inner ? 1.0 : j >= outer - 1 ? -1.0 : 0.0, 0};
    });
    MarkGhostLayer(*m);
    // The metric on the centres and the x spacings.
    InitializeCellsFromMaterials(*m);
    return m;
}

struct CouetteResult {
    bool stepped = false;
    int steps = 0;
    double midGap = 0;     // u / U at mid-gap
    double deviation = 0;  // largest |u - exact| / U over the fluid
    double change = 0;     // largest change of u / U over the last step
};

// Couette flow from rest between a wall moving at U = 1 m/s and one at
// rest, 0.5 m apart, U (r2 - r1) / nu = 10, the program's iteration limit
// of 30, for 5 s: ten e-foldings of the slowest transient. The exact
// steady profile is u = U (y2 - y) / (y2 - y1) between plane walls and
// u = A r + B / r, A = -U r1 / (r2^2 - r1^2), B = U r1 r2^2 / (r2^2 - r1^2),
// between cylinders. The Adams-Bashforth update of the upwind dissipation
// of the default Artificial Friction, a decay rate of 4 |u| / h_x for the
// two-cell wave along x, bounds dt: 4 U dt / h_x must stay below the
// scheme's 6/11 on the negative real axis, which the diffusion applied
// before it in the same step narrows, and h_x = (r / R) dx falls to r1 / R
// times dx at the inner wall. dt = h / (20 U) with R = 0.75 m gives 0.3.
inline CouetteResult RunCouette(int gapCells, double cylinderRadius, double cellsPerStep) {
    const double r1 = 0.5, r2 = 2 * r1, speed = 1, nu = speed * (r2 - r1) / 10, duration = 5;
    const int period = 4;
    CouetteResult result;
    auto m = CouetteGap(gapCells, period, cylinderRadius, r1, speed);
    if (!m) return result;
    m->hasTemperature = false;
    m->iterationNumber = 30;
    m->artificialFriction = 1;
    const double h = m->cellSize[1];
    SetTimeIncrement(*m, cellsPerStep * h / speed);
    SetViscosity(*m, nu);
    const double a = -speed * r1 / (r2 * r2 - r1 * r1), b = speed * r1 * r2 * r2 / (r2 * r2 - r1 * r1);
    const bool circular = cylinderRadius > 0;
    auto exact = [&](const FluidCell& c) {
        const double r = circular ? cylinderRadius + c.centre[1] : r1 + c.centre[1];
        return circular ? a * r + b / r : speed * (r2 - r) / (r2 - r1);
    };
    const GridView<FluidCell> cells = m->fluidGrid.view();
    const int inner = 2, outer = cells.ny - 4;
    std::vector<double> before(cells.size());
    while (m->time < duration) {
        for (size_t n = 0; n < cells.size(); ++n) before[n] = cells.data[n].velocity[0];
        if (!Step(*m)) return result;
        ++result.steps;
    }
    result.stepped = true;
    for (int j = inner + 1; j < outer; ++j)
        for (int i = 4; i <= cells.nx - 5; ++i)
            for (int k = 4; k <= cells.nz - 5; ++k) {
                const FluidCell& c = cells(i, j, k);
                result.deviation = std::max(result.deviation, std::fabs(c.velocity[0] - exact(c)) / speed);
                result.change = std::max(
                    result.change, std::fabs(c.velocity[0] - before[cells.Offset(i, j, k)]) / speed);
            }
    result.midGap = cells(4 + period / 2, (inner + outer) / 2, 4 + period / 2).velocity[0] / speed;
    return result;
}

struct PoiseuilleResult {
    bool stepped = false;
    double deviation = 0;  // largest |u - exact| / u_max over the fluid
};

// Plane Poiseuille flow from rest between resting walls 0.5 m apart,
// driven by the body acceleration that gives a centre speed `centreSpeed`,
// periodic along x and z, at diffusion number nu dt / h^2 = 0.1 for
// fifteen e-foldings of the slowest transient. The walls lie on cell
// centres, where the three-point second difference is exact for the
// parabola u = g y (L - y) / (2 nu).
inline PoiseuilleResult RunPoiseuille(int gapCells, double centreSpeed, int diffusionSolver) {
    const double gap = 0.5, nu = 0.1, g = 8 * nu * centreSpeed / (gap * gap);
    PoiseuilleResult result;
    auto m = CouetteGap(gapCells, 4, 0, gap, 0);
    if (!m) return result;
    m->hasTemperature = false;
    m->iterationNumber = 30;
    m->artificialFriction = 1;
    m->diffusionSolver = diffusionSolver;
    m->forcingAmplitude = {g, 0, 0};
    m->stepsToInput = 0;
    const double h = m->cellSize[1];
    SetTimeIncrement(*m, 0.1 * h * h / nu);
    SetViscosity(*m, nu);
    const double duration = 15 * gap * gap / (std::numbers::pi * std::numbers::pi * nu);
    while (m->time < duration)
        if (!Step(*m)) return result;
    result.stepped = true;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (int j = 3; j < cells.ny - 4; ++j)
        for (int i = 4; i <= cells.nx - 5; ++i)
            for (int k = 4; k <= cells.nz - 5; ++k) {
                const double y = cells(i, j, k).centre[1];
                const double exact = g * y * (gap - y) / (2 * nu);
                result.deviation =
                    std::max(result.deviation, std::fabs(cells(i, j, k).velocity[0] - exact) / centreSpeed);
            }
    return result;
}

}  // namespace norvanta::flow_cases
