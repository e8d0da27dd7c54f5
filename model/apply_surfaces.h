#pragma once
// "Apply": the faces picked in the 3D view become the current region's
// surfaces, and a region of another fluid than the Environment's makes the
// model a two-fluid one.
#include "model/model.h"

namespace norvanta {

struct AppliedSurfaces {
    bool applied = false;        // a surface was picked: the region took its geometry
    bool twoFluids = false;      // the region's fluid made the model a two-fluid one
};

// Applies the picked faces to the current region, which must be
// 2..regionCount-1 (otherwise nothing changes), in selection mode `mode`;
// regionItemSelected tells that a region item of the tree was selected
// last. The region's area becomes the total area of the faces it holds.
AppliedSurfaces ApplyPickedSurfaces(Model& model, int mode, bool regionItemSelected);

// The area of the triangles region r owns and of the tetrahedron faces whose
// face region it is, m^2.
double RegionSurfaceArea(const Model& model, int r);

}  // namespace norvanta
