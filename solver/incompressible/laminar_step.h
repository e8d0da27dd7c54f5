#pragma once
// The laminar incompressible predictor of one fluid: forcing, body
// acceleration, right-hand sides, heat sources, diffusion and the
// third-order Adams-Bashforth update of velocity and temperature, up to the
// pressure projection.
#include "model/model.h"

namespace norvanta {

// The forcing acceleration at the model's time: per axis the amplitude
// ramped linearly over stepsToInput x dt0 (a ramp time of 0 is over), or,
// with a forcing frequency f, the amplitude times sin(f t pi).
Vec3 ForcingAt(const Model& model);

// One predictor step of the fluid's material row (0: the solid-temperature
// pass). Stores ForcingAt in model.forcingAcceleration.
void StepLaminarFlow(Model& model, int fluid);

}  // namespace norvanta
