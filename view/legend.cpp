// The legend of the quantity on display, laid out on a 640 x 480 canvas
// stretched over the view.
#include "view/display/quantities.h"
#include "view/pick_opengl_view.h"
#include "view/scene_lights.h"

namespace norvanta {
namespace {

constexpr int kBands = 10;

void BarMaterial(double t) {
    // The maximum at the top; only the scene's ambient light lights the bar.
    const Rgb c = ColourMap(1 - t, 0, 1);
    const GLfloat colour[4] = {GLfloat(3 * c.red), GLfloat(3 * c.green), GLfloat(3 * c.blue), 0.7f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
}

}  // namespace

void CPickOpenGLView::DrawLegend() {
    const Model* m = host_.model();
    if (!m) return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, 1, -1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Lighting stays on for the bar, whatever an earlier drawing left, so
    // that its bands take their colours.
    LightsOn();
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glBegin(GL_QUADS);
    for (int b = 0; b < kBands; ++b) {
        const double top = 100 + 20 * b, bottom = top + 20;
        BarMaterial(double(b) / kBands);
        glVertex2d(30, top);
        glVertex2d(50, top);
        BarMaterial(double(b + 1) / kBands);
        glVertex2d(50, bottom);
        glVertex2d(30, bottom);
    }
    glEnd();

    glDisable(GL_BLEND);
    LightsOff();
    const GLfloat white[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    const auto texts = LegendTextsOf(m->displayQuantity);
    const auto extremes = LegendExtremesOf(*m, m->displayQuantity);
    if (texts && extremes) {
        DrawText(20, 60, texts->title, 1, 1, 1, 1);
        DrawText(20, 75, texts->unit, 1, 1, 1, 1);
        DrawText(20, 90, LegendValueText("max", extremes->max).c_str(), 1, 1, 1, 1);
        DrawText(20, 320, LegendValueText("min", extremes->min).c_str(), 1, 1, 1, 1);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace norvanta
