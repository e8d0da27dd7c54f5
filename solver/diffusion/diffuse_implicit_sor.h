#pragma once
// The backward-Euler diffusion step of a fluid's cells ("Implicitly"),
// solved by point over-relaxation.
#include "model/model.h"

namespace norvanta {

// Over the cells with i, j, k in 2 .. N - 3 of the fluid's material row, k
// outermost and i innermost: the variable-viscosity cross terms, then sweeps
// over the cells with a region and kind 0, 1, 3, 4, 5 or 8 that update k,
// epsilon, velocity (and with the plasma option the field grid's electron
// and ion densities) and temperature in place with the over-relaxation
// 1.1 new - 0.1 old, until the largest squared change of a sweep is at most
// 1e-4 and, for each quantity, at most 1e-4 times that of the first sweep,
// or iterationNumber sweeps have run. Returns the largest squared change of
// the last sweep, infinite when a change was not finite. Runs on the
// calling thread.
double DiffuseImplicitSor(Model& model, int fluid);

}  // namespace norvanta
