/*
 * Builds the explicit terms that the time update later integrates, cell by cell for one material
 * row. The entry point copies switches and spacings from the model into a settings record and
 * hands it to the cell routine, which picks a stencil per axis, stores velocity gradients, forms
 * the Poisson source from them and then sums convection over the axes. That order matters, because
 * the source and the momentum terms read the gradients stored just before.
 */
#include "solver/incompressible/laminar_rhs.h"

#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "solver/parallel_for.h"
#include "solver/stencils/cut_stencils.h"
#include "solver/stencils/insulation.h"

namespace norvanta {
namespace {

// Values copied from the model once per call and only read by the worker threads; inverseDt
// multiplies the divergence in the Poisson source, and friction is handed on to AxisConvection.
struct LaminarSettings {
    int fluid, layer;
    bool cylindrical;
    double radius;
    double inverseDt;
    double friction;
    bool velocity, temperature;
    Vec3 spacing;
};

// Reaches two cells to either side, so the loop limits 3 and N - 4 keep the reads within 1 and N -
// 2.
AxisValues VelocityValues(const GridView<FluidCell>& cells, int i, int j, int k, int axis, int component) {
    auto at = [&](int offset) { return Along(cells, i, j, k, axis, offset).velocity[size_t(component)]; };
    return {at(-2), at(-1), at(0), at(1), at(2)};
}

AxisValues TemperatureValues(const GridView<FluidCell>& cells, int i, int j, int k, int axis) {
    auto at = [&](int offset) { return Along(cells, i, j, k, axis, offset).temperature; };
    return {at(-2), at(-1), at(0), at(1), at(2)};
}

// The temperature seen by G and D: a neighbour of another material (or,
// from an insulated region, of another region material) is replaced by the
// linear extrapolation through the cell from the opposite neighbour. When
// both are replaced the axis sees a uniform temperature.
AxisValues MirroredTemperature(const Model& model, const GridView<FluidCell>& cells, int i, int j, int k,
                               int axis, int fluid) {
    const FluidCell& c = cells(i, j, k);
    auto outside = [&](const FluidCell& n) { return n.materialRow != fluid || InsulatedFrom(model, c, n); };
    AxisValues t = TemperatureValues(cells, i, j, k, axis);
    const bool minus = outside(Along(cells, i, j, k, axis, -1));
    const bool plus = outside(Along(cells, i, j, k, axis, 1));
    // With centre 300 and plus 310, an outside minus becomes 2 * 300 - 310 = 290, so that
    // neighbour's own temperature is dropped. The values two cells away stay as read.
    if (minus && plus) {
        t.minus = t.plus = t.centre;
    } else if (minus) {
        t.minus = 2 * t.centre - t.plus;
    } else if (plus) {
        t.plus = 2 * t.centre - t.minus;
    }
    return t;
}

// Cartesian: div u / dt. Cylindrical (x the arc, y radial with r = R + y):
// (div u + v/r) / dt - tr((grad u)^2), where the trace in these coordinates
// is ux^2 + vy^2 + wz^2 + 2 (wy vz + uz wx + uy vx) + (2 v / r) ux
// - (2 u / r) uy + (v/r)^2.
double PoissonSource(const LaminarSettings& s, const FluidCell& c) {
    // Gradients are stored at component * 3 + axis, so g[1] is du/dy and g[3] is dv/dx;
    // LaminarCell fills them in the same layout.
    const double* g = c.velocityGradient;
    const double ux = g[0], uy = g[1], uz = g[2], vx = g[3], vy = g[4], vz = g[5], wx = g[6], wy = g[7],
                 wz = g[8];
    if (!s.cylindrical) return (ux + vy + wz) * s.inverseDt;
    // Several terms below divide by r, so a cell centre must not lie on the axis, where r is 0.
    const double r = s.radius + c.centre[1];
    const double u = c.velocity[0], v = c.velocity[1];
    return (ux + vy + wz + v / r) * s.inverseDt - ux * ux - vy * vy - wz * wz -
           2 * (wy * vz + uz * wx + uy * vx) - 2 * v / r * ux + 2 * u / r * uy - (v / r) * (v / r);
}

void LaminarCell(const Model& model, const LaminarSettings& s, const GridView<FluidCell>& cells, int i, int j,
                 int k) {
    FluidCell& c = cells(i, j, k);
    if (c.materialRow != s.fluid || c.cellKind != kCellInterior) return;
    // Only a fraction of exactly 1 counts as whole fluid. Other cells take the solid stencil and
    // keep their stored gradients and momentum right-hand side.
    const bool fluidCell = c.fluidFraction == 1.0;
    AxisStencil stencil[3];
    double h[3];
    for (int a = 0; a < 3; ++a) {
        const FluidCell& minus = Along(cells, i, j, k, a, -1);
        stencil[a] = fluidCell ? FluidStencil(minus, c, a, s.layer) : SolidStencil(minus, c, a, s.layer);
        // Only x runs along an arc, so only its spacing is scaled by the cell's radial metric.
        h[a] = s.spacing[size_t(a)] * (a == 0 ? c.radialMetric : 1.0);
    }
    double second[3][3] = {};
    if (fluidCell) {
        for (int comp = 0; comp < 3; ++comp)
            for (int a = 0; a < 3; ++a) {
                const AxisValues phi = VelocityValues(cells, i, j, k, a, comp);
                c.velocityGradient[comp * 3 + a] = Gradient(stencil[a], phi);
                second[comp][a] = CutSecondDifference(stencil[a], phi);
            }
    }
    // Must stay after the gradient loop, whose results it reads; cells of region 0 keep their old
    // source.
    if (s.velocity && c.regionId != 0) c.poissonRhs = PoissonSource(s, c);
    if (s.temperature) {
        double convection = 0;
        for (int a = 0; a < 3; ++a) {
            // The mirrored values feed the gradient and the second difference, while
            // AxisConvection also receives the unmirrored temperatures.
            const AxisValues mirrored = MirroredTemperature(model, cells, i, j, k, a, s.fluid);
            convection +=
                AxisConvection(c.velocity[size_t(a)], Gradient(stencil[a], mirrored),
                               CutSecondDifference(stencil[a], mirrored), stencil[a].span,
                               TemperatureValues(cells, i, j, k, a), h[a], s.friction, c.wideStencil[a] != 0);
        }
        // Convection is moved to the right-hand side of the transport equation, hence the minus
        // sign.
        c.energyRhs = -convection;
    }
    if (fluidCell && s.velocity) {
        for (int comp = 0; comp < 3; ++comp) {
            double convection = 0;
            for (int a = 0; a < 3; ++a)
                convection += AxisConvection(
                    c.velocity[size_t(a)], c.velocityGradient[comp * 3 + a], second[comp][a], stencil[a].span,
                    VelocityValues(cells, i, j, k, a, comp), h[a], s.friction, c.wideStencil[a] != 0);
            c.momentumRhs[size_t(comp)] = -convection;
        }
    }
}

}  // namespace

// An unallocated grid or a layer outside 0 .. kLayers - 1 returns before anything is written.
void StepLaminarFlowParallel(int fluid, int layer, Model& model) {
    if (!model.fluidGrid.allocated() || layer < 0 || layer >= kLayers) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const LaminarSettings s{fluid,
                            layer,
                            UsesCylindricalMetric(model),
                            model.cylinderRadius,
                            model.inverseTimeIncrement,
                            model.artificialFriction,
                            model.solveVelocity,
                            model.hasTemperature && model.solveTemperature,
                            model.cellSize};
    ParallelFor(3, cells.nz - 4, [&](int k) {
        for (int i = 3; i <= cells.nx - 4; ++i)
            for (int j = 3; j <= cells.ny - 4; ++j) LaminarCell(model, s, cells, i, j, k);
    });
}

}  // namespace norvanta
