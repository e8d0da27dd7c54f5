/*
 * Edits a detached copy of the material table and puts it back in one step. Adding and removing
 * shift the copied rows and their remembered origins together, and the commit turns those origins
 * into an old-to-new row map for the references in the model. Until then the model keeps its old
 * row numbers, so the in-use queries look a row up by its origin. The commit overwrites rows 2 to
 * 99, so table changes made meanwhile are lost.
 */
#include "model/material_table_edit.h"

#include <array>

namespace norvanta {
namespace {

constexpr int kFirstRow = 2;

Status Insert(MaterialTableEdit& edit, int at, const MaterialRecord& record) {
    // Tested before the copy is touched, so a refused insert changes nothing. With 13 fluids and
    // 13 solids, 2 + 26 = 28 rows are taken.
    if (kFirstRow + edit.fluids + edit.solids >= kMaxMaterials) return Status::Fail("The material table is full.");
    // The unused row at the end makes room.
    edit.rows.pop_back();
    edit.origin.pop_back();
    edit.rows.insert(edit.rows.begin() + at, record);
    edit.origin.insert(edit.origin.begin() + at, -1);
    edit.moved = true;
    return Status::Ok();
}

void Remove(MaterialTableEdit& edit, int at) {
    edit.rows.erase(edit.rows.begin() + at);
    edit.origin.erase(edit.origin.begin() + at);
    // The blank row keeps the copy at 98 entries, so the commit also overwrites the table row
    // vacated at the end.
    edit.rows.push_back(MaterialRecord{});
    edit.origin.push_back(-1);
    edit.moved = true;
}

bool RegionOnRow(const Model& model, int row) {
    if (row < 0) return false;
    for (int r = 0; r < model.regionCount; ++r)
        if (const RegionRecord* region = Region(model, r); region && region->materialRow == row) return true;
    return false;
}

}  // namespace

MaterialTableEdit StartMaterialEdit(const Model& model) {
    MaterialTableEdit edit;
    for (int row = kFirstRow; row < kMaxMaterials; ++row) {
        edit.rows.push_back(model.materials[size_t(row)]);
        edit.origin.push_back(row);
    }
    edit.fluids = model.fluidMaterialCount;
    edit.solids = model.solidMaterialCount;
    return edit;
}

Status AddFluid(MaterialTableEdit& edit, const MaterialRecord& fluid) {
    // The count grows only after a successful insert, because it marks where the solids begin.
    if (Status added = Insert(edit, edit.fluids, fluid); !added) return added;
    ++edit.fluids;
    return Status::Ok();
}

Status AddSolid(MaterialTableEdit& edit, const MaterialRecord& solid) {
    if (Status added = Insert(edit, edit.fluids + edit.solids, solid); !added) return added;
    ++edit.solids;
    return Status::Ok();
}

// Expects i in 0..fluids-1 and does not consult FluidInUse itself.
void RemoveFluid(MaterialTableEdit& edit, int i) {
    Remove(edit, i);
    --edit.fluids;
}

void RemoveSolid(MaterialTableEdit& edit, int i) {
    Remove(edit, edit.fluids + i);
    --edit.solids;
}

bool FluidInUse(const Model& model, const MaterialTableEdit& edit, int i) {
    // An added row has origin -1, which no region matches.
    return RegionOnRow(model, edit.origin[size_t(i)]);
}

bool SolidInUse(const Model& model, const MaterialTableEdit& edit, int i) {
    const size_t at = size_t(edit.fluids + i);
    return edit.rows[at].used || RegionOnRow(model, edit.origin[at]);
}

void CommitMaterialEdit(Model& model, const MaterialTableEdit& edit) {
    std::array<int, kMaxMaterials> moved{};
    // Starts as the identity, so a row without a surviving origin maps to itself.
    for (int row = 0; row < kMaxMaterials; ++row) moved[size_t(row)] = row;
    for (size_t i = 0; i < edit.rows.size(); ++i) {
        const int row = kFirstRow + int(i);
        model.materials[size_t(row)] = edit.rows[i];
        // Adding a fluid to 13 puts it in row 15, and the solid from row 15 lands in 16, so
        // moved[15] becomes 16.
        if (edit.origin[i] >= 0) moved[size_t(edit.origin[i])] = row;
        if (edit.moved && int(i) < edit.fluids) model.materials[size_t(row)].tag = row;
    }
    model.fluidMaterialCount = edit.fluids;
    model.solidMaterialCount = edit.solids;
    if (!edit.moved) return;
    // Apply once per reference: a second pass would take 15 past 16 to 17. Numbers outside the
    // table stay as they are.
    const auto follow = [&moved](int32_t& row) {
        if (row >= 0 && row < kMaxMaterials) row = moved[size_t(row)];
    };
    for (int r = 0; r < model.regionCount; ++r)
        if (RegionRecord* region = Region(model, r)) follow(region->materialRow);
    follow(model.primaryFluid);
    follow(model.secondFluid);
}

}  // namespace norvanta
