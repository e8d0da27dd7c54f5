/*
 * Dot products, differences and right-handed cross products, computed from const references into
 * new values; crossing the x axis with the y axis gives z.
 */
#pragma once
// Small 3-vector arithmetic of the solver.
#include "model/vec.h"

namespace norvanta {

inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace norvanta
