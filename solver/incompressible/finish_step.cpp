/*
 * Ends a time step in a fixed order: temperature-controlled regions exchange heat with the fluid
 * cells beside them, then one pass over the interior clamps temperature and density and corrects
 * velocities, then the clock advances. Heat goes first, so its fluxes use the velocities from
 * before the correction and the clamp also covers the temperatures it changed.
 */
#include "solver/incompressible/finish_step.h"

#include <algorithm>
#include <cmath>

#include "model/boundary_kinds.h"
#include "model/vec_ops.h"
#include "solver/geometry/cut_normals.h"
#include "solver/parallel_for.h"
#include "solver/stencils/cut_stencils.h"

namespace norvanta {
namespace {

struct RegionSums {
    double temperature = 0, flux = 0, weight = 0;
    long cells = 0;
};

// The distance from the neighbour's centre to the surface crossed between
// it and the cell, stored on the lower cell of the pair.
double CrossingDistance(const GridView<FluidCell>& cells, int i, int j, int k, int axis, int offset, int layer) {
    // The slot names run the other way for y and z than for x: offset 1 along y reads the cell's
    // own YMinus slot, offset -1 the YPlus slot of the cell at j - 1.
    static constexpr int kPlusSlot[3] = {kSlotXPlus, kSlotYMinus, kSlotZMinus};
    static constexpr int kMinusSlot[3] = {kSlotXMinus, kSlotYPlus, kSlotZPlus};
    if (offset > 0) return cells(i, j, k).cutDistance[layer][kPlusSlot[axis]];
    return Along(cells, i, j, k, axis, -1).cutDistance[layer][kMinusSlot[axis]];
}

void ExchangeCell(Model& model, const RegionRecord& region, RegionSums& sums, int i, int j, int k) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    FluidCell& c = cells(i, j, k);
    const Vec3 h = model.cellSize;
    model.cellVolume = h[0] * h[1] * h[2];
    sums.temperature += c.temperature;
    ++sums.cells;
    Vec3 q{};
    bool tookPart = false;
    double lastDifference = 0;
    for (int a = 0; a < 3; ++a)
        for (int offset : {1, -1}) {
            const FluidCell& n = Along(cells, i, j, k, a, offset);
            // Neighbours without fluid, or not next to a wall, exchange nothing.
            if (n.fluidFraction == 0 || !n.nearWall) continue;
            const MaterialRecord& material = model.materials[size_t(n.materialRow)];
            const double dT = n.temperature - c.temperature, rhoCp = material.density * material.cp;
            tookPart = true;
            lastDifference = dT;
            if (model.turbulenceModel == 0) {
                // The clamp keeps the material's layer a valid index into the cut distances.
                const int layer = std::clamp(material.layer, 0, kLayers - 1);
                const double d = CrossingDistance(cells, i, j, k, a, offset, layer);
                // Without a turbulence model the flux is advection along the neighbour's hit
                // normal plus conduction over the distance d to the surface.
                q[size_t(a)] = Dot(n.hitNormal, n.velocity) * dT * rhoCp - rhoCp * material.thermalDiffusivity * dT / d;
            } else if (n.materialRow != 0) {
                c.wallHeatTransfer = n.wallHeatTransfer;
                q[size_t(a)] = -dT * c.wallHeatTransfer;
            }
        }
    const double magnitude = VecLength(q) * c.radialMetric;
    // Weighting by the radial metric makes the region's flux a weighted mean: fluxes 10 and 20
    // with metrics 1 and 3 give (10 + 60) / 4 = 17.5.
    if (tookPart) {
        sums.flux += magnitude;
        sums.weight += c.radialMetric;
    }
    const double capacity = region.density * region.cp;
    // The flux is already summed here, so a stable region still reports it while keeping its
    // temperature; the negated test also turns away a NaN capacity.
    if (magnitude == 0 || region.stable || !(capacity > 0)) return;
    // The cube root is the edge of a cube of the cell's volume. Spacings 1, 2 and 4 give edge 2;
    // with magnitude 6, increment 0.5 and capacity 3 the change is 3 / 6 = 0.5. The magnitude has
    // no sign, so the last neighbour that took part sets the direction.
    const double change = magnitude * model.timeIncrement / (std::cbrt(model.cellVolume) * capacity);
    c.temperature += lastDifference > 0 ? change : -change;
}

void ExchangeHeat(Model& model) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    for (int r = 1; r < model.regionCount; ++r) {
        RegionRecord* region = Region(model, r);
        if (!region || !region->temperatureControl) continue;
        RegionSums sums;
        for (int i = 2; i <= cells.nx - 3; ++i)
            for (int j = 2; j <= cells.ny - 3; ++j)
                for (int k = 2; k <= cells.nz - 3; ++k)
                    if (cells(i, j, k).regionId == r) ExchangeCell(model, *region, sums, i, j, k);
        // A region with no cells, or with none that exchanged heat, keeps its earlier value
        // instead of dividing by zero.
        if (sums.cells > 0) region->meanTemperature = sums.temperature / double(sums.cells);
        if (sums.weight > 0) region->heatFlux = sums.flux / sums.weight;
    }
}

