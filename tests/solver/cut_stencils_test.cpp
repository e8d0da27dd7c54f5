// The cut-cell stencils against polynomials and Fourier modes on
// non-uniform spacings; a cut neighbour holds the field's value at the wall.
#include "solver/stencils/cut_stencils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norvanta {
namespace {

constexpr int kLayer = 1;

// A cell and its minus neighbour along the axis, with the distances below
// and above the cell and which of the two spans a surface cuts.
struct CutPair {
    FluidCell minus{}, cell{};
};

CutPair MakePair(int axis, double below, double above, bool belowCut, bool aboveCut) {
    CutPair p;
    const int belowSlot = CrossingSlot(axis, Crossing::Leaving);
    const int aboveSlot = CrossingSlot(axis, Crossing::Entering);
    p.minus.cutDistance[kLayer][belowSlot] = below;
    p.minus.faceCrossed[kLayer][belowSlot] = belowCut;
    p.cell.cutDistance[kLayer][aboveSlot] = above;
    p.cell.faceCrossed[kLayer][aboveSlot] = aboveCut;
    return p;
}

// phi at the cell (x = 0), at its neighbours (or the wall where cut) and two
// cells out at the full spacing h.
template <class Field>
AxisValues Sample(Field phi, double below, double above, double h) {
    return {phi(-below - h), phi(-below), phi(0.0), phi(above), phi(above + h)};
}

struct CutCase {
    int axis;
    double below, above;
    bool belowCut, aboveCut;
};

constexpr CutCase kOneSidedCuts[] = {
    {0, 0.1, 0.037, false, true}, {1, 0.1, 0.071, false, true}, {2, 0.25, 0.02, false, true},
    {0, 0.043, 0.1, true, false}, {1, 0.012, 0.1, true, false}, {2, 0.09, 0.25, true, false},
};

TEST(CutStencils, GradientExactAndSecondDifferenceZeroOnLinearFields) {
    for (const CutCase& c : kOneSidedCuts) {
        const CutPair p = MakePair(c.axis, c.below, c.above, c.belowCut, c.aboveCut);
        const AxisStencil s = FluidStencil(p.minus, p.cell, c.axis, kLayer);
        const AxisValues phi = Sample([](double x) { return 3.5 - 2.25 * x; }, c.below, c.above, 0.1);
        EXPECT_NEAR(Gradient(s, phi), -2.25, 1e-12) << c.axis << " " << c.below;
        EXPECT_NEAR(CutSecondDifference(s, phi), 0.0, 1e-9) << c.axis << " " << c.below;
    }
}

TEST(CutStencils, UncutSecondDifferenceIsTheStandardOne) {
    const CutPair p = MakePair(1, 0.2, 0.2, false, false);
    const AxisStencil s = FluidStencil(p.minus, p.cell, 1, kLayer);
    const AxisValues phi{0, 1.0, 4.0, 2.0, 0};
    EXPECT_DOUBLE_EQ(CutSecondDifference(s, phi), (2.0 - 8.0 + 1.0) / 0.04);
    EXPECT_DOUBLE_EQ(Gradient(s, phi), 1.0 / 0.4);
}

TEST(CutStencils, TwiceHalfSecondDerivativeIsExactOnQuadratics) {
    const double spacings[][2] = {{0.1, 0.1}, {0.1, 0.013}, {0.004, 0.1}, {0.3, 0.07}};
    for (const auto& h : spacings) {
        auto phi = [](double x) { return 1.5 * x * x - 4 * x + 0.7; };
        const double span = h[0] + h[1];
        EXPECT_NEAR(2 * HalfSecondDerivative(h[0], h[1], span, phi(-h[0]), phi(0), phi(h[1])), 3.0, 1e-9)
            << h[0] << " " << h[1];
    }
}

// The flag of the plus-side cut weighs the correction with the distance on
// the minus side: D is the three-point second derivative times 2 h+ / span.
TEST(CutStencils, PlusSideCutScalesTheSecondDerivativeByTwiceItsShareOfTheSpan) {
    for (const CutCase& c : kOneSidedCuts) {
        if (!c.aboveCut) continue;
        const CutPair p = MakePair(c.axis, c.below, c.above, false, true);
        const AxisStencil s = FluidStencil(p.minus, p.cell, c.axis, kLayer);
        auto phi = [](double x) { return 0.8 * x * x + 3 * x - 1; };
        const AxisValues v = Sample(phi, c.below, c.above, 0.1);
        const double span = c.below + c.above;
        const double threePoint = 2 * HalfSecondDerivative(c.below, c.above, span, v.minus, v.centre, v.plus);
        EXPECT_NEAR(threePoint, 1.6, 1e-9);
        EXPECT_NEAR(CutSecondDifference(s, v), 2 * c.above / span * threePoint, 1e-9) << c.axis;
    }
}

TEST(CutStencils, BodySideCellsTakeTheComplementSpanWithDeltaReversed) {
    CutPair p = MakePair(0, 0.03, 0.1, true, false);
    const int belowSlot = CrossingSlot(0, Crossing::Leaving);
    const int aboveSlot = CrossingSlot(0, Crossing::Entering);
    p.minus.complementDistance[belowSlot] = 0.07;
    p.cell.complementDistance[aboveSlot] = 0.1;
    const AxisStencil s = SolidStencil(p.minus, p.cell, 0, kLayer);
    EXPECT_DOUBLE_EQ(s.span, 0.17);
    EXPECT_DOUBLE_EQ(s.delta, 0.07 - 0.1);
    EXPECT_DOUBLE_EQ(s.hMinus, 0.03);
    EXPECT_DOUBLE_EQ(s.fPlus, 1.0);
}

// On a sampled Fourier mode exp(i k x) with the wide flag, C is
// U i (8 sin kh - sin 2kh) / (6h) + 4 af |U| sin^4(kh/2) / h times the mode;
// for sin(k x) the real part multiplies sin and the imaginary part cos.
TEST(CutStencils, ConvectionOfASineMatchesTheSymbol) {
    const double h = 0.05;
    const struct { double u, friction, k; } cases[] = {{2.0, 0.0, 3.0}, {-1.5, 0.3, 7.0}, {0.7, 1.0, 20.0}};
    for (const auto& c : cases) {
        const double damping = 4 * c.friction * std::fabs(c.u) * std::pow(std::sin(c.k * h / 2), 4) / h;
        const double phase = c.u * (8 * std::sin(c.k * h) - std::sin(2 * c.k * h)) / (6 * h);
        for (double x0 : {0.0, 0.31, 1.2}) {
            auto phi = [&](double x) { return std::sin(c.k * (x0 + x)); };
            const CutPair p = MakePair(0, h, h, false, false);
            const AxisStencil s = FluidStencil(p.minus, p.cell, 0, kLayer);
            const AxisValues v = Sample(phi, h, h, h);
            const double conv = AxisConvection(c.u, Gradient(s, v), CutSecondDifference(s, v), s.span, v, h,
                                               c.friction, true);
            EXPECT_NEAR(conv, damping * std::sin(c.k * x0) + phase * std::cos(c.k * x0), 1e-9)
                << c.u << " " << c.k << " " << x0;
        }
    }
}

TEST(CutStencils, WithoutTheWideFlagTheTwoCellReachDropsOut) {
    const CutPair p = MakePair(2, 0.1, 0.1, false, false);
    const AxisStencil s = FluidStencil(p.minus, p.cell, 2, kLayer);
    const AxisValues near{0, 1, 2, 4, 0};
    const AxisValues far{100, 1, 2, 4, -50};
    auto conv = [&](const AxisValues& v) {
        return AxisConvection(1.3, Gradient(s, v), CutSecondDifference(s, v), s.span, v, 0.1, 0.4, false);
    };
    EXPECT_EQ(conv(near), conv(far));
    EXPECT_DOUBLE_EQ(conv(near), 1.3 * 3 / 0.2 - 0.375 * 0.4 * 1.3 * 0.2 * (4 - 4 + 1) / 0.01);
}

}  // namespace
}  // namespace norvanta
