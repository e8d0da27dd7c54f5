#pragma once
// The example projects the program ships as sources: each is made from its
// geometry, ready to open and run.
#include <string>

#include "model/status.h"

namespace norvanta {

// The folder's body_in_box.stl as a fluid project in body_in_box.dsf: the
// Enclosure and the Environment (air), the box's x- face an inflow at
// 0.1 m/s in vector mode, its x+ face a free outflow, the automatic mesh of
// `meshNumber`, and a time increment and save interval that store a frame
// every 100 steps of a developing flow. It holds no frame yet.
Status MakeBodyInBoxProject(const std::string& folder, int meshNumber = 64);

}  // namespace norvanta
