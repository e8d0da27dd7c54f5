#pragma once
// The working copy the two material dialogs edit: the rows after OBSTACLE
// and SURFACE, fluids first, each remembering the table row it came from,
// so that the regions can follow their materials when rows move.
#include <vector>

#include "model/model.h"
#include "model/status.h"

namespace norvanta {

struct MaterialTableEdit {
    std::vector<MaterialRecord> rows;  // table rows 2..99
    std::vector<int> origin;           // the table row of each, -1 when added
    int fluids = 0, solids = 0;
    bool moved = false;                // rows were added or removed

    MaterialRecord& fluid(int i) { return rows[size_t(i)]; }
    MaterialRecord& solid(int i) { return rows[size_t(fluids + i)]; }
};

MaterialTableEdit StartMaterialEdit(const Model& model);

// Inserts after the last fluid, or appends after the last solid; refused
// when the table holds 100 rows.
Status AddFluid(MaterialTableEdit& edit, const MaterialRecord& fluid);
Status AddSolid(MaterialTableEdit& edit, const MaterialRecord& solid);
void RemoveFluid(MaterialTableEdit& edit, int i);
void RemoveSolid(MaterialTableEdit& edit, int i);

// Whether a region names the row's material; a solid also counts as used
// once an object took it.
bool FluidInUse(const Model& model, const MaterialTableEdit& edit, int i);
bool SolidInUse(const Model& model, const MaterialTableEdit& edit, int i);

// Writes the rows and counts back. When rows moved, the fluid tags become
// their rows and every region's material row, primaryFluid and secondFluid
// follow the rows they named.
void CommitMaterialEdit(Model& model, const MaterialTableEdit& edit);

}  // namespace norvanta
