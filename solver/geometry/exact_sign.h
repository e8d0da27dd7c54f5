#pragma once
// Exact signs of the 2 x 2 determinants that decide on which side of a
// triangle edge a ray passes. A plain double evaluation settles nearly every
// case; the rest are decided exactly with error-free products and sums.

namespace norvanta {

// a * b == value + error exactly, for finite a, b whose product neither
// overflows nor underflows.
struct ExactProduct {
    double value;
    double error;
};
ExactProduct TwoProduct(double a, double b);

// Sign (-1, 0 or +1) of a * d - b * c, exact under the same conditions.
int DeterminantSign(double a, double b, double c, double d);

}  // namespace norvanta
