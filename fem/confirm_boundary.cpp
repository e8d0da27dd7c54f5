#include "fem/confirm_boundary.h"

#include "fem/boundary_values.h"
#include "fem/stress_solver.h"
#include "model/lattice.h"

namespace norvanta {
namespace {

// The panel's display radio of each quantity the set-up can choose.
constexpr int32_t kVoltageChoice = 8;
constexpr int32_t kTemperatureChoice = 4;
constexpr int32_t kStressChoice = 6;

void ShowQuantity(Model& model, DisplayQuantity quantity, int32_t choice) {
    model.displayQuantity = quantity;
    model.panel.displayChoice = choice;
}

}  // namespace

Status ConfirmFemBoundary(Model& model) {
    const RegionRecord* environment = Region(model, 1);
    if (environment && environment->materialRow != 0)
        if (Status s = InitializeLattice(model); !s) return s;
    const bool triangles = model.mesh && !model.mesh->facets.empty();
    const bool tetrahedra = model.mesh && !model.mesh->tetrahedra.empty();
    if (model.hasElectronics || model.hasTemperature) {
        if (triangles)
            if (FemOutcome o = SetFemBoundaryValues2D(model); !o.status) return o.status;
        if (tetrahedra)
            if (FemOutcome o = SetFemBoundaryValues3D(model); !o.status) return o.status;
    }
    const bool force = model.hasForce && tetrahedra;
    if (force)
        if (FemOutcome o = SetStressBoundaryConditions(model); !o.status) return o.status;
    // Chosen after the set-ups, which name quantities of their own, so that
    // the radio and the map agree on a problem that is solved.
    if (model.hasElectronics) ShowQuantity(model, DisplayQuantity::Voltage, kVoltageChoice);
    else if (model.hasTemperature) ShowQuantity(model, DisplayQuantity::Temperature, kTemperatureChoice);
    if (force) ShowQuantity(model, DisplayQuantity::VonMisesStress, kStressChoice);
    model.boundarySet = true;
    return Status::Ok();
}

}  // namespace norvanta
