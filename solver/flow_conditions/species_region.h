#pragma once
// The region whose species make a plasma cell's density.
#include "model/model.h"

namespace norvanta {

// The cell's own region; the Environment for an obstacle-side cell outside
// every region (material row 0, region id 0).
inline const RegionRecord* SpeciesRegion(const Model& model, const FluidCell& c) {
    return Region(model, c.materialRow == 0 && c.regionId == 0 ? 1 : c.regionId);
}

}  // namespace norvanta
