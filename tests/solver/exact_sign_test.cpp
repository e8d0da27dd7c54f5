#include "solver/geometry/exact_sign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace norvanta {
namespace {

// Quadruple precision holds a product of two doubles exactly, and the
// difference of two such products to its correct sign.
using Quad = __float128;

int QuadSign(Quad x) { return (x > 0) - (x < 0); }

// Doubles of every exponent between 2^-60 and 2^60, either sign.
double RandomDouble(std::mt19937_64& random) {
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    const double x = std::ldexp(mantissa(random), exponent(random));
    return random() & 1 ? -x : x;
}

TEST(TwoProduct, ErrorTermMakesTheProductExact) {
    std::mt19937_64 random(7);
    for (int n = 0; n < 20000; ++n) {
        const double a = RandomDouble(random), b = RandomDouble(random);
        const ExactProduct p = TwoProduct(a, b);
        ASSERT_EQ(p.value, a * b);
        ASSERT_TRUE(Quad(p.value) + Quad(p.error) == Quad(a) * Quad(b)) << a << " * " << b;
    }
}

TEST(TwoProduct, KnownResidual) {
    const double a = 1 + 0x1p-27;  // a^2 = 1 + 2^-26 + 2^-54, past the 53 bits
    const ExactProduct p = TwoProduct(a, a);
    EXPECT_EQ(p.value, 1 + 0x1p-26);
    EXPECT_EQ(p.error, 0x1p-54);
}

TEST(DeterminantSign, AgreesWithExactSignOnRandomAndNearSingularInput) {
    std::mt19937_64 random(11);
    for (int n = 0; n < 20000; ++n) {
        const double a = RandomDouble(random), b = RandomDouble(random), c = RandomDouble(random);
        // d chosen so that a d - b c is zero up to rounding: the plain double
        // evaluation gets these wrong or calls them zero.
        double d = b * c / a;
        d = std::nextafter(d, (n % 3 == 0) ? d : (n % 3 == 1 ? INFINITY : -INFINITY));
        const int expected = QuadSign(Quad(a) * Quad(d) - Quad(b) * Quad(c));
        ASSERT_EQ(DeterminantSign(a, b, c, d), expected) << a << " " << b << " " << c << " " << d;
        ASSERT_EQ(DeterminantSign(a, b, c, c), QuadSign(Quad(a) * Quad(c) - Quad(b) * Quad(c)));
    }
}

TEST(DeterminantSign, SwappedRowsGiveTheOppositeSign) {
    std::mt19937_64 random(13);
    for (int n = 0; n < 5000; ++n) {
        const double a = RandomDouble(random), b = RandomDouble(random), c = RandomDouble(random);
        const double d = std::nextafter(b * c / a, INFINITY);
        ASSERT_EQ(DeterminantSign(a, b, c, d), -DeterminantSign(c, d, a, b));
    }
}

TEST(DeterminantSign, ExactZeros) {
    EXPECT_EQ(DeterminantSign(0, 0, 0, 0), 0);
    EXPECT_EQ(DeterminantSign(3, 6, 1, 2), 0);
    EXPECT_EQ(DeterminantSign(0.1, 0.3, 0.1, 0.3), 0);
    EXPECT_EQ(DeterminantSign(1e-30, 0, 0, 1e-30), 1);
}

}  // namespace
}  // namespace norvanta
