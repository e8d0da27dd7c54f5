/*
 * Estimates surface normals for grid cells from two sources. For layer 0 a plane is fitted by
 * least squares to the surface points recorded in the cell and its neighbours; for layers 1 and 2
 * the normal follows the gradient of an interface density. EstimateSurfaceNormal picks the source
 * for a single cell, while UpdateCutCellNormals walks the cut cells and gives all three layers of
 * the cells around them the fitted normal. Surface points, cell centres and hit normals must be in
 * place before either runs.
 */
#include "solver/cut_normals.h"

#include <cmath>

#include "model/vec_ops.h"

namespace norvanta {
namespace {

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Fits the plane a . d = 1 through the flagged surface points of layer 0
// around the cell, d taken from the cell's centre.
bool FitPlaneNormal(Model& model, int i, int j, int k) {
    // Neighbours are read without a bounds check, so i, j and k must lie in 1 .. N - 2. When the
    // fit fails the stored normal stays as it was.
    const FlowGrid& grid = model.fluidGrid;
    const GridView<FluidCell> cells = grid.view();
    FluidCell& cell = cells(i, j, k);
    double sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    Vec3 b{};
    bool any = false;
    for (int ni = i - 1; ni <= i + 1; ++ni)
        for (int nj = j - 1; nj <= j + 1; ++nj)
            for (int nk = k - 1; nk <= k + 1; ++nk) {
                const size_t offset = cells.Offset(ni, nj, nk);
                const FluidCell& n = cells.data[offset];
                if (n.surfacePointCount[0] == 0) continue;
                any = true;
                const CellHits* hits = grid.Hits(offset, 0);
                // A cell can have a count but no hit record; if that holds for all of them the
                // sums stay zero and the determinant test rejects the fit.
                if (!hits) continue;
                for (int p = 0; p < n.surfacePointCount[0] && p < kSurfacePoints; ++p) {
                    if (!n.surfacePointFlags[p]) continue;
                    const Vec3& q = hits->surfacePoints[p];
                    const double dx = q[0] - cell.centre[0], dy = q[1] - cell.centre[1],
                                 dz = q[2] - cell.centre[2];
                    // Minimising the sum of (a . d - 1)^2 gives S a = b, where S sums the products
                    // of d and b sums d itself. S is symmetric, so six sums are enough.
                    sxx += dx * dx;
                    syy += dy * dy;
                    szz += dz * dz;
                    sxy += dx * dy;
                    sxz += dx * dz;
                    syz += dy * dz;
                    b[0] += dx;
                    b[1] += dy;
                    b[2] += dz;
                }
            }
    if (!any) return false;
    const double det = sxx * syy * szz - sxy * sxy * szz - sxz * sxz * syy + 2 * sxy * sxz * syz -
                       syz * syz * sxx;
    // Relative to the scale of S: points on a plane through the centre, or
    // on a line, leave only rounding in the determinant.
    const double trace = sxx + syy + szz;
    // Both sides scale with length to the sixth power, so the test does not depend on the cell
    // size. The <= also rejects the case of no flagged points, where both are 0.
    if (!std::isfinite(det) || std::fabs(det) <= 1e-12 * trace * trace * trace) return false;
    // a = S^-1 b by the adjugate.
    const double axx = syy * szz - syz * syz, ayy = sxx * szz - sxz * sxz, azz = sxx * syy - sxy * sxy;
    const double axy = sxz * syz - sxy * szz, axz = sxy * syz - sxz * syy, ayz = sxy * sxz - sxx * syz;
    Vec3 a = {(axx * b[0] + axy * b[1] + axz * b[2]) / det, (axy * b[0] + ayy * b[1] + ayz * b[2]) / det,
              (axz * b[0] + ayz * b[1] + azz * b[2]) / det};
    // The fitted a points from the centre towards the plane, so its sign depends on which side the
    // centre lies; the hit normal settles it.
    if (Dot(a, cell.hitNormal) < 0) a = {-a[0], -a[1], -a[2]};
    cell.surfaceNormal[0] = VecNormalizeSafe(a);
    return true;
}

// Central difference of the interface density between two whole-fluid
// neighbours, one-sided next to a partial cell, zero between two.
bool InterfaceGradientNormal(Model& model, int i, int j, int k, int layer,
                             GridView<const double> density) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    // Covers the upper neighbours only; the caller must keep i, j and k at 1 or more.
    if (density.empty() || density.nx < i + 2 || density.ny < j + 2 || density.nz < k + 2) return false;
    const double here = density(i, j, k);
    Vec3 g{};
    for (int axis = 0; axis < 3; ++axis) {
        const int di = axis == 0, dj = axis == 1, dk = axis == 2;
        const double h = model.cellSize[size_t(axis)];
        double lower = here, upper = here, distance = 0;
        if (cells(i - di, j - dj, k - dk).fluidFraction == 1.0) {
            lower = density(i - di, j - dj, k - dk);
            distance = h;
        }
        if (cells(i + di, j + dj, k + dk).fluidFraction == 1.0) {
            upper = density(i + di, j + dj, k + dk);
            distance += h;
        }
        // With h = 0.1 and densities 0.2, 0.5, 0.8 this is 0.6 / 0.2 = 3; if the lower neighbour
        // is partial it is 0.3 / 0.1 = 3.
        g[size_t(axis)] = distance != 0 ? (upper - lower) / distance : 0;
    }
    const Vec3 n = VecNormalizeSafe(g);
    // The minus sign makes the normal point towards falling density.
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

bool EstimateSurfaceNormal(Model& model, int i, int j, int k, int layer,
                           GridView<const double> interfaceDensity) {
    if (!model.fluidGrid.allocated()) return false;
    if (layer == 0) return FitPlaneNormal(model, i, j, k);
    if (layer == 1 || layer == 2) return InterfaceGradientNormal(model, i, j, k, layer, interfaceDensity);
    return false;
}

void UpdateCutCellNormals(Model& model) {
    if (!model.fluidGrid.allocated()) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    // Lower corners start at 1 and the fit reads one cell further, so indices stay within 0 .. N -
    // 3.
    for (int i = 2; i <= cells.nx - 4; ++i)
        for (int j = 2; j <= cells.ny - 4; ++j)
            for (int k = 2; k <= cells.nz - 4; ++k) {
                if (!cells(i, j, k).cutCell[0]) continue;
                // These are the lower corners of the eight cubes that share this cell. A corner
                // reached from several cut cells gets the same result each time, since the fit
                // reads no surface normal.
                for (int li = i - 1; li <= i; ++li)
                    for (int lj = j - 1; lj <= j; ++lj)
                        for (int lk = k - 1; lk <= k; ++lk) {
                            if (!MixedCube(cells, li, lj, lk)) continue;
                            FluidCell& lower = cells(li, lj, lk);
                            if (!FitPlaneNormal(model, li, lj, lk)) lower.surfaceNormal[0] = lower.hitNormal;
                            lower.surfaceNormal[1] = lower.surfaceNormal[0];
                            lower.surfaceNormal[2] = lower.surfaceNormal[0];
                        }
            }
}

}  // namespace norvanta
