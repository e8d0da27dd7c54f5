/*
 * Scans the flow grid or the finite-element mesh and leaves the minimum, maximum and range of a
 * quantity in the Model, where the legend and the surface colouring read them. Each function feeds
 * a Span, through ForCountedCells, OverNodes, OverElements or its own loop, and stores it at the
 * end. ComputeVorticityField also writes the cells it visits, while the others change only the
 * Model's extremes and ranges.
 */
#include "view/display/ranges.h"

#include <cmath>
#include <vector>

#include "model/vec_ops.h"
#include "solver/geometry/cut_slots.h"
#include "view/display/cell_prefetch.h"

namespace norvanta {
namespace {

// Extremes of the values added so far; none until the first.
class Span {
public:
    // The first value sets both ends, so the initial zeros of min_ and max_ do not count as data:
    // adding 5 and then 3 gives 3 to 5, not 0 to 5.
    void Add(double v) {
        if (!any_ || v < min_) min_ = v;
        if (!any_ || v > max_) max_ = v;
        any_ = true;
    }
    // Writes the extremes when there were values, then the range.
    void Store(double& min, double& max, double& range) const {
        if (any_) {
            min = min_;
            max = max_;
        }
        // Taken from the caller's min and max rather than from min_ and max_, so that with no
        // values added the range still agrees with the extremes left in place.
        range = max - min;
    }

private:
    bool any_ = false;
    double min_ = 0, max_ = 0;
};

// Calls visit(cell) for the counted cells: indices 2 .. N - 4, in a region;
// the fields are those that visit reads.
template <class Visit, class... Fields>
void ForCountedCells(const Model& model, const Visit& visit, Fields FluidCell::*... fields) {
    const GridView<FluidCell> cells = model.fluidGrid.view();
    for (int i = 2; i < cells.nx - 3; ++i)
        for (int j = 2; j < cells.ny - 3; ++j)
            for (int k = 2; k < cells.nz - 3; ++k) {
                // The prefetch stops at the same k limit as the loop, so it does not ask for cells
                // the pass will not visit. regionId is added to the caller's fields because the
                // filter below reads it for each cell.
                PrefetchAhead(cells, i, j, k, cells.nz - 3, &FluidCell::regionId, fields...);
                const FluidCell& c = cells(i, j, k);
                if (c.regionId != 0) visit(c);
            }
}

// A row without a material record counts as density 0, so such a cell adds a physical pressure of
// 0 instead of being left out.
double MaterialDensity(const Model& model, int row) {
    const MaterialRecord* m = MaterialRow(model, row);
    return m ? m->density : 0.0;
}

// Null when there is no mesh, which OverElements turns into an empty Span. The pointer refers to
// the mesh's own list and must not outlive it.
const std::vector<MeshElement>* ElementList(const Model& model) {
    if (!model.mesh) return nullptr;
    return model.analysisKind == AnalysisKind::FiniteElement ? &model.mesh->tetrahedra
                                                              : &model.mesh->facets;
}

template <class Value>
Span OverNodes(const Model& model, const Value& value) {
    Span span;
    if (model.mesh)
        for (const FemNode& n : model.mesh->nodes) span.Add(value(n));
    return span;
}

template <class Value>
Span OverElements(const Model& model, const Value& value) {
    Span span;
    if (const std::vector<MeshElement>* elements = ElementList(model))
        for (const MeshElement& e : *elements) span.Add(value(e));
    return span;
}

}  // namespace

void ComputePressureRange(Model& m) {
    if (!m.fluidGrid.allocated()) return;
    Span plain, physical;
    bool first = true;
    ForCountedCells(m, [&](const FluidCell& c) {
        // Cells wholly inside a body are left out of both pairs and do not use up the first flag.
        if (c.fluidFraction == 0) return;
        plain.Add(c.pressure);
        // The first cell seeds the physical pair even when it is cut.
        if (m.compressible) physical = plain;
        else if (first || c.fluidFraction == 1.0) physical.Add(MaterialDensity(m, c.materialRow) * c.pressure);
        first = false;
    }, &FluidCell::fluidFraction, &FluidCell::pressure, &FluidCell::materialRow);
    plain.Store(m.pressureMin, m.pressureMax, m.pressureRange);
    physical.Store(m.physicalPressureMin, m.physicalPressureMax, m.physicalPressureRange);
}

void ComputeVorticityField(Model& m) {
    if (!m.fluidGrid.allocated()) return;
    const MaterialRecord* primary = MaterialRow(m, m.primaryFluid);
    // The layer indexes the cut data, so a missing primary fluid or a layer outside 0 .. kLayers -
    // 1 falls back to layer 0.
    const int layer = primary && primary->layer >= 0 && primary->layer < kLayers ? primary->layer : 0;
    const GridView<FluidCell> cells = m.fluidGrid.view();
    Span span;
    for (int i = 2; i < cells.nx - 3; ++i)
        for (int j = 2; j < cells.ny - 3; ++j)
            for (int k = 2; k < cells.nz - 3; ++k) {
                FluidCell& c = cells(i, j, k);
                // Skipped cells keep whatever vorticity they held and do not enter the extremes.
                if (c.fluidFraction != 1.0 && !c.cutCell[0]) continue;
                // Both neighbours exist on each axis because the loops stay at least two cells
                // from the border. Only velocities are read from them and only the vorticity is
                // written, so the order of the cells does not matter.
                const FluidCell* minus[3] = {&cells(i - 1, j, k), &cells(i, j - 1, k), &cells(i, j, k - 1)};
                const FluidCell* plus[3] = {&cells(i + 1, j, k), &cells(i, j + 1, k), &cells(i, j, k + 1)};
                double h[3];
                for (int a = 0; a < 3; ++a) h[a] = CutSpans(*minus[a], c, a, layer).span();
                // Central difference of velocity component v along axis a.
                auto d = [&](int v, int a) { return (plus[a]->velocity[v] - minus[a]->velocity[v]) / h[a]; };
                // The curl of the velocity, of which only the length is kept. For a flow (-y, x,
                // 0), d(1, 0) is 1 and d(0, 1) is -1, so omega is (0, 0, 2) and the vorticity 2.
                const Vec3 omega = {d(2, 1) - d(1, 2), d(0, 2) - d(2, 0), d(1, 0) - d(0, 1)};
                c.vorticity = VecLength(omega);
                span.Add(c.vorticity);
            }
    span.Store(m.vorticityMin, m.vorticityMax, m.vorticityRange);
}

// An engineering model goes by its nodes and needs no flow grid; only the other branch returns
// early, leaving extremes and range untouched.
void ComputeTemperatureRange(Model& m) {
    Span span;
    if (m.analysisKind == AnalysisKind::FiniteElement) {
        span = OverNodes(m, [](const FemNode& n) { return n.temperature; });
    } else {
        if (!m.fluidGrid.allocated()) return;
        ForCountedCells(m, [&](const FluidCell& c) { span.Add(c.temperature); }, &FluidCell::temperature);
    }
    span.Store(m.temperatureMin, m.temperatureMax, m.temperatureRange);
}

void ComputeDensityRange(Model& m) {
    if (!m.fluidGrid.allocated()) return;
    Span span;
    ForCountedCells(m, [&](const FluidCell& c) { span.Add(c.density); }, &FluidCell::density);
    span.Store(m.densityMin, m.densityMax, m.densityRange);
}

// Without a mesh the Span stays empty, and Store then only recomputes the range from the extremes
// already in the Model.
void ComputeHeatFluxRange(Model& m) {
    OverElements(m, [](const MeshElement& e) { return VecLength(e.flux); })
        .Store(m.heatFluxMin, m.heatFluxMax, m.heatFluxRange);
}

void ComputeElectricFieldRange(Model& m) {
    OverElements(m, [](const MeshElement& e) { return VecLength(e.electricField); })
        .Store(m.electricFieldMin, m.electricFieldMax, m.electricFieldRange);
}

void ComputeVoltageRange(Model& m) {
    OverNodes(m, [](const FemNode& n) { return n.potential; }).Store(m.voltageMin, m.voltageMax, m.voltageRange);
}

// Nodes are compared by the length of their displacement, so its direction is lost and the minimum
// is not below 0.
void ComputeDisplacementRange(Model& m) {
    OverNodes(m, [](const FemNode& n) { return VecLength(n.displacement); })
        .Store(m.displacementMin, m.displacementMax, m.displacementRange);
}

void ComputeVonMisesRange(Model& m) {
    OverNodes(m, [](const FemNode& n) { return n.vonMises; }).Store(m.vonMisesMin, m.vonMisesMax, m.vonMisesRange);
}

}  // namespace norvanta
