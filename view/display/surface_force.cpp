/*
 * Turns the flow solution next to a body into loads on it. ComputeSurfaceStress gathers viscous
 * and pressure stress from the fluid cells around each cut cell and stores the weighted mean
 * there; ComputeBodyForce averages those stored tensors around the corners of each body triangle
 * and multiplies by its area vector. The stress pass therefore has to run first, or the force is
 * built from stale tensors. Both weight by squared distance against the same kernelRadius.
 * MeanPatchPressure stands apart and only reads the cells.
 */
#include "view/display/surface_force.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "model/boundary_kinds.h"
#include "model/vec_ops.h"
#include "view/display/cell_prefetch.h"

namespace norvanta {
namespace {

using Tensor = std::array<double, 9>;  // row-major

double Squared(const Vec3& a, const Vec3& b) {
    const Vec3 d = Minus(a, b);
    return Dot(d, d);
}

// The weight is 1 at distance zero and falls to 0 at the radius; r2 at a quarter of radius2 gives
// 0.75 squared, 0.5625. Beyond the radius the square would grow again, so callers test r2 <
// radius2 first.
double Kernel(double r2, double radius2) {
    const double q = 1 - r2 / radius2;
    return q * q;
}

// The gradient that the wall law gives a near-wall cell: the shear of its
// friction velocity along its velocity, across the wall. False when the
// cell has no velocity or its fluid no viscosity.
bool WallShearGradient(const Model& m, FluidCell& n) {
    const MaterialRecord* material = MaterialRow(m, n.materialRow);
    const double nu = material ? material->viscosity : 0.0;
    const double speed = std::sqrt(Dot(n.velocity, n.velocity));
    // Both values are divisors below, so the cell is turned down before its gradient is touched. A
    // missing material row arrives here as nu = 0.
    if (speed == 0 || nu == 0) return false;
    for (int a = 0; a < 3; ++a) {
        const double shear = n.velocity[a] / speed * n.frictionVelocity;
        // Row a is the velocity component and column b the direction across the wall, the layout
        // AddStress reads. A cell reached from several cut cells is rewritten with the same
        // values, since none of the inputs change here.
        for (int b = 0; b < 3; ++b) n.velocityGradient[3 * a + b] = shear * shear * n.surfaceNormal[0][b] / nu;
    }
    return true;
}

// Adds the weighted stress tensor of fluid cell n to sum.
void AddStress(const Model& m, const FluidCell& n, double w, Tensor& sum) {
    const MaterialRecord& material = m.materials[size_t(n.materialRow)];
    const double mu = material.density * material.viscosity;
    // Compressible cells hold the absolute pressure itself.
    const double p = m.compressible ? n.pressure : material.density * n.pressure;
    const double* g = n.velocityGradient;
    // The part common to the three diagonal entries. With mu = 1, p = 0 and g[0] = 1 alone, s is
    // -2/3 and the diagonal becomes 4/3, -2/3, -2/3: the viscous part sums to zero, which leaves
    // the mean normal stress to the pressure.
    const double s = -(2.0 / 3.0) * mu * (g[0] + g[4] + g[8]) - p;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const double t = a == b ? 2 * mu * g[4 * a] + s : mu * (g[3 * a + b] + g[3 * b + a]);
            sum[size_t(3 * a + b)] += t * w;
        }
}

}  // namespace

