#pragma once
// The body surface: rebuilt each frame in Model.bodySurface from the ray
// hits of intersection layer 0, on the dual grid of the cell centres whose
// corners are inside a body where the fluid fraction is exactly 0. A vertex
// sits on the first hit of its edge, with that hit's normal, and takes its
// region and colour from one end of the edge. Triangles wind towards the
// body. Without a flow grid nothing is built.
#include "model/model.h"

namespace norvanta {

// Coloured by the physical pressure; a vertex takes the body-side end.
Status BuildPressureSurface(Model& model);
// Coloured from the fluid end of each edge.
Status BuildTemperatureSurface(Model& model);
Status BuildVorticitySurface(Model& model);
Status BuildDensitySurface(Model& model);

}  // namespace norvanta
