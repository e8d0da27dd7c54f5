#pragma once
// The end of an incompressible step: heat exchange with temperature-
// controlled regions, the clamps, the velocity correction, the k-epsilon
// wall correction and the time advance.
#include "model/model.h"

namespace norvanta {

// Exchanges heat between the cells of temperature-controlled regions and
// their near-wall fluid neighbours and stores each region's mean
// temperature and heat flux (with heat transfer on); clamps negative
// temperatures and densities; adds (body acceleration - pressure gradient)
// dt to the velocity of every non-obstacle cell; in k-epsilon runs turns
// near-wall velocities tangential to the wall; advances the time by dt.
void FinishIncompressibleStep(Model& model);

}  // namespace norvanta
