#include "solver/incompressible/pressure_step.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "model/vec_ops.h"
#include "solver/parallel_for.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

constexpr double kTolerance = 1e-4;
constexpr double kFailure = 1e21;

int Passes(const Model& model) { return std::max(1, model.iterationNumber); }

// The pressure c sees across its face to the neighbour `offset` along the
// axis: the neighbour's own, or the face value of the other fluid divided
// by c's density, stored on the lower cell of the pair.
double FacePressure(const Model& model, const FluidCell& c, const FluidCell& n, int axis, int offset) {
    const FluidCell& lower = offset > 0 ? c : n;
    return lower.boundaryPressure[size_t(axis)] / model.materials[size_t(c.materialRow)].density;
}

// ---- ghost extrapolation ----

struct Sym3 {
    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
};

double Determinant(const Sym3& a) {
    return a.xx * (a.yy * a.zz - a.yz * a.yz) - a.xy * (a.xy * a.zz - a.yz * a.xz) +
           a.xz * (a.xy * a.yz - a.yy * a.xz);
}

// B v with B the inverse of a (adjugate over determinant).
Vec3 Solve(const Sym3& a, double det, const Vec3& v) {
    const double b00 = a.yy * a.zz - a.yz * a.yz, b01 = a.xz * a.yz - a.xy * a.zz, b02 = a.xy * a.yz - a.xz * a.yy;
    const double b11 = a.xx * a.zz - a.xz * a.xz, b12 = a.xy * a.xz - a.xx * a.yz, b22 = a.xx * a.yy - a.xy * a.xy;
    return Scale(Vec3{b00 * v[0] + b01 * v[1] + b02 * v[2], b01 * v[0] + b11 * v[1] + b12 * v[2],
                      b02 * v[0] + b12 * v[1] + b22 * v[2]},
                 1 / det);
}

bool IsWallNeighbour(const GridView<FluidCell>& cells, int i, int j, int k) {
    const int row = cells(i, j, k).materialRow;
    for (int corner = 1; corner < 8; ++corner) {
        const FluidCell& m = cells(i + (corner & 1), j + (corner >> 1 & 1), k + (corner >> 2 & 1));
        if (m.materialRow != row && m.cellKind != kCellFreeOutflow) return true;
    }
    return false;
}

// A cell whose x- neighbour's row is that of its five other face
// neighbours lies away from the surface and does not enter the fit.
bool EntersFit(const GridView<FluidCell>& cells, int i, int j, int k) {
    const int row = cells(i - 1, j, k).materialRow;
    return cells(i + 1, j, k).materialRow != row || cells(i, j - 1, k).materialRow != row ||
           cells(i, j + 1, k).materialRow != row || cells(i, j, k - 1).materialRow != row ||
           cells(i, j, k + 1).materialRow != row;
}

bool IsGhost(const Model& model, const FluidCell& c) {
    if (!c.cutCell[0] || c.fluidFraction == 1.0) return false;
    if (c.cellKind == kCellFreeOutflow || c.cellKind == kCellPeriodic) return false;
    const RegionRecord* region = Region(model, c.regionId);
    return !(region && region->pressureControl);
}

// The wall acceleration -a, turned by the cell's angle theta = x / R.
Vec3 WallAcceleration(const Model& model, const FluidCell& c, bool cylindrical) {
    const Vec3& a = model.forcingAcceleration;
    if (!cylindrical) return Scale(a, -1);
    const double theta = c.centre[0] / model.cylinderRadius, cs = std::cos(theta), sn = std::sin(theta);
    return {-a[0] * cs + a[1] * sn, -a[0] * sn - a[1] * cs, -a[2]};
}

// The fit of one ghost cell, linear in the pressures (and vorticities) of
// the 4 x 4 x 4 cells from (i-1, j-1, k-1): the geometry does not change
// between passes, so it is formed once per extrapolation.
struct GhostFit {
    size_t cell;       // the ghost's offset
    size_t firstTerm;  // its first entry in termCells and termWeights
    size_t termCount;
    double wallTerm;   // sum over the wall neighbours of w (g . nu), over W2
};

struct GhostFits {
    std::vector<GhostFit> fits;
    std::vector<size_t> termCells;    // offsets of the cells m
    std::vector<double> termWeights;  // their weights, over W2
};