void ComputeSurfaceStress(Model& m) {
    if (!m.fluidGrid.allocated()) return;
    const GridView<FluidCell> cells = m.fluidGrid.view();
    const double radius2 = m.kernelRadius * m.kernelRadius;
    const bool kEpsilon = m.turbulenceModel == 1;
    // The neighbours i - 2 .. i + 1 (and so on) that the kernel can reach on
    // the lattice; their stored centres decide.
    std::vector<std::ptrdiff_t> reach;
    for (int di = -2; di <= 1; ++di)
        for (int dj = -2; dj <= 1; ++dj)
            for (int dk = -2; dk <= 1; ++dk) {
                const double x = di * m.cellSize[0], y = dj * m.cellSize[1], z = dk * m.cellSize[2];
                // The small margin keeps lattice offsets that rounding would put on the wrong side
                // of the radius; the strict test on the stored centres settles them.
                if (x * x + y * y + z * z < radius2 * (1 + 1e-6))
                    reach.push_back(std::ptrdiff_t(cells.Offset(di + 2, dj + 2, dk + 2)) -
                                    std::ptrdiff_t(cells.Offset(2, 2, 2)));
            }
    // With steps of -2 to +1 these bounds keep each neighbour index within 0 .. N - 2, which the
    // unchecked pointer offsets below depend on.
    for (int i = 2; i <= cells.nx - 3; ++i)
        for (int j = 2; j <= cells.ny - 3; ++j)
            for (int k = 2; k <= cells.nz - 3; ++k) {
                FluidCell& c = cells(i, j, k);
                double* stress = c.surfaceStress;
                PrefetchAhead(cells, i, j, k, cells.nz - 2, &FluidCell::cutCell, &FluidCell::surfaceStress);
                // Most cells hold no stress already: they are only read.
                if (!c.cutCell[0]) {
                    if (std::any_of(stress, stress + 16, [](double s) { return s != 0; })) std::fill(stress, stress + 16, 0.0);
                    continue;
                }
                Tensor sum{};
                double weights = 0;
                for (std::ptrdiff_t offset : reach) {
                    FluidCell& n = (&c)[offset];
                    if (n.materialRow <= 0 || n.materialRow >= kMaxMaterials) continue;
                    if (kEpsilon && !n.nearWall) continue;
                    const double r2 = Squared(c.centre, n.centre);
                    if (!(r2 < radius2)) continue;
                    // Tested before the weight is added, so that a cell without a usable gradient
                    // does not dilute the mean.
                    if (kEpsilon && !WallShearGradient(m, n)) continue;
                    const double w = Kernel(r2, radius2);
                    weights += w;
                    AddStress(m, n, w, sum);
                }
                // Cleared even when no neighbour counted, so the cell then holds zero instead of
                // the previous tensor. The fourth row and column stay zero as well.
                std::fill(stress, stress + 16, 0.0);
                if (weights == 0) continue;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) stress[4 * a + b] = sum[size_t(3 * a + b)] / weights;
            }
}

