#pragma once
// The one set of 3-vector operations of the core.
#include "model/vec.h"

namespace norvanta {

inline Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

inline Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

inline Vec3 Scale(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }

inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double VecLength(const Vec3& v);

// v / |v|; the caller guarantees |v| > 0.
Vec3 VecNormalize(const Vec3& v);

// v / d with d = |v|, or d = 1e-20 when |v|^2 < 1e-20: short vectors are
// scaled up rather than divided by (nearly) zero, and a zero vector stays zero.
Vec3 VecNormalizeSafe(const Vec3& v);

}  // namespace norvanta
