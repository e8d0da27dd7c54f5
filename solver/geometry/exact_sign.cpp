#include "solver/geometry/exact_sign.h"

#include <cmath>
#include <initializer_list>

namespace norvanta {
namespace {

constexpr double kEpsilon = 0x1p-53;  // half an ulp of 1
// Bound on the rounding error of a * d - b * c relative to |a d| + |b c|,
// with room to spare.
constexpr double kFilterBound = 4 * kEpsilon;

// Veltkamp's split: a == high + low, each half fits in 26 bits. It assumes
// every product rounded on its own, as the core libraries are compiled.
void Split(double a, double& high, double& low) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double big = c - a;
    high = c - big;
    low = a - high;
}

// a + b == sum + error exactly (Knuth).
void TwoSum(double a, double b, double& sum, double& error) {
    sum = a + b;
    const double bVirtual = sum - a;
    const double aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

// a - b == difference + error exactly.
void TwoDiff(double a, double b, double& difference, double& error) {
    difference = a - b;
    const double bVirtual = a - difference;
    const double aVirtual = difference + bVirtual;
    error = (a - aVirtual) + (bVirtual - b);
}

int Sign(double x) { return (x > 0) - (x < 0); }

}  // namespace

ExactProduct TwoProduct(double a, double b) {
    const double product = a * b;
    double aHigh, aLow, bHigh, bLow;
    Split(a, aHigh, aLow);
    Split(b, bHigh, bLow);
    const double error = aLow * bLow - (((product - aHigh * bHigh) - aLow * bHigh) - aHigh * bLow);
    return {product, error};
}

int DeterminantSign(double a, double b, double c, double d) {
    const double left = a * d;
    const double right = b * c;
    const double estimate = left - right;
    if (std::fabs(estimate) > kFilterBound * (std::fabs(left) + std::fabs(right))) return Sign(estimate);

    // (l1 + l0) - (r1 + r0) as a non-overlapping expansion x3 + x2 + x1 + x0
    // of decreasing magnitude (Shewchuk's Two_Two_Diff); its sign is that of
    // the largest non-zero component.
    const ExactProduct l = TwoProduct(a, d);
    const ExactProduct r = TwoProduct(b, c);
    double t, x0, j, s;
    TwoDiff(l.error, r.error, t, x0);
    TwoSum(l.value, t, j, s);
    double u, x1, x2, x3;
    TwoDiff(s, r.value, u, x1);
    TwoSum(j, u, x3, x2);
    for (double x : {x3, x2, x1, x0})
        if (x != 0) return Sign(x);
    return 0;
}

}  // namespace norvanta
