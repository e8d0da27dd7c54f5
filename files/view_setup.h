#pragma once
#include "model/model.h"

namespace norvanta {

// The view's two lights at 1.5 times the corners of the geometry box.
inline void PlaceLightsOnBox(Model& model) {
    for (size_t c = 0; c < 3; ++c) {
        model.view.lightPositions[0][c] = float(1.5 * model.gridMin[c]);
        model.view.lightPositions[1][c] = float(1.5 * model.gridMax[c]);
    }
    model.view.lightPositions[0][3] = 1.0f;
    model.view.lightPositions[1][3] = 1.0f;
}

}  // namespace norvanta
