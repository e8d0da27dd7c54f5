#pragma once
// Vector operations shared by the whole program.
#include "model/vec.h"

namespace norvanta {

double VecLength(const Vec3& v);

// v / |v|; the caller guarantees |v| > 0.
Vec3 VecNormalize(const Vec3& v);

// v / d with d = |v|, or d = 1e-20 when |v|^2 < 1e-20: short vectors are
// scaled up rather than divided by (nearly) zero, and a zero vector stays zero.
Vec3 VecNormalizeSafe(const Vec3& v);

}  // namespace norvanta
