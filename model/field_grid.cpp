/*
 * Allocates, initialises and frees the field grid that runs parallel to the flow grid.
 * InitFieldGrid visits each cell, clearing it, seeding it from its region, or both, as the flags
 * ask. The model's fieldGridAllocated flag gates that work, so it has to change together with the
 * storage.
 */
#include "model/field_grid.h"

#include <algorithm>

#include "model/model.h"

namespace norvanta {
namespace {

void ResetFieldCell(FieldCell& c) {
    c.potential = 0;
    c.conductivity = 0;
    c.electronDensity = 0;
    c.ionDensity = 0;
    c.townsendCoefficient = 0;
    c.recombinationCoefficient = 0;
    c.electronDiffusion = 0;
    c.ionDiffusion = 0;
    c.electricField = {};
    c.magneticField = {};
    c.vectorPotential = {};
    c.currentDensity = {};
    c.electronVelocity = {};
    // Copied after the densities are zeroed, so the old values become zero too.
    c.electronDensityOld = c.electronDensity;
    c.ionDensityOld = c.ionDensity;
}

void SeedFieldCell(const Model& model, int regionId, FieldCell& c) {
    const RegionRecord* region = Region(model, regionId);
    if (region && region->mhdControl) {
        c.potential = region->voltage;
        c.currentDensity = region->currentDensity;
    }
    // Cells outside every region (id 0) take their concentrations from the Environment, region 1,
    // as its own cells do.
    const RegionRecord* source = regionId < 2 ? Region(model, 1) : region;
    if (source) {
        // The clamp keeps the loop off slot 99: a count of 120 becomes 99 and fills slots 0 to 98.
        int species = std::clamp(model.speciesCount, 0, kNoSpecies);
        for (int s = 0; s < species; ++s) {
            c.concentration[s] = source->speciesConcentration[s];
            c.concentrationOld[s] = source->speciesConcentration[s];
            c.concentrationOlder[s] = source->speciesConcentration[s];
        }
    }
    c.concentration[kNoSpecies] = 1.0;
    c.concentrationOld[kNoSpecies] = 1.0;
}

}  // namespace

bool AllocFieldGrid(Model& model) {
    // A grid of the right shape is kept with its contents, not zeroed again.
    if (model.fieldGridAllocated && model.fieldGrid.counts() == model.cellCount) return true;
    Status allocated = model.fieldGrid.Allocate(model.cellCount, "field grid");
    model.fieldGridAllocated = allocated.ok();
    return allocated.ok();
}

bool InitFieldGrid(Model& model, unsigned flags) {
    if (!model.fieldGridAllocated) return false;
    GridView<FieldCell> field = model.fieldGrid.view();
    // This view may hold a null pointer; it is read only when regionsKnown is true.
    GridView<FluidCell> flow = model.fluidGrid.view();
    // Region ids come from the flow grid only while it has the same shape.
    bool regionsKnown = model.fluidGrid.allocated() && model.fluidGrid.counts() == model.fieldGrid.counts();
    if (flags & (kFieldReset | kFieldSeed)) {
        for (int k = 0; k < field.nz; ++k)
            for (int j = 0; j < field.ny; ++j)
                for (int i = 0; i < field.nx; ++i) {
                    FieldCell& c = field(i, j, k);
                    // Reset has to precede seeding, or it would wipe the potential and current
                    // density just seeded. With flags 3, each cell gets both in this order.
                    if (flags & kFieldReset) ResetFieldCell(c);
                    if (flags & kFieldSeed) SeedFieldCell(model, regionsKnown ? flow(i, j, k).regionId : 0, c);
                }
    }
    if (flags & kFieldRelease) FreeFieldGrid(model);
    return true;
}

void FreeFieldGrid(Model& model) {
    model.fieldGrid.Release();
    model.fieldGridAllocated = false;
}

}  // namespace norvanta
