#pragma once
// Periodic patches: the two link cells (kind 4) that straddle each
// periodic face take the flow state of the cells just inside the opposite
// side of the domain, so that what leaves through one face re-enters
// through the other.
#include "model/model.h"

namespace norvanta {

// For every link cell of the fluid's row with an outer link neighbour of
// another material along an axis: with the link pairs (L0, L1) at the low
// and (R0, R1) at the high end of the line, the high pair takes L1 + 1 and
// L1 + 2 and the low pair R0 - 1 and R0 - 2, the same on every axis, a
// period of R0 - L1 - 1 cells. Where the inner neighbour is a cut cell only
// the complement distances are copied.
void ApplyPeriodicBoundaries(Model& model, int fluid);

}  // namespace norvanta
