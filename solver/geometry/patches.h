#pragma once
// The picked boundary faces mapped onto the grid: each marks the two cells
// whose centres straddle it on every ray along an axis that the face turns
// to by less than about 45.6 degrees (squared normal component >= 0.49).
// Later calls overwrite earlier ones, except that a periodic face leaves
// cells of another kind alone. Faces of zero area mark nothing.
#include "model/model.h"

namespace norvanta {

// Target velocity; kind 1 or 2 from an inflow or outflow face, and kind 5
// when the face's owner region has a Velocity control and no Pressure
// control.
void MarkVelocityPatch(Model& model, const Vec3& velocity, const MeshElement& triangle);

// Free outflow (kind 3) across the face's axis; the opening flag is 0 for a
// free-outflow face and 1 for a region's opening.
void MarkOutflowPatch(Model& model, const MeshElement& triangle);

// Slip wall (kind 8) across the face's axis.
void MarkSlipPatch(Model& model, const MeshElement& triangle);

// Periodic link (kind 4) on interior cells only; marks the face as mapped.
void MarkPeriodicPatch(Model& model, MeshElement& triangle);

}  // namespace norvanta
