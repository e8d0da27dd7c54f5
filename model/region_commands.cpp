/*
 * Carries out the edits on a model's regions and keeps the values that depend on them in step.
 * Slot 1 is the Environment and slots from 2 on are objects, which is why many tests compare an
 * index with 1 or 2. Regions are referred to by plain index from mesh elements, fluid cells and
 * ownIndex, so deleting an object renumbers all of these. Adding a control sets the region's flag
 * and then the model-wide flags; deleting one clears the region's flag and rebuilds the model-wide
 * flags from the remaining regions.
 */
#include "model/region_commands.h"

#include <algorithm>
#include <new>
#include <numbers>

namespace norvanta {
namespace {

// In SI units, about 1.2566e-6 H/m.
constexpr double kMagneticConstant = 4e-7 * std::numbers::pi;
constexpr double kVacuumPermittivity = 8.854187816999858e-12;

// Controls whose item and model flag exist only on objects, not on the
// Environment.
bool ObjectsOnly(ControlKind kind) {
    return kind == ControlKind::Mhd || kind == ControlKind::Force || kind == ControlKind::Displacement ||
           kind == ControlKind::Electronics;
}

// Looks at the same three places that LowerRegionIndices renumbers. The two must stay matched: a
// reference to r missed here would, after the deletion, name the region that moved down into slot
// r.
bool RefersTo(const MeshElement& e, int r) {
    const auto is = [r](int32_t index) { return index == r; };
    return e.ownerRegion == r || std::any_of(e.faceRegions.begin(), e.faceRegions.end(), is) ||
           std::any_of(e.vertexRegions.begin(), e.vertexRegions.end(), is);
}

// With r = 3, index 5 becomes 4, while 3, 2 and negative values stay as they are.
void LowerAbove(int32_t& index, int r) {
    if (index > r) --index;
}

void LowerRegionIndices(std::vector<MeshElement>& elements, int r) {
    for (MeshElement& e : elements) {
        LowerAbove(e.ownerRegion, r);
        for (int32_t& index : e.faceRegions) LowerAbove(index, r);
        for (int32_t& index : e.vertexRegions) LowerAbove(index, r);
    }
}

}  // namespace

uint8_t& ControlFlag(RegionRecord& region, ControlKind kind) {
    switch (kind) {
    case ControlKind::Rotation: return region.rotationControl;
    case ControlKind::Velocity: return region.velocityControl;
    case ControlKind::Temperature: return region.temperatureControl;
    case ControlKind::Pressure: return region.pressureControl;
    case ControlKind::Density: return region.densityControl;
    case ControlKind::Mhd: return region.mhdControl;
    case ControlKind::Force: return region.forceControl;
    case ControlKind::Displacement: return region.displacementControl;
    case ControlKind::Electronics: return region.electronicsControl;
    }
    // Reached only by a value outside the enumeration. Because the switch has no default label,
    // compilers can warn when a new kind lacks a case.
    return region.rotationControl;
}

uint8_t ControlFlag(const RegionRecord& region, ControlKind kind) {
    // Casting const away is allowed here because the flag is only read and returned as a copy.
    return ControlFlag(const_cast<RegionRecord&>(region), kind);
}

const char* ControlName(ControlKind kind) {
    // Indexed by the enum value, so the order must follow ControlKind. A missing last entry would
    // compile and leave a null pointer.
    static const char* const names[kControlKinds] = {"Rotation", "Velocity", "Temperature", "Pressure", "Density",
                                                     "MHD",      "Force",    "Displacement", "Electronics"};
    return names[int(kind)];
}

// Works in two passes: the first allocates into a local array, the second moves the records into
// the model. If an allocation fails, the local array frees what was made and the model is
// untouched. Slots that already hold a record are skipped in both passes.
Status CreateRegionRecords(Model& model) {
    const int count = std::min(model.regionCount, kMaxRegions);
    std::array<std::unique_ptr<RegionRecord>, kMaxRegions> made{};
    for (int r = 0; r < count; ++r) {
        if (model.regions[size_t(r)]) continue;
        made[size_t(r)].reset(new (std::nothrow) RegionRecord(DefaultRegionRecord(model, r)));
        if (!made[size_t(r)]) return Status::Fail("Out of memory for the region records.");
    }
    for (int r = 0; r < count; ++r)
        if (made[size_t(r)]) model.regions[size_t(r)] = std::move(made[size_t(r)]);
    return Status::Ok();
}

// The new object takes the slot at the old regionCount, while counter only supplies the name and
// creation number: with regionCount 2 and counter 5, "Item5" goes into slot 2 and the count
// becomes 3.
Status AddObject(Model& model, int counter, int solidListRow) {
    if (model.regionCount >= kMaxRegions) return Status::Fail("At most 100 objects.");
    std::unique_ptr<RegionRecord> made(new (std::nothrow) RegionRecord{});
    if (!made) return Status::Fail("Out of memory for the region record.");
    RegionRecord& region = *made;
    region.temperature = 300;
    SetRecordName(region.name, "Item" + std::to_string(counter));
    region.creationNumber = uint32_t(counter);
    const bool fem = model.analysisKind == AnalysisKind::FiniteElement;
    region.materialRow = fem ? FirstSolidRow(model) : model.primaryFluid;
    region.isSolid = fem;
    // solidListRow counts from the first solid row, so if solids start at row 40, list row 2 is
    // material row 42. When solid is selected but no region is current or the list row is out of
    // range, neither helper runs and the material values stay zero.
    if (!model.panel.solidSelected) {
        TakeFluidMaterial(region, MaterialRow(model, region.materialRow));
    } else if (model.panel.currentRegion >= 1 && solidListRow >= 0 && solidListRow < model.solidMaterialCount) {
        TakeSolidMaterial(region, model.materials[size_t(FirstSolidRow(model) + solidListRow)]);
    }
    model.regions[size_t(model.regionCount)] = std::move(made);
    ++model.regionCount;
    return Status::Ok();
}

// A null row leaves density, cp, diffusivity and conductivity as they were; the two vacuum
// constants are set either way.
void TakeFluidMaterial(RegionRecord& region, const MaterialRecord* fluid) {
    if (fluid) {
        region.density = fluid->density;
        region.cp = fluid->cp;
        region.thermalDiffusivity = fluid->thermalDiffusivity;
        region.conductivity = fluid->conductivity;
    }
    region.permeability = kMagneticConstant;
    region.permittivity = kVacuumPermittivity;
}

// Takes the row by mutable reference because it marks it. Viscosity is copied too, unlike for a
// fluid, while conductivity, permeability and permittivity keep their earlier values.
void TakeSolidMaterial(RegionRecord& region, MaterialRecord& solid) {
    solid.used = 1;
    region.density = solid.density;
    region.viscosity = solid.viscosity;
    region.cp = solid.cp;
    region.thermalDiffusivity = solid.thermalDiffusivity;
    region.materialRow = 0;
    region.isSolid = 1;
}

// Every refusal comes before the first change, so a failed call leaves the model as it was.
Status DeleteObject(Model& model, int r) {
    if (r < 2 || !Region(model, r)) return Status::Fail("Only an object can be deleted.");
    if (model.mesh) {
        const auto refers = [r](const MeshElement& e) { return RefersTo(e, r); };
        if (std::any_of(model.mesh->facets.begin(), model.mesh->facets.end(), refers) ||
            std::any_of(model.mesh->tetrahedra.begin(), model.mesh->tetrahedra.end(), refers))
            return Status::Fail("The object still has surfaces.");
    }
    // With count 5 and r 2, records 3 and 4 move to slots 2 and 3, and slot 4 is emptied. When r
    // is the last slot nothing moves, and the reset is what frees the deleted record.
    const int count = std::min(model.regionCount, kMaxRegions);
    std::move(model.regions.begin() + r + 1, model.regions.begin() + count, model.regions.begin() + r);
    model.regions[size_t(count - 1)].reset();
    --model.regionCount;
    for (int q = 0; q < model.regionCount; ++q)
        if (RegionRecord* region = Region(model, q); region && region->ownIndex > uint32_t(r)) --region->ownIndex;
    if (model.mesh) {
        LowerRegionIndices(model.mesh->facets, r);
        LowerRegionIndices(model.mesh->tetrahedra, r);
    }
    if (model.fluidGrid.allocated()) {
        const GridView<FluidCell> cells = model.fluidGrid.view();
        for (size_t c = 0; c < cells.size(); ++c) LowerAbove(cells.data[c].regionId, r);
    }
    // A negative index also fails AddObject's test for a current region.
    model.panel.currentRegion = -100;
    return Status::Ok();
}

// All checks run before any flag is written, so a refused control changes nothing. An index below
// 1 and a control the region already has are both refused.
ControlAdd AddControl(Model& model, int r, ControlKind kind) {
    RegionRecord* region = r >= 1 ? Region(model, r) : nullptr;
    if (!region || ControlFlag(*region, kind)) return ControlAdd::Refused;
    const auto has = [region](ControlKind k) { return ControlFlag(*region, k) != 0; };
    switch (kind) {
    // A region may hold two of temperature, pressure and density but not all three: with pressure
    // and density set, temperature is refused.
    case ControlKind::Temperature:
        if (has(ControlKind::Pressure) && has(ControlKind::Density)) return ControlAdd::Refused;
        break;
    case ControlKind::Pressure:
        if (has(ControlKind::Temperature) && has(ControlKind::Density)) return ControlAdd::Refused;
        break;
    case ControlKind::Density:
        if (has(ControlKind::Temperature) && has(ControlKind::Pressure)) return ControlAdd::Refused;
        break;
    case ControlKind::Mhd: {
        const RegionRecord* environment = Region(model, 1);
        if (r >= 2 && !(environment && environment->mhdControl)) return ControlAdd::EnvironmentNotPlasma;
        break;
    }
    // Electronics excludes force and displacement across the whole model, not just within one
    // region. Since hasForce is also set by a rotation in finite-element analysis, such a rotation
    // blocks electronics as well.
    case ControlKind::Force:
    case ControlKind::Displacement:
        if (model.hasElectronics) return ControlAdd::Refused;
        break;
    case ControlKind::Electronics:
        if (model.hasForce) return ControlAdd::Refused;
        break;
    default: break;
    }
    ControlFlag(*region, kind) = 1;
    // The region's flag is already set at this point; only the model-wide flags are left alone.
    if (r < 2 && ObjectsOnly(kind)) return ControlAdd::AddedWithoutItem;
    switch (kind) {
    case ControlKind::Rotation:
        // DeleteObject lowers this stored index when an earlier object is removed.
        region->ownIndex = uint32_t(r);
        model.hasRotation = true;
        if (model.analysisKind == AnalysisKind::FiniteElement) model.hasForce = true;
        break;
    case ControlKind::Velocity: model.hasVelocity = true; break;
    case ControlKind::Temperature: model.hasTemperature = true; break;
    case ControlKind::Pressure: model.hasPressure = true; break;
    case ControlKind::Density: break;
    case ControlKind::Mhd:
        model.plasma = true;
        model.hasMhd = true;
        break;
    case ControlKind::Force:
    case ControlKind::Displacement: model.hasForce = true; break;
    case ControlKind::Electronics: model.hasElectronics = true; break;
    }
    return ControlAdd::Added;
}

Status DeleteControl(Model& model, int r, ControlKind kind) {
    if (model.stepCount > 0) return Status::Fail("Controls stay once the calculation has stepped.");
    RegionRecord* region = Region(model, r);
    if (!region) return Status::Fail("No such object.");
    ControlFlag(*region, kind) = 0;
    if (kind == ControlKind::Mhd) region->voltageSet = 0;
    // The model flags can't simply be cleared, because another region may hold the same control:
    // removing temperature from region 2 must leave hasTemperature set if region 3 has it.
    RecomputeControlFlags(model);
    return Status::Ok();
}

void RecomputeControlFlags(Model& model) {
    const bool fem = model.analysisKind == AnalysisKind::FiniteElement;
    const RegionRecord* environment = Region(model, 1);
    // Plasma depends on the Environment alone and also switches temperature on. The flags need
    // this reset first, since the loop below only ever turns them on.
    model.plasma = environment && environment->mhdControl;
    model.hasTemperature = model.plasma;
    model.hasForce = model.hasElectronics = model.hasRotation = model.hasVelocity = false;
    for (int r = 1; r < model.regionCount; ++r) {
        const RegionRecord* region = Region(model, r);
        if (!region) continue;
        const auto has = [region](ControlKind k) { return ControlFlag(*region, k) != 0; };
        // Force, displacement and electronics count on objects only, matching AddControl, which
        // returns before setting model flags for them on the Environment.
        const bool object = r >= 2;
        model.hasTemperature |= has(ControlKind::Temperature);
        model.hasRotation |= has(ControlKind::Rotation);
        model.hasVelocity |= has(ControlKind::Velocity);
        model.hasForce |= has(ControlKind::Pressure) || (fem && has(ControlKind::Rotation)) ||
                          (object && (has(ControlKind::Force) || has(ControlKind::Displacement)));
        model.hasElectronics |= object && has(ControlKind::Electronics);
    }
}

}  // namespace norvanta