constexpr int kFitBlock = 4;

// Adds the fit of the ghost cell at (i, j, k); a ghost without a usable wall
// neighbour adds nothing and keeps its values. With B symmetric,
// nu . (B sp) = (B nu) . sp, so each cell m of a wall neighbour's cube
// weighs w (B nu) . d_m.
void AddGhostFit(const Model& model, const GridView<FluidCell>& cells, int i, int j, int k, bool cylindrical,
                 GhostFits& out) {
    const FluidCell& c = cells(i, j, k);
    const Vec3 g = WallAcceleration(model, c, cylindrical);
    double weights[kFitBlock][kFitBlock][kFitBlock] = {};
    bool used[kFitBlock][kFitBlock][kFitBlock] = {};
    double wallTerm = 0, w2 = 0;
    for (int ni = i - 1; ni <= i + 1; ++ni)
        for (int nj = j - 1; nj <= j + 1; ++nj)
            for (int nk = k - 1; nk <= k + 1; ++nk) {
                if (!IsWallNeighbour(cells, ni, nj, nk)) continue;
                const Vec3& normal = cells(ni, nj, nk).surfaceNormal[0];
                if (VecLength(normal) < 1e-18) continue;
                Sym3 a;
                Vec3 s{};
                bool enters[8] = {};
                Vec3 offsets[8];
                for (int corner = 0; corner < 8; ++corner) {
                    const int mi = ni + (corner & 1), mj = nj + (corner >> 1 & 1), mk = nk + (corner >> 2 & 1);
                    if (!EntersFit(cells, mi, mj, mk)) continue;
                    enters[corner] = true;
                    const Vec3 d = offsets[corner] = Minus(cells(mi, mj, mk).centre, c.centre);
                    a.xx += d[0] * d[0], a.xy += d[0] * d[1], a.xz += d[0] * d[2];
                    a.yy += d[1] * d[1], a.yz += d[1] * d[2], a.zz += d[2] * d[2];
                    s = Add(s, d);
                }
                const double det = Determinant(a);
                if (det == 0) continue;
                const Vec3 bn = Solve(a, det, normal);
                const double w = Dot(bn, s);
                if (w == 0) continue;
                for (int corner = 0; corner < 8; ++corner) {
                    if (!enters[corner]) continue;
                    // The cube's cell in the ghost's 4 x 4 x 4 block.
                    const int bi = ni - i + 1 + (corner & 1), bj = nj - j + 1 + (corner >> 1 & 1),
                              bk = nk - k + 1 + (corner >> 2 & 1);
                    weights[bi][bj][bk] += w * Dot(bn, offsets[corner]);
                    used[bi][bj][bk] = true;
                }
                wallTerm += w * Dot(g, normal);
                w2 += w * w;
            }
    if (w2 < 1e-18) return;
    GhostFit fit{cells.Offset(i, j, k), out.termCells.size(), 0, wallTerm / w2};
    // Every cell that entered stays, even at weight 0, so that a value that
    // is not a number still reaches the ghost.
    for (int di = 0; di < kFitBlock; ++di)
        for (int dj = 0; dj < kFitBlock; ++dj)
            for (int dk = 0; dk < kFitBlock; ++dk) {
                if (!used[di][dj][dk]) continue;
                out.termCells.push_back(cells.Offset(i + di - 1, j + dj - 1, k + dk - 1));
                out.termWeights.push_back(weights[di][dj][dk] / w2);
                ++fit.termCount;
            }
    out.fits.push_back(fit);
}

GhostFits FitGhosts(const Model& model) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const bool cylindrical = UsesCylindricalMetric(model);
    GhostFits fits;
    for (int k = 2; k <= cells.nz - 4; ++k)
        for (int j = 2; j <= cells.ny - 4; ++j)
            for (int i = 2; i <= cells.nx - 4; ++i)
                if (IsGhost(model, cells(i, j, k))) AddGhostFit(model, cells, i, j, k, cylindrical, fits);
    return fits;
}

