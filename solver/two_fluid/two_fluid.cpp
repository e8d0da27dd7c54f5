/*
 * Sorts the grid's cells into a primary and, with two fluids, a second fluid, and gives them their
 * densities. SetupTwoFluids picks the two material rows from the regions and derives the reference
 * density by which AssignCellMaterials decides each cell's fluid, so it has to run first. The
 * other functions carry region properties to the cells, flag those of the second fluid and build
 * its marker nodes. The parallel loops split the grid by i plane, and each body writes only the
 * cells of its own plane.
 */
#include "solver/two_fluid/two_fluid.h"

#include <algorithm>

#include "model/boundary_kinds.h"
#include "solver/parallel_for.h"

namespace norvanta {
namespace {

double MaterialDensity(const Model& model, int row) {
    const MaterialRecord* m = MaterialRow(model, row);
    return m ? m->density : 0.0;
}

int MaterialTag(const Model& model, int row) {
    const MaterialRecord* m = MaterialRow(model, row);
    return m ? m->tag : 0;
}

void SetLayer(Model& model, int row, int layer) {
    if (MaterialRow(model, row)) model.materials[size_t(row)].layer = layer;
}

bool OfSecondFluid(const Model& model, int region) {
    const RegionRecord* r = Region(model, region);
    return r && r->materialRow == model.secondFluid;
}

}  // namespace

// Region 1 supplies the primary fluid; the second is the row of the first non-solid region from 2
// on whose row differs. When none qualifies, secondFluid keeps the value it had.
void SetupTwoFluids(Model& model, int regionCount) {
    if (const RegionRecord* environment = Region(model, 1)) model.primaryFluid = environment->materialRow;
    if (model.twoFluid) {
        for (int r = 2; r < regionCount; ++r) {
            const RegionRecord* region = Region(model, r);
            if (region && region->materialRow != model.primaryFluid && !region->isSolid) {
                model.secondFluid = region->materialRow;
                break;
            }
        }
    }
    const double primary = MaterialDensity(model, model.primaryFluid);
    const double second = MaterialDensity(model, model.secondFluid);
    // Midway between the densities, so that two different fluids fall on opposite sides: 1000 and
    // 1 give 500.5.
    model.referenceDensity = model.twoFluid ? (second + primary) / 2 : 0.0;
    // The later call wins where rows coincide: a fluid in row 0 replaces layer 0, and if both
    // fluids share one row it ends with layer 1.
    SetLayer(model, 0, 0);
    SetLayer(model, model.secondFluid, 2);
    SetLayer(model, model.primaryFluid, 1);
    if (second > primary) {
        model.denserMaterial = model.secondFluid;
        model.lighterMaterial = model.primaryFluid;
    } else {
        model.denserMaterial = model.primaryFluid;
        model.lighterMaterial = model.secondFluid;
    }
    model.denserLayer = primary > second ? 1 : 2;
    model.lighterLayer = primary > second ? 2 : 1;
}

void MarkFluid2Cells(Model& model) {
    if (model.stepCount != 0) return;
    // Cleared before the twoFluid test, so a single-fluid run starts with no region flagged and a
    // count of 0.
    for (int r = 0; r < model.regionCount; ++r)
        if (RegionRecord* region = Region(model, r)) region->secondFluidRegion = 0;
    model.interfaceNodeCount = 0;
    if (!model.twoFluid) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    model.interfaceNodeCount = ParallelCount<int32_t>(0, cells.nx - 2, [&](int i) {
        int32_t count = 0;
        for (int j = 0; j < cells.ny - 1; ++j)
            for (int k = 0; k < cells.nz - 1; ++k) {
                FluidCell& c = cells(i, j, k);
                const bool second = c.materialRow == model.secondFluid || OfSecondFluid(model, c.regionId);
                c.secondFluidCell = second;
                count += second;
            }
        return count;
    });
    for (int r = 0; r < model.regionCount; ++r)
        if (RegionRecord* region = Region(model, r))
            if (region->materialRow == model.secondFluid) region->secondFluidRegion = 1;
}

void BuildInterfaceList(Model& model) {
    // A retried first step builds the list again from the cells.
    ReleaseInterfaceNodes(model);
    if (!model.twoFluid || !model.fluidGrid.allocated()) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    // The two outermost cells at each end of an axis get no node: with N = 10 the indices run from
    // 2 to 7. The loop is serial because every node goes into one shared container.
    for (int j = 2; j <= cells.ny - 3; ++j)
        for (int k = 2; k <= cells.nz - 3; ++k)
            for (int i = 2; i <= cells.nx - 3; ++i) {
                const FluidCell& c = cells(i, j, k);
                // A cell of a region that does not exist gets no marker.
                if (!OfSecondFluid(model, c.regionId)) continue;
                InterfaceNode node;
                node.position = c.centre;
                node.weight = 1.0;
                node.regionId = c.regionId;
                node.fluidMaterial = model.secondFluid;
                model.interfaceNodes.push_back(node);
            }
    model.interfaceNodeCount = int32_t(model.interfaceNodes.size());
    // Taken after the last push_back, since insertion can change where the container begins.
    model.interfaceCursor = model.interfaceNodes.begin();
}

void AssignCellDensities(Model& model) {
    if (!model.fluidGrid.allocated()) return;
    if (model.plasma && !model.panel.fieldGridReady) {
        // A grid made here has never been seeded: its concentrations come
        // from the regions, as at the first step. One that exists keeps its
        // seeding and is only reset.
        const bool existed = model.fieldGridAllocated && model.fieldGrid.counts() == model.cellCount;
        // The earlier grid is checked before this call because the allocation itself could make
        // the counts match. If it fails, fieldGridReady stays false and the next call tries again.
        if (AllocFieldGrid(model)) {
            InitFieldGrid(model, existed ? kFieldReset : kFieldReset | kFieldSeed);
            model.panel.fieldGridReady = true;
        }
    }
    // Unless the field grid matches the fluid grid in size, the region's density is used and no
    // field cell is read.
    const bool fromSpecies =
        model.plasma && model.fieldGridAllocated && model.fieldGrid.counts() == model.fluidGrid.counts();
    const int species = std::clamp(model.speciesCount, 0, kNoSpecies);
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const GridView<FieldCell> field = model.fieldGrid.view();
    ParallelFor(0, cells.nx - 2, [&](int i) {
        for (int j = 0; j < cells.ny - 1; ++j)
            for (int k = 0; k < cells.nz - 1; ++k) {
                FluidCell& c = cells(i, j, k);
                const RegionRecord* region = Region(model, c.regionId);
                if (!region) continue;
                if (fromSpecies) {
                    const FieldCell& f = field(i, j, k);
                    double mass = 0;
                    for (int s = 0; s < species; ++s)
                        mass += region->speciesMolarMass[s] * f.concentration[s];
                    // Molar masses 0.002 and 0.03 with concentrations 0.5 and 0.1 sum to 0.004, a
                    // density of 4.
                    c.density = 1000 * mass;
                } else {
                    c.density = region->density;
                }
                c.solid = region->isSolid;
            }
    });
}

void AssignCellMaterials(Model& model) {
    model.secondFluidCellCount = 0;
    if (!model.fluidGrid.allocated()) return;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    const double reference = model.referenceDensity;
    const bool secondHeavier = MaterialDensity(model, model.secondFluid) > reference;
    const bool secondLighter = MaterialDensity(model, model.secondFluid) < reference;
    const int primaryTag = MaterialTag(model, model.primaryFluid);
    const int secondTag = MaterialTag(model, model.secondFluid);
    model.secondFluidCellCount = ParallelCount<int32_t>(0, cells.nx - 2, [&](int i) {
        int32_t count = 0;
        for (int j = 0; j < cells.ny - 1; ++j)
            for (int k = 0; k < cells.nz - 1; ++k) {
                FluidCell& c = cells(i, j, k);
                // Reset first, so that a cell skipped by the tests below is left with row 0 and no
                // fluid.
                c.materialRow = 0;
                c.fluidFraction = 0;
                const RegionRecord* region = c.regionId == 0 ? nullptr : Region(model, c.regionId);
                if (!region) continue;
                const int m = region->materialRow;
                if (!((m == model.secondFluid || !region->geometryApplied) && MaterialTag(model, m) != 0))
                    continue;
                c.fluidFraction = 1.0;
                if (!model.twoFluid) {
                    c.materialRow = primaryTag;
                    continue;
                }
                // The second fluid when the region's fluid lies on its side
                // of the reference density.
                const bool second = MaterialDensity(model, m) > reference ? secondHeavier : secondLighter;
                // With densities 1000 (primary) and 1 (second), only secondLighter is true: a
                // region of density 1 goes to the second fluid, one of 800 to the primary. If both
                // densities are equal, neither flag is set and each fluid cell becomes primary.
                c.materialRow = second ? secondTag : primaryTag;
                // Cells that already have a patch kind carry the second fluid but are left out of
                // the count.
                if (second && c.cellKind == kCellInterior) ++count;
            }
        return count;
    });
    // The target follows the count only at time 0 or with fresh geometry; on other calls it holds
    // while the count is renewed.
    if (model.time == 0 || model.freshGeometry) model.targetSecondFluidCellCount = model.secondFluidCellCount;
}

}  // namespace norvanta
