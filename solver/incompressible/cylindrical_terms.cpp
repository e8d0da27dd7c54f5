/*
 * Evaluates the curvature terms of one cell from velocities stored in the grid and writes nothing
 * back; both functions take the local radius as `radius` plus the centre's y, which must not come
 * to zero.
 */
#include "solver/incompressible/cylindrical_terms.h"

namespace norvanta {

Vec3 CylindricalViscousTerms(const GridView<FluidCell>& cells, int i, int j, int k, double radius, double dx,
                             double nu) {
    const FluidCell& c = cells(i, j, k);
    const FluidCell& minus = cells(i - 1, j, k);
    const FluidCell& plus = cells(i + 1, j, k);
    const double r = radius + c.centre[1], hx = dx * c.radialMetric;
    const double u = c.velocity[0], v = c.velocity[1];
    // The factor 2 of the Laplacian's cross terms cancels the 2 of the central difference over 2
    // hx.
    return {nu * ((plus.velocity[1] - minus.velocity[1]) / (r * hx) - u / (r * r)),
            nu * (-v / (r * r) - (plus.velocity[0] - minus.velocity[0]) / (r * hx)), 0};
}

Vec3 CylindricalInertialTerms(const FluidCell& cell, double radius) {
    const double r = radius + cell.centre[1], u = cell.velocity[0], v = cell.velocity[1];
    return {-u * v / r, u * u / r, 0};
}

}  // namespace norvanta
