#pragma once
// The two fluids on one grid, and the density and material every cell takes
// from its region, in one-fluid runs too. "All cells" here are those with
// i < N - 1, j < N - 1, k < N - 1.
#include "model/model.h"

namespace norvanta {

// The primary fluid (the Environment's material), the second fluid (the
// first fluid region from 2 on of another material, in two-fluid runs), the
// reference density between them, the heavier and lighter fluid with their
// layers, and the intersection layer of each: 0 for the obstacle row, 2 for
// the second fluid, 1 for the primary fluid.
void SetupTwoFluids(Model& model, int regionCount);

// At step 0 only: flags the second fluid's cells and regions and counts the
// cells as an upper bound for the markers.
void MarkFluid2Cells(Model& model);

// One marker at the centre of every interior cell of a second-fluid region,
// j outermost, then k, then i. Replaces any markers there were.
void BuildInterfaceList(Model& model);

// Each cell's density from its region: with the plasma option from the
// species on the field grid (allocated and seeded from the regions when it
// is first needed), otherwise the region's density; and its solid flag.
void AssignCellDensities(Model& model);

// Each cell's material and fluid fraction from its region: obstacle (row 0,
// fraction 0) or whole fluid (fraction 1) of the primary or, in two-fluid
// runs, the second fluid; counts the second fluid's interior-kind cells.
void AssignCellMaterials(Model& model);

}  // namespace norvanta
