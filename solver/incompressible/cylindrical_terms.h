#pragma once
// The momentum terms of the cylindrical option that the componentwise
// operators lack, with x the arc R theta, y radial (r = R + y) and z the
// axis.
#include "model/model.h"

namespace norvanta {

// What the vector Laplacian adds to the componentwise one, times nu:
// x: nu ((v(+1) - v(-1)) / (r hx) - u / r^2),
// y: nu (-v / r^2 - (u(+1) - u(-1)) / (r hx)), z: 0,
// with the neighbours along x and hx = dx times the radial metric.
Vec3 CylindricalViscousTerms(const GridView<FluidCell>& cells, int i, int j, int k, double radius, double dx,
                             double nu);

// The centrifugal and Coriolis terms (-u v / r, u^2 / r, 0).
Vec3 CylindricalInertialTerms(const FluidCell& cell, double radius);

}  // namespace norvanta
