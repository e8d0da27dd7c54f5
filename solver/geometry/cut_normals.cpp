#include "solver/geometry/cut_normals.h"

#include <algorithm>
#include <cmath>

#include "model/vec_ops.h"
#include "solver/parallel_for.h"

namespace norvanta {
namespace {

// Eigenvalues (ascending) and unit eigenvectors (columns) of a symmetric
// 3 x 3 matrix, by cyclic Jacobi rotations.
void SymmetricEigen(double a[3][3], double values[3], double vectors[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) vectors[r][c] = r == c;
    for (int sweep = 0; sweep < 32; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        const double diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (!(off > 1e-32 * diagonal)) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double kp = a[k][p], kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double pk = a[p][k], qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double kp = vectors[k][p], kq = vectors[k][q];
                    vectors[k][p] = c * kp - s * kq;
                    vectors[k][q] = s * kp + c * kq;
                }
            }
    }
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int x, int y) { return a[x][x] < a[y][y]; });
    double sorted[3][3];
    for (int n = 0; n < 3; ++n) {
        values[n] = a[order[n]][order[n]];
        for (int r = 0; r < 3; ++r) sorted[r][n] = vectors[r][order[n]];
    }
    std::copy(&sorted[0][0], &sorted[0][0] + 9, &vectors[0][0]);
}

// The plane through the flagged surface points of layer 0 around the cell,
// fitted by total least squares: its normal is the direction in which the
// points spread least about their centroid. (A fit of a . d = 1 from the
// cell centre has no solution for a plane through the centre and turns
// arbitrarily for one that passes near it.)
bool FitPlaneNormal(Model& model, int i, int j, int k) {
    const FlowGrid& grid = model.fluidGrid;
    const GridView<FluidCell> cells = grid.view();
    FluidCell& cell = cells(i, j, k);
    double s[3][3] = {};
    Vec3 sum{}, orientation = cell.hitNormal, blockHitNormals{};
    int count = 0;
    bool any = false;
    for (int ni = i - 1; ni <= i + 1; ++ni)
        for (int nj = j - 1; nj <= j + 1; ++nj)
            for (int nk = k - 1; nk <= k + 1; ++nk) {
                const size_t offset = cells.Offset(ni, nj, nk);
                const FluidCell& n = cells.data[offset];
                for (int a = 0; a < 3; ++a) blockHitNormals[size_t(a)] += n.hitNormal[size_t(a)];
                if (n.surfacePointCount[0] == 0) continue;
                any = true;
                const CellHits* hits = grid.Hits(offset, 0);
                if (!hits) continue;
                for (int p = 0; p < n.surfacePointCount[0] && p < kSurfacePoints; ++p) {
                    if (!n.surfacePointFlags[p]) continue;
                    const Vec3 d = {hits->surfacePoints[p][0] - cell.centre[0],
                                    hits->surfacePoints[p][1] - cell.centre[1],
                                    hits->surfacePoints[p][2] - cell.centre[2]};
                    for (int r = 0; r < 3; ++r) {
                        sum[size_t(r)] += d[size_t(r)];
                        for (int c = 0; c < 3; ++c) s[r][c] += d[size_t(r)] * d[size_t(c)];
                    }
                    ++count;
                }
            }
    if (!any || count < 3) return false;
    double covariance[3][3], values[3], vectors[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) covariance[r][c] = s[r][c] - sum[size_t(r)] * sum[size_t(c)] / count;
    SymmetricEigen(covariance, values, vectors);
    // Points on a line, or all in one place, leave the plane undefined.
    const double trace = values[0] + values[1] + values[2];
    if (!std::isfinite(trace) || !(values[1] > 1e-12 * trace)) return false;
    Vec3 normal = {vectors[0][0], vectors[1][0], vectors[2][0]};
    // Into the fluid, as the triangles face: the cell's last hit normal, or
    // those of its block when it has none.
    if (orientation == Vec3{}) orientation = blockHitNormals;
    if (Dot(normal, orientation) < 0) normal = {-normal[0], -normal[1], -normal[2]};
    cell.surfaceNormal[0] = VecNormalizeSafe(normal);
    return true;
}

// Central difference of the interface density between two whole-fluid
// neighbours, one-sided next to a partial cell, zero between two.
bool InterfaceGradientNormal(Model& model, int i, int j, int k, int layer) {
    const IsoSurface& interface = model.interfaceSurface;
    const std::array<int32_t, 3> nodes = interface.NodeCounts();
    if (!interface.Created() || nodes[0] < i + 2 || nodes[1] < j + 2 || nodes[2] < k + 2) return false;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const double here = interface.FieldAt(i, j, k);
    Vec3 g{};
    for (int axis = 0; axis < 3; ++axis) {
        const int di = axis == 0, dj = axis == 1, dk = axis == 2;
        const double h = model.cellSize[size_t(axis)];
        double lower = here, upper = here, distance = 0;
        if (cells(i - di, j - dj, k - dk).fluidFraction == 1.0) {
            lower = interface.FieldAt(i - di, j - dj, k - dk);
            distance = h;
        }
        if (cells(i + di, j + dj, k + dk).fluidFraction == 1.0) {
            upper = interface.FieldAt(i + di, j + dj, k + dk);
            distance += h;
        }
        g[size_t(axis)] = distance != 0 ? (upper - lower) / distance : 0;
    }
    const Vec3 n = VecNormalizeSafe(g);
    cells(i, j, k).surfaceNormal[layer] = {-n[0], -n[1], -n[2]};
    return true;
}

bool MixedCube(const GridView<FluidCell>& cells, int i, int j, int k) {
    const int row = cells(i, j, k).materialRow;
    for (int di = 0; di <= 1; ++di)
        for (int dj = 0; dj <= 1; ++dj)
            for (int dk = 0; dk <= 1; ++dk)
                if (cells(i + di, j + dj, k + dk).materialRow != row) return true;
    return false;
}

}  // namespace

bool EstimateSurfaceNormal(Model& model, int i, int j, int k, int layer) {
    if (!model.fluidGrid.allocated()) return false;
    if (layer == 0) return FitPlaneNormal(model, i, j, k);
    if (layer == 1 || layer == 2) return InterfaceGradientNormal(model, i, j, k, layer);
    return false;
}

void UpdateCutCellNormals(Model& model) {
    if (!model.fluidGrid.allocated()) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const int last[3] = {cells.nx - 4, cells.ny - 4, cells.nz - 4};
    auto cutCorner = [&](int i, int j, int k) {
        return i >= 2 && i <= last[0] && j >= 2 && j <= last[1] && k >= 2 && k <= last[2] &&
               cells(i, j, k).cutCell[0];
    };
    // Each lower corner once: a fit reads only what no fit writes, so a
    // corner shared by several qualifying cubes would get the same normal
    // each time. The corners are independent, so they are fitted in
    // parallel.
    ParallelFor(1, last[0], [&](int i) {
        for (int j = 1; j <= last[1]; ++j)
            for (int k = 1; k <= last[2]; ++k) {
                bool cut = false;
                for (int c = 0; c < 8 && !cut; ++c)
                    cut = cutCorner(i + (c & 1), j + (c >> 1 & 1), k + (c >> 2));
                if (!cut || !MixedCube(cells, i, j, k)) continue;
                FluidCell& lower = cells(i, j, k);
                if (!FitPlaneNormal(model, i, j, k)) lower.surfaceNormal[0] = lower.hitNormal;
                lower.surfaceNormal[1] = lower.surfaceNormal[0];
                lower.surfaceNormal[2] = lower.surfaceNormal[0];
            }
    });
}

}  // namespace norvanta
