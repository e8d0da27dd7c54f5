/*
 * Maps grid points and offsets to their drawn places; the on() test in each method also keeps
 * Angle from dividing by a zero radius.
 */
#include "view/display/cylindrical.h"

#include <cmath>

namespace norvanta {

Vec3 CylindricalDisplay::Place(const Vec3& p) const {
    if (!on()) return p;
    const double theta = Angle(p), rho = radius_ + p[1];
    return {rho * std::sin(theta), rho * std::cos(theta) - radius_, p[2]};
}

// A rotation, so lengths are kept: at theta = 90 degrees the outward offset (0, 1, 0) becomes (1,
// 0, 0).
Vec3 CylindricalDisplay::Turn(const Vec3& d, const Vec3& at) const {
    if (!on()) return d;
    const double theta = Angle(at), c = std::cos(theta), s = std::sin(theta);
    return {d[0] * c + d[1] * s, -d[0] * s + d[1] * c, d[2]};
}

Vec3 CylindricalDisplay::PlaceOffset(const Vec3& at, const Vec3& offset) const {
    if (!on()) return {at[0] + offset[0], at[1] + offset[1], at[2] + offset[2]};
    const Vec3 p = Place(at), d = Turn(offset, at);
    return {p[0] + d[0], p[1] + d[1], p[2] + d[2]};
}

}  // namespace norvanta
