#pragma once
// What the explicit and the implicit diffusion solver share: the cells'
// three-point spacings in the fluid's layer, the radial term of the
// cylindrical option, the thermal diffusivity and the insulated neighbours.
#include <optional>

#include "model/model.h"
#include "solver/stencils/cut_stencils.h"
#include "solver/stencils/insulation.h"

namespace norvanta {

struct DiffusionSetup {
    int fluid, layer;
    double dt;
    bool cylindrical;  // x the arc R theta, y radial with r = R + y
    double radius;
};

// None when the fluid row or its layer is out of range or there is no grid.
std::optional<DiffusionSetup> MakeDiffusionSetup(const Model& model, int fluid);

// visit(cell, i, j, k) for the cells of the fluid's material row with i, j,
// k in 2 .. N - 3, k outermost and i innermost: the order in which both
// solvers update in place.
template <class Visit>
void ForEachFluidRowCell(const GridView<FluidCell>& cells, int fluid, Visit visit) {
    for (int k = 2; k <= cells.nz - 3; ++k)
        for (int j = 2; j <= cells.ny - 3; ++j)
            for (int i = 2; i <= cells.nx - 3; ++i) {
                FluidCell& c = cells(i, j, k);
                if (c.materialRow == fluid) visit(c, i, j, k);
            }
}

// Per axis: h- towards index - 1, h+ towards index + 1 and their span.
struct DiffusionSpans {
    double hMinus[3], hPlus[3], span[3];
};

// From the cut distances of the layer.
DiffusionSpans CutDiffusionSpans(const GridView<FluidCell>& cells, int i, int j, int k, int layer);

// The same from the complement distances. Their own spans keep a uniform
// field uniform: with the cut spans beside them the operator made or took
// heat in a body cell at the temperature of its neighbours.
DiffusionSpans ComplementDiffusionSpans(const GridView<FluidCell>& cells, int i, int j, int k);

// 1/r of the radial term (1/r) d/dr, or 0 without the cylindrical metric.
double RadialWeight(const DiffusionSetup& setup, const FluidCell& cell);

// Twice H plus the radial term along y:
// sum_a 2 (h+ phi(-1) + h- phi(+1) - span phi) / (h+ h- span)
//   + (1/r) (phi(+1) - phi(-1)) / span_y,
// with value(offset, axis) the field on the neighbour.
template <class Value>
double DiffusionOperator(const DiffusionSpans& s, double radial, double centre, Value value) {
    double sum = 0;
    for (int a = 0; a < 3; ++a)
        sum +=
            2 * HalfSecondDerivative(s.hMinus[a], s.hPlus[a], s.span[a], value(-1, a), centre, value(1, a));
    return sum + radial * (value(1, 1) - value(-1, 1)) / s.span[1];
}

// The two solvers' different wall heat-transfer length scales.
enum class WallLength { CellAndMetric, Cell };

// The thermal diffusivity of the cell; with the k-epsilon model away from
// walls it also stores FluidCell.wallHeatTransfer = alpha rho cp / L, L the
// cube root of the cell volume (times the radial metric for CellAndMetric).
double ThermalDiffusivity(const Model& model, FluidCell& cell, WallLength length);

// A neighbour's temperature as the cell sees it: its own where its region
// insulates it from the neighbour.
inline double SeenTemperature(const Model& model, const FluidCell& cell, const FluidCell& neighbour) {
    return InsulatedFrom(model, cell, neighbour) ? cell.temperature : neighbour.temperature;
}

}  // namespace norvanta
