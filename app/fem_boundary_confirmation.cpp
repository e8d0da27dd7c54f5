/*
 * Runs the set-ups in a fixed order (lattice, then electric or thermal values, then stress) and
 * stops at the first failure, leaving boundarySet as it was. Each later step may replace the
 * display chosen before it.
 */
#include "app/fem_boundary_confirmation.h"

#include "fem/boundary_values.h"
#include "fem/stress_solver.h"
#include "model/lattice.h"

namespace norvanta {
namespace {

// The choice number must match the quantity's position in the panel's display radios: 4, 6 and 8
// here.
void Display(Model& model, DisplayQuantity quantity, int choice) {
    model.displayQuantity = quantity;
    model.panel.displayChoice = choice;
}

}  // namespace

Status ConfirmFemBoundarySetUp(Model& model) {
    const RegionRecord* environment = Region(model, 1);
    if (environment && environment->materialRow != 0)
        if (Status laid = InitializeLattice(model); !laid) return laid;
    const bool tetrahedra = model.mesh && model.mesh->tetraCount > 0;
    const bool triangles = model.mesh && model.mesh->facetCount > 0;
    if (model.hasElectronics || model.hasTemperature) {
        const FemOutcome set = triangles ? SetFemBoundaryValues2D(model) : SetFemBoundaryValues3D(model);
        // A failed status counts only when the set-up's gate was met; otherwise the step is passed
        // over.
        if (set.gateMet && !set.status) return set.status;
        // The map shows the problem that will be solved: the electric one
        // when both are set.
        if (model.hasElectronics) Display(model, DisplayQuantity::Voltage, 8);
        else Display(model, DisplayQuantity::Temperature, 4);
    }
    // Stress comes last, so a model with both electronics and force ends up showing von Mises
    // stress.
    if (model.hasForce && tetrahedra) {
        if (const FemOutcome set = SetStressBoundaryConditions(model); set.gateMet && !set.status) return set.status;
        Display(model, DisplayQuantity::VonMisesStress, 6);
    }
    model.boundarySet = true;
    return Status::Ok();
}

}  // namespace norvanta