// One pass in place, in the fits' order; the largest squared change of a
// pressure, infinite when one is not finite.
double ExtrapolationPass(const GhostFits& fits, const GridView<FluidCell>& cells) {
    double largest = 0;
    for (const GhostFit& fit : fits.fits) {
        double pressure = fit.wallTerm, vorticity = 0;
        for (size_t t = fit.firstTerm; t < fit.firstTerm + fit.termCount; ++t) {
            const FluidCell& m = cells.data[fits.termCells[t]];
            pressure += fits.termWeights[t] * m.pressure;
            vorticity += fits.termWeights[t] * m.vorticity;
        }
        FluidCell& c = cells.data[fit.cell];
        const double change = (c.pressure - pressure) * (c.pressure - pressure);
        c.pressure = pressure;
        c.vorticity = vorticity;
        if (!std::isfinite(change)) return std::numeric_limits<double>::infinity();
        largest = std::max(largest, change);
    }
    return largest;
}

// ---- Poisson sweep ----

struct SweepSettings {
    int fluid, countedLayer;
    bool cylindrical;
    double radius, dx, dy, dz;
};

// The neighbour pressure of the sweep: the face value where the neighbour
// is whole fluid of another row.
double SweepNeighbour(const Model& model, const SweepSettings& s, const GridView<FluidCell>& cells, int i, int j,
                      int k, int axis, int offset) {
    const FluidCell& n = Along(cells, i, j, k, axis, offset);
    if (n.fluidFraction == 1.0 && n.materialRow != s.fluid)
        return FacePressure(model, cells(i, j, k), n, axis, offset);
    return n.pressure;
}

// p = (S - rhs) / (2 (1/hx^2 + 1/dy^2 + 1/dz^2)) with
// S = (P(x+) + P(x-)) / hx^2 + Y + (P(z+) + P(z-)) / dz^2,
// Y = (P(y+) + P(y-)) / dy^2, or ((2r - dy) P(y-) + (2r + dy) P(y+)) /
// (2 dy^2 r) with the radial term of the cylindrical metric.
// Returns the squared change that counts, infinite when p is not finite.
double SweepCell(const Model& model, const SweepSettings& s, const GridView<FluidCell>& cells, int i, int j,
                 int k) {
    FluidCell& c = cells(i, j, k);
    if (c.materialRow != s.fluid || c.cellKind == kCellPeriodic) return 0;
    auto p = [&](int axis, int offset) { return SweepNeighbour(model, s, cells, i, j, k, axis, offset); };
    const double hx = s.dx * c.radialMetric;
    const double hx2 = hx * hx, dy2 = s.dy * s.dy, dz2 = s.dz * s.dz;
    double y = (p(1, 1) + p(1, -1)) / dy2;
    if (s.cylindrical) {
        const double r = s.radius + c.centre[1];
        y = ((2 * r - s.dy) * p(1, -1) + (2 * r + s.dy) * p(1, 1)) / (2 * dy2 * r);
    }
    const double sum = (p(0, 1) + p(0, -1)) / hx2 + y + (p(2, 1) + p(2, -1)) / dz2;
    const double updated = (sum - c.poissonRhs) / (2 * (1 / hx2 + 1 / dy2 + 1 / dz2));
    if (!std::isfinite(updated)) {
        c.pressure = updated;
        return std::numeric_limits<double>::infinity();
    }
    const double change = (updated - c.pressure) * (updated - c.pressure);
    c.pressure = updated;
    return c.cutCell[s.countedLayer] ? 0 : change;
}

double SweepPlane(const Model& model, const SweepSettings& s, const GridView<FluidCell>& cells, int k) {
    double largest = 0;
    for (int j = 3; j <= cells.ny - 5; ++j)
        for (int i = 3; i <= cells.nx - 5; ++i) largest = std::max(largest, SweepCell(model, s, cells, i, j, k));
    return largest;
}

// ---- gradient ----

// The neighbour pressure of the gradient: the face value where both cells
// are whole fluid of different rows.
double GradientNeighbour(const Model& model, const GridView<FluidCell>& cells, int i, int j, int k, int axis,
                         int offset) {
    const FluidCell& c = cells(i, j, k);
    const FluidCell& n = Along(cells, i, j, k, axis, offset);
    if (n.fluidFraction == 1.0 && c.fluidFraction == 1.0 && n.materialRow != c.materialRow)
        return FacePressure(model, c, n, axis, offset);
    return n.pressure;
}

