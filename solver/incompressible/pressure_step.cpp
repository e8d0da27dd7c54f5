#include "solver/incompressible/pressure_step.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

// The squared change of the ghost cell, 0 when it keeps its values.
double FitGhost(const Model& model, const GridView<FluidCell>& cells, int i, int j, int k, bool cylindrical) {
    FluidCell& c = cells(i, j, k);
    const Vec3 g = WallAcceleration(model, c, cylindrical);
    double numP = 0, numQ = 0, w2 = 0;
    for (int ni = i - 1; ni <= i + 1; ++ni)
        for (int nj = j - 1; nj <= j + 1; ++nj)
            for (int nk = k - 1; nk <= k + 1; ++nk) {
                if (!IsWallNeighbour(cells, ni, nj, nk)) continue;
                const Vec3& normal = cells(ni, nj, nk).surfaceNormal[0];
                if (VecLength(normal) < 1e-18) continue;
                Sym3 a;
                Vec3 s{}, sp{}, sq{};
                for (int corner = 0; corner < 8; ++corner) {
                    const int mi = ni + (corner & 1), mj = nj + (corner >> 1 & 1), mk = nk + (corner >> 2 & 1);
                    if (!EntersFit(cells, mi, mj, mk)) continue;
                    const FluidCell& m = cells(mi, mj, mk);
                    const Vec3 d = Minus(m.centre, c.centre);
                    a.xx += d[0] * d[0], a.xy += d[0] * d[1], a.xz += d[0] * d[2];
                    a.yy += d[1] * d[1], a.yz += d[1] * d[2], a.zz += d[2] * d[2];
                    s = Add(s, d);
                    sp = Add(sp, Scale(d, m.pressure));
                    sq = Add(sq, Scale(d, m.vorticity));
                }
                const double det = Determinant(a);
                if (det == 0) continue;
                const double w = Dot(normal, Solve(a, det, s));
                if (w == 0) continue;
                numP += w * (Dot(normal, Solve(a, det, sp)) + Dot(g, normal));
                numQ += w * Dot(normal, Solve(a, det, sq));
                w2 += w * w;
            }
    if (w2 < 1e-18) return 0;
    const double updated = numP / w2;
    const double change = (c.pressure - updated) * (c.pressure - updated);
    c.pressure = updated;
    c.vorticity = numQ / w2;
    return change;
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
    const bool cylindrical = UsesCylindricalMetric(model);
    for (int pass = 0; pass < Passes(model); ++pass) {
        double largest = 0;
        for (int k = 2; k <= cells.nz - 4; ++k)
            for (int j = 2; j <= cells.ny - 4; ++j)
                for (int i = 2; i <= cells.nx - 4; ++i) {
                    if (!IsGhost(model, cells(i, j, k))) continue;
                    const double change = FitGhost(model, cells, i, j, k, cylindrical);
                    if (!std::isfinite(change)) return false;
                    largest = std::max(largest, change);
                }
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
