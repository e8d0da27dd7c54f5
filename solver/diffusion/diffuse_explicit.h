#pragma once
// One explicit diffusion update of a fluid's cells ("Explicitly").
#include "model/model.h"

namespace norvanta {

// Over the cells with i, j, k in 2 .. N - 3 of the fluid's material row, a
// region and kind 0, 5 or 8, k outermost and i innermost: the velocity
// increment 2 nu_eff H(u) of every fluid cell, applied after the pass; k,
// epsilon and the temperature updated in place, so later cells see the new
// values; body-side cells diffuse temperature with the complement
// distances. Runs on the calling thread.
void DiffuseExplicit(Model& model, int fluid);

}  // namespace norvanta
