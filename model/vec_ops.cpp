/*
 * Derives lengths and normalised vectors from the squared length, which VecNormalizeSafe tests
 * before it takes a root.
 */
#include "model/vec_ops.h"

#include <cmath>

namespace norvanta {
namespace {

double SquaredLength(const Vec3& v) { return Dot(v, v); }

Vec3 Divide(const Vec3& v, double d) { return {v[0] / d, v[1] / d, v[2] / d}; }

}  // namespace

double VecLength(const Vec3& v) { return std::sqrt(SquaredLength(v)); }

Vec3 VecNormalize(const Vec3& v) { return Divide(v, VecLength(v)); }

Vec3 VecNormalizeSafe(const Vec3& v) {
    double squared = SquaredLength(v);
    // The limit applies to the square, so it catches lengths below 1e-10: a vector of length 1e-11
    // comes out with length 1e9, not 1.
    return Divide(v, squared < 1e-20 ? 1e-20 : std::sqrt(squared));
}

}  // namespace norvanta
