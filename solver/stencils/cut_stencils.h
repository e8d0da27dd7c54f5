#pragma once
// The finite-difference stencils of the cut-cell flow solvers along one
// axis: spans to the two neighbours from the cut distances, the gradient G,
// the cut-cell second difference D, the half second derivative H and the
// convection operator C with its five-point terms.
#include "model/flow_grid.h"
#include "solver/geometry/cut_slots.h"

namespace norvanta {

// A cell's neighbour `offset` cells away along the axis.
template <class Cell>
Cell& Along(const GridView<Cell>& cells, int i, int j, int k, int axis, int offset) {
    return cells(i + (axis == 0 ? offset : 0), j + (axis == 1 ? offset : 0), k + (axis == 2 ? offset : 0));
}

// Values of a field on the five cells from two below to two above a cell.
struct AxisValues {
    double minus2, minus, centre, plus, plus2;
};

// Distances to the minus (h-) and plus (h+) neighbour, their span and
// delta, and the face flags f- and f+ that weigh the cut correction of D.
struct AxisStencil {
    double hMinus, hPlus;
    double span, delta;
    double fMinus, fPlus;
};

// A fluid cell: span = h- + h+, delta = h+ - h-. f- is the crossing on the
// cell's own side and f+ that on the minus neighbour's, so in D each flag
// goes with the distance to the other side: the correction grows with the
// uncut spacing while the span shrinks.
inline AxisStencil FluidStencil(const FluidCell& minus, const FluidCell& cell, int axis, int layer) {
    const AxisSpans s = CutSpans(minus, cell, axis, layer);
    return {s.below, s.above, s.span(), s.above - s.below, double(s.aboveCrossed), double(s.belowCrossed)};
}

// A cell on the body side: span and delta from the complement distances,
// delta reversed (h- - h+); the coefficients f/h keep the cut distances.
inline AxisStencil SolidStencil(const FluidCell& minus, const FluidCell& cell, int axis, int layer) {
    AxisStencil s = FluidStencil(minus, cell, axis, layer);
    const AxisSpans c = ComplementSpans(minus, cell, axis);
    s.span = c.span();
    s.delta = c.below - c.above;
    return s;
}

// G(phi) = (phi(+1) - phi(-1)) / span
inline double Gradient(const AxisStencil& s, const AxisValues& phi) {
    return (phi.plus - phi.minus) / s.span;
}

// D(phi) = 4 / span^2 [phi(+1) - 2 phi + phi(-1)
//          + delta ((f-/h-)(phi(-1) - phi) - (f+/h+)(phi(+1) - phi))]
inline double CutSecondDifference(const AxisStencil& s, const AxisValues& phi) {
    const double central = phi.plus - 2 * phi.centre + phi.minus;
    const double cut =
        s.fMinus / s.hMinus * (phi.minus - phi.centre) - s.fPlus / s.hPlus * (phi.plus - phi.centre);
    return 4 / (s.span * s.span) * (central + s.delta * cut);
}

// H(phi) = (h+ phi(-1) + h- phi(+1) - span phi) / (h+ h- span), half the
// second derivative on the non-uniform three-point stencil.
inline double HalfSecondDerivative(double hMinus, double hPlus, double span, double minus, double centre,
                                   double plus) {
    return (hPlus * minus + hMinus * plus - span * centre) / (hPlus * hMinus * span);
}

// One axis of the convection operator, from G and D of the field:
// C_a = U G - (3/8) af |U| span D
//       + W [ U (2 phi(+1) - phi(+2) - 2 phi(-1) + phi(-2)) / (12 h)
//             + af |U| (phi(+2) - phi(+1) - phi(-1) + phi(-2)) / (4 h) ]
// In an uncut cell with the wide flag W set this is fourth-order central
// convection plus af |U| times the fourth difference over 4 h.
inline double AxisConvection(double u, double gradient, double secondDifference, double span,
                             const AxisValues& phi, double h, double friction, bool wide) {
    const double speed = u < 0 ? -u : u;
    double c = u * gradient - 0.375 * friction * speed * span * secondDifference;
    if (wide) {
        c += u * (2 * phi.plus - phi.plus2 - 2 * phi.minus + phi.minus2) / (12 * h) +
             friction * speed * (phi.plus2 - phi.plus - phi.minus + phi.minus2) / (4 * h);
    }
    return c;
}

}  // namespace norvanta
