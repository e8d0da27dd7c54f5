#pragma once
// What the scene tree's commands do to the regions: creating the records on
// first use, adding and deleting objects and their controls, and the model's
// control flags that follow from the regions.
#include <cstdint>

#include "model/model.h"
#include "model/status.h"

namespace norvanta {

// In the scene tree's order of control items.
enum class ControlKind : int { Rotation, Velocity, Temperature, Pressure, Density, Mhd, Force, Displacement, Electronics };
constexpr int kControlKinds = 9;

// The region's flag of a control.
uint8_t& ControlFlag(RegionRecord& region, ControlKind kind);
uint8_t ControlFlag(const RegionRecord& region, ControlKind kind);
// The control's item text.
const char* ControlName(ControlKind kind);

// Creates the default record of every index below regionCount that has
// none; on a failed allocation creates none of them.
Status CreateRegionRecords(Model& model);

// Appends a user object named "Item<counter>". The panel's fluid/solid
// choice decides its material; solidListRow is the row chosen in the solid
// list, -1 for none.
Status AddObject(Model& model, int counter, int solidListRow);

// A region's material values from a fluid row (when there is one), with
// the vacuum's permeability and permittivity.
void TakeFluidMaterial(RegionRecord& region, const MaterialRecord* fluid);

// A region's material values from a solid row, which is marked as used.
void TakeSolidMaterial(RegionRecord& region, MaterialRecord& solid);

// Deletes object r (2 <= r < regionCount): refused while a triangle or
// tetrahedron refers to it. Every stored region index above r moves down
// one and no region is current afterwards.
Status DeleteObject(Model& model, int r);

enum class ControlAdd {
    Refused,
    Added,               // with its tree item
    AddedWithoutItem,    // on the Environment, which shows no item for it
    EnvironmentNotPlasma // MHD on an object before the Environment has it
};
ControlAdd AddControl(Model& model, int r, ControlKind kind);

// Clears the control of region r and recomputes the control flags; refused
// once the run has taken a step.
Status DeleteControl(Model& model, int r, ControlKind kind);

// hasTemperature, hasForce, hasElectronics, plasma, hasRotation and
// hasVelocity as the add commands would have set them from the regions'
// controls; hasPressure and hasMhd stay.
void RecomputeControlFlags(Model& model);

}  // namespace norvanta