void ComputeBodyForce(Model& m) {
    if (!m.fluidGrid.allocated()) return;
    // Cleared before the region is looked up, so that without one the totals read zero and not the
    // previous result.
    m.force = {};
    m.moment = {};
    const int r = m.panel.currentRegion;
    RegionRecord* region = r >= 1 ? Region(m, r) : nullptr;
    if (!region) return;
    region->force = {};
    region->moment = {};
    const GridView<FluidCell> cells = m.fluidGrid.view();
    const std::array<int, 3> counts = {cells.nx, cells.ny, cells.nz};
    const double radius2 = m.kernelRadius * m.kernelRadius;
    const bool cylindrical = m.cylindrical && m.cylinderRadius > 0;
    const std::span<const IsoVertex> vertices = m.bodySurface.Vertices();
    const std::span<const uint32_t> indices = m.bodySurface.Indices();
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const IsoVertex* v[3] = {&vertices[indices[t]], &vertices[indices[t + 1]], &vertices[indices[t + 2]]};
        // The first corner's region decides for the whole triangle.
        if (v[0]->regionId != r) continue;
        const Vec3 &p1 = v[0]->position, &p2 = v[1]->position, &p3 = v[2]->position;
        // The triangles wind towards the body: the area vector out of it,
        // into the fluid, is the reverse of the winding's.
        const Vec3 wound = Cross(Minus(p2, p1), Minus(p3, p1));
        const Vec3 area = {-wound[0], -wound[1], -wound[2]};
        Tensor sum{};
        double weights = 0;
        for (const IsoVertex* vertex : v) {
            std::array<int, 3> at{};
            // The clamp to 1 .. N - 2 keeps the 3 x 3 x 3 block around the corner's cell inside
            // the grid.
            for (int a = 0; a < 3; ++a)
                at[a] = std::clamp(int((vertex->position[a] - m.gridMin[a]) / m.cellSize[a]), 1, counts[a] - 2);
            for (int i = at[0] - 1; i <= at[0] + 1; ++i)
                for (int j = at[1] - 1; j <= at[1] + 1; ++j)
                    for (int k = at[2] - 1; k <= at[2] + 1; ++k) {
                        const FluidCell& c = cells(i, j, k);
                        if (!c.cutCell[0] || c.regionId != r) continue;
                        const double d2 = Squared(vertex->position, c.centre);
                        if (!(d2 < radius2)) continue;
                        const double w = Kernel(d2, radius2);
                        weights += w;
                        for (int a = 0; a < 3; ++a)
                            for (int b = 0; b < 3; ++b) sum[size_t(3 * a + b)] += w * c.surfaceStress[4 * a + b];
                    }
        }
        // Without a cut cell in reach the triangle adds no force, and the division below is
        // avoided.
        if (weights == 0) continue;
        Vec3 f{};
        // The mean stress applied to the area vector. The cross product is twice the triangle's
        // area, hence the 0.5: perpendicular legs of 1 and 1 give a product of length 1 for an
        // area of 0.5.
        for (int a = 0; a < 3; ++a)
            f[a] = 0.5 * (sum[size_t(3 * a)] * area[0] + sum[size_t(3 * a + 1)] * area[1] +
                          sum[size_t(3 * a + 2)] * area[2]) / weights;
        for (int a = 0; a < 3; ++a) m.force[a] += f[a];
        if (m.hasRotation) {
            const Vec3 g = {(p1[0] + p2[0] + p3[0]) / 3, (p1[1] + p2[1] + p3[1]) / 3, (p1[2] + p2[2] + p3[2]) / 3};
            // A cylindrical grid places a cell at its radius, as the cells' motion does.
            const Vec3 at = cylindrical ? Vec3{0, m.cylinderRadius + g[1], 0} : g;
            const Vec3& c = region->rotationCentre;
            const Vec3 torque = Cross(Minus(at, c), f);
            for (int a = 0; a < 3; ++a) m.moment[a] += torque[a];
        }
    }
    region->force = m.force;
    if (m.hasRotation) region->moment = m.moment;
}

double MeanPatchPressure(const Model& m) {
    if (!m.fluidGrid.allocated()) return 0;
    const GridView<FluidCell> cells = m.fluidGrid.view();
    if (cells.nx - 1 < 3) return 0;
    double sum = 0;
    int inflowCells = 0;
    int lastRegion = 0;
    for (int i = 2; i < cells.nx - 1; ++i)
        for (int j = 2; j < cells.ny - 1; ++j)
            for (int k = 2; k < cells.nz - 1; ++k) {
                if (cells(i, j, k).cellKind != kCellInflow) continue;
                double corners = 0;
                int fluid = 0;
                for (int a = i - 1; a <= i; ++a)
                    for (int b = j - 1; b <= j; ++b)
                        for (int c = k - 1; c <= k; ++c) {
                            const FluidCell& n = cells(a, b, c);
                            if (n.materialRow == 0) continue;
                            corners += n.pressure;
                            ++fluid;
                            lastRegion = n.regionId;
                        }
                if (fluid == 0) continue;
                // An inflow cell counts once however many fluid corners it has: two corners at 2
                // and 4 contribute 3.
                sum += corners / fluid;
                ++inflowCells;
            }
    if (inflowCells == 0) return 0;
    const RegionRecord* region = Region(m, lastRegion);
    if (!region) return 0;
    const double mean = sum / inflowCells;
    // The ideal gas law at the region's density and temperature gives the reference that is taken
    // off the absolute pressure.
    if (m.compressible) return mean - region->density * m.gasConstant * region->temperature;
    return mean * region->density;
}

}  // namespace norvanta