bool IsWallVelocitySource(const FluidCell& n) {
    // Row 0 alone is not enough: free outflow and periodic cells are kept out of the wall mean.
    return n.materialRow == 0 && n.cellKind != kCellFreeOutflow && n.cellKind != kCellPeriodic;
}

// The velocity relative to the mean of the obstacle neighbours keeps its
// magnitude and loses its wall-normal part; where the tangential part is
// too short to give a direction only the normal part goes.
void CorrectWallVelocity(Model& model, int i, int j, int k) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    FluidCell& c = cells(i, j, k);
    Vec3 wall{};
    int count = 0;
    for (int a = 0; a < 3; ++a)
        for (int offset : {-1, 1}) {
            const FluidCell& n = Along(cells, i, j, k, a, offset);
            if (!IsWallVelocitySource(n)) continue;
            wall = Add(wall, n.velocity);
            ++count;
        }
    if (count == 0) return;
    wall = Scale(wall, 1.0 / count);
    // The projection below removes the whole normal part only if this normal has unit length.
    const Vec3 normal = EstimateSurfaceNormal(model, i, j, k, 0) ? c.surfaceNormal[0] : c.hitNormal;
    const Vec3 relative = Minus(c.velocity, wall);
    const Vec3 tangential = Minus(relative, Scale(normal, Dot(relative, normal)));
    const double length = VecLength(tangential);
    if (length < 1e-10) {
        c.velocity = Add(wall, tangential);
    } else {
        // With normal (0, 1, 0), a relative velocity (3, 4, 0) has tangential part (3, 0, 0) and
        // becomes (5, 0, 0).
        c.velocity = Add(wall, Scale(tangential, VecLength(relative) / length));
    }
}

bool Corrected(const Model& model, const FluidCell& c) {
    // The range test on the layer must come before it is used as an index.
    const bool denserCut = model.twoFluid && model.denserLayer >= 0 && model.denserLayer < kLayers &&
                           c.cutCell[model.denserLayer];
    return model.solveVelocity && c.regionId != 0 && !denserCut;
}

void ClampAndCorrect(Model& model, FluidCell& c, const PressureGradient& gradient) {
    if (c.temperature < 0) c.temperature = 0;
    if (c.density < 0) c.density = 0;
    // The clamps above apply to every cell visited, this step only to those with a material row.
    // The gradient is subtracted from an acceleration, so it must be in the same units.
    if (Corrected(model, c) && c.materialRow != 0)
        c.velocity = Add(c.velocity, Scale(Minus(c.bodyAcceleration, gradient), model.timeIncrement));
}

bool WallCorrected(const FluidCell& c) {
    const int kind = c.cellKind;
    // The threshold of 5 is the usual upper edge of the viscous sublayer; inflow, outflow and
    // periodic cells keep their velocity.
    return c.yPlus > 5.0 && c.nearWall && kind != kCellInflow && kind != kCellOutflow &&
           kind != kCellFreeOutflow && kind != kCellPeriodic;
}

void FinalPass(Model& model) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const GridView<PressureGradient> gradient = model.pressureGradientGrid.view();
    if (model.turbulenceModel != 1) {
        // Each cell reads and writes only itself here, so the planes can run in parallel.
        ParallelFor(3, cells.nz - 4, [&](int k) {
            for (int j = 3; j <= cells.ny - 4; ++j)
                for (int i = 3; i <= cells.nx - 4; ++i) ClampAndCorrect(model, cells(i, j, k), gradient(i, j, k));
        });
        return;
    }
    // The wall correction reads neighbours this pass has already corrected.
    for (int j = 3; j <= cells.ny - 4; ++j)
        for (int i = 3; i <= cells.nx - 4; ++i)
            for (int k = 3; k <= cells.nz - 4; ++k) {
                FluidCell& c = cells(i, j, k);
                ClampAndCorrect(model, c, gradient(i, j, k));
                // The pressure update of the cell comes first, since the wall correction redirects
                // the velocity it leaves.
                if (Corrected(model, c) && WallCorrected(c)) CorrectWallVelocity(model, i, j, k);
            }
}

}  // namespace

void FinishIncompressibleStep(Model& model) {
    // The final pass reads both grids with the same indices, so their sizes must match; otherwise
    // only the time advances.
    const bool grids = model.fluidGrid.allocated() && model.pressureGradientGrid.allocated() &&
                       model.pressureGradientGrid.counts() == model.fluidGrid.counts();
    if (grids) {
        if (model.hasTemperature) ExchangeHeat(model);
        FinalPass(model);
    }
    model.time += model.timeIncrement;
}

}  // namespace norvanta