bool VelocityWithinLimit(const FluidCell& c) {
    for (double u : c.velocity)
        if (!(std::fabs(u) <= kFailure)) return false;
    return true;
}

bool CheckVelocitiesAndStoreGradient(Model& model) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const GridView<PressureGradient> gradient = model.pressureGradientGrid.view();
    const long failing = ParallelCount<long>(2, cells.nz - 4, [&](int k) {
        long count = 0;
        for (int i = 2; i <= cells.nx - 4; ++i)
            for (int j = 2; j <= cells.ny - 4; ++j) count += VelocityWithinLimit(cells(i, j, k)) ? 0 : 1;
        return count;
    });
    if (failing > 0) return false;
    const Vec3 spacing = model.cellSize;
    ParallelFor(2, cells.nz - 4, [&](int k) {
        for (int i = 2; i <= cells.nx - 4; ++i)
            for (int j = 2; j <= cells.ny - 4; ++j) {
                const FluidCell& c = cells(i, j, k);
                if (c.cellKind == kCellPeriodic) continue;
                PressureGradient& out = gradient(i, j, k);
                for (int a = 0; a < 3; ++a) {
                    const double h = spacing[size_t(a)] * (a == 0 ? c.radialMetric : 1.0);
                    out[size_t(a)] = (GradientNeighbour(model, cells, i, j, k, a, 1) -
                                      GradientNeighbour(model, cells, i, j, k, a, -1)) /
                                     (2 * h);
                }
            }
    });
    return true;
}

bool Ready(const Model& model) {
    return model.fluidGrid.allocated() && model.pressureGradientGrid.allocated() &&
           model.pressureGradientGrid.counts() == model.fluidGrid.counts();
}

}  // namespace

int DefaultSweepBlocks() { return omp_get_max_threads(); }

bool ExtrapolateGhostPressure(Model& model) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const GhostFits fits = FitGhosts(model);
    for (int pass = 0; pass < Passes(model); ++pass) {
        const double largest = ExtrapolationPass(fits, cells);
        if (!std::isfinite(largest)) return false;
        if (largest <= kTolerance) break;
    }
    return true;
}

double PressureSweepParallel(Model& model, int fluid, int blocks) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const int first = 3, last = cells.nz - 5, planes = last - first + 1;
    if (planes <= 0) return 0;
    const int primaryLayer = model.materials[size_t(std::clamp(model.primaryFluid, 0, kMaxMaterials - 1))].layer;
    const SweepSettings s{fluid,
                          std::clamp(primaryLayer, 0, kLayers - 1),
                          UsesCylindricalMetric(model),
                          model.cylinderRadius,
                          model.cellSize[0],
                          model.cellSize[1],
                          model.cellSize[2]};
    const int used = std::clamp(std::min(blocks, planes / 2), 1, planes);
    double largest = 0;
#pragma omp parallel num_threads(used) reduction(max : largest)
    {
        const int b = omp_get_thread_num(), n = omp_get_num_threads();
        // Contiguous blocks of planes / n or one more plane.
        const int begin = first + b * planes / n, end = first + (b + 1) * planes / n - 1;
        for (int k = begin; k < end; ++k) largest = std::max(largest, SweepPlane(model, s, cells, k));
#pragma omp barrier
        largest = std::max(largest, SweepPlane(model, s, cells, end));
    }
    return largest;
}

bool SolvePressurePoisson(Model& model, int fluid) {
    if (!model.fluidGrid.allocated() || fluid < 0 || fluid >= kMaxMaterials) return false;
    const int blocks = DefaultSweepBlocks();
    double largest = 0;
    for (int sweep = 0; sweep < Passes(model); ++sweep) {
        largest = PressureSweepParallel(model, fluid, blocks);
        ++model.stepWork.pressureSweeps;
        if (largest <= kTolerance || !std::isfinite(largest)) break;
    }
    return largest < kFailure;
}

bool StepPressure(Model& model) {
    if (!Ready(model)) return false;
    if (!ExtrapolateGhostPressure(model)) return false;
    if (!SolvePressurePoisson(model, model.primaryFluid)) return false;
    if (model.twoFluid && !SolvePressurePoisson(model, model.secondFluid)) return false;
    return CheckVelocitiesAndStoreGradient(model);
}

}  // namespace norvanta
