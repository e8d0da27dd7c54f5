#pragma once
// Which face neighbours a cell's temperature stencils see through.
#include "model/model.h"

namespace norvanta {

// The cell's region insulates it and the neighbour's region is of another
// material row: no heat crosses that face.
inline bool InsulatedFrom(const Model& model, const FluidCell& cell, const FluidCell& neighbour) {
    const RegionRecord* own = Region(model, cell.regionId);
    if (!own || !own->insulate) return false;
    const RegionRecord* other = Region(model, neighbour.regionId);
    return other && other->materialRow != own->materialRow;
}

}  // namespace norvanta
