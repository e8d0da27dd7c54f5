#pragma once
// Lighting with the scene's two lights, on or off together.
#include <qopengl.h>

namespace norvanta {

inline void LightsOff() {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
}

inline void LightsOn() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
}

}  // namespace norvanta
