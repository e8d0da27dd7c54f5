// Picking in the 3D view: the selection render under a pick matrix, the
// nearest hit, and the hook that turns a processed pick into its group.
#include <GL/glu.h>

#include "view/pick_opengl_view.h"

namespace norvanta {
namespace {

constexpr GLsizei kSelectionWords = 8192;
constexpr GLdouble kPickSize = 10;  // pixels square

}  // namespace

void CPickOpenGLView::SetSelectionCalls() {
    calls.updateSelectionGroup = [this](uint32_t ordinal, uint32_t state, bool opened) {
        Model* model = host_.model();
        if (!model) return GroupChange::Done;
        return UpdateSelectionGroup(*model, selectionIndex_, faceStates_, host_.selectionMode(), ordinal, state,
                                    opened);
    };
}

int CPickOpenGLView::PickAt(int x, int y) {
    if (!contextReady() || !host_.model()) return 0;
    makeCurrent();
    glViewport(0, 0, clientWidth(), clientHeight());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<GLuint> buffer(kSelectionWords, 0);
    glSelectBuffer(kSelectionWords, buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPickMatrix(GLdouble(x), GLdouble(clientHeight() - y), kPickSize, kPickSize, viewport);
    SetupProjection();
    glMultMatrixf(projectionMatrix().data());
    LoadModelView();
    DrawScene(kSelectionRender, nullptr);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFlush();
    const GLint hits = glRenderMode(GL_RENDER);
    if (hits < 1) {
        doneCurrent();
        return hits;
    }

    // Records are (name count, minimum depth, maximum depth, names); the
    // nearest by maximum depth wins, then the smaller second name.
    std::array<uint32_t, kPickNames> chosen{};
    bool taken = false;
    double nearest = 0;
    uint32_t nearestSecond = 0;
    size_t at = 0;
    for (GLint h = 0; h < hits; ++h) {
        if (at + 3 > buffer.size()) break;
        const size_t count = buffer[at];
        if (at + 3 + count > buffer.size()) break;
        const GLuint* names = &buffer[at + 3];
        const double depth = double(buffer[at + 2]) / 2147483647.0;
        const uint32_t second = count > 1 ? names[1] : 0;
        if (count <= kPickNames &&
            (!taken || depth < nearest || (depth == nearest && second < nearestSecond))) {
            taken = true;
            nearest = depth;
            nearestSecond = second;
            chosen.fill(0);
            std::copy(names, names + count, chosen.begin());
        }
        at += 3 + count;
    }
    if (taken) DrawScene(kStorePick, chosen.data());
    doneCurrent();
    return hits;
}

}  // namespace norvanta
