// Frames per second of the 3D view drawing a body of 200,000 facets, the
// pickable surface of a fluid model before its first step, in a 1280 x 1024
// view, beside a display list of the triangles it draws, lit the same way,
// in the same run; then the time of a right click's pick in the middle of
// the view (PickAt, best of three). Run under a virtual X server with Mesa:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/bench/bench_draw
#include <QApplication>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench/bench_view_host.h"
#include "view/text_view.h"

namespace {

using namespace norvanta;

using bench::Host;

// A sphere of radius r as slices x stacks quads, two facets each.
void AddSphere(FemMesh& mesh, double r, int slices, int stacks) {
    auto point = [&](int i, int j) {
        const double phi = M_PI * j / stacks, theta = 2 * M_PI * i / slices;
        return Vec3{r * std::sin(phi) * std::cos(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(phi)};
    };
    mesh.facets.reserve(size_t(2 * slices * stacks));
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            const Vec3 a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            AppendTriangle(mesh, a, b, c, 0);
            AppendTriangle(mesh, a, c, d, 0);
        }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    auto host = std::make_unique<Host>();
    Model& model = host->model_;
    model.mesh = std::make_unique<FemMesh>();
    AddSphere(*model.mesh, 0.05, 500, 200);
    model.analysisKind = AnalysisKind::Fluid;
    model.halfExtent = {0.05, 0.05, 0.05};
    model.view.lightPositions = {{{-0.075f, -0.075f, -0.075f, 1}, {0.075f, 0.075f, 0.075f, 1}}};
    model.geometryPresent = model.view.geometryLoaded = true;

    CTextView view(*host);
    view.resize(1280, 1024);
    view.show();
    for (int i = 0; i < 400 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
    for (int i = 0; i < 3; ++i) view.OnDraw();  // warm up

    const int frames = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        view.OnDraw();
        QCoreApplication::processEvents();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    double pickSeconds = 1e30;
    int hits = 0;
    for (int i = 0; i < 3; ++i) {
        const auto pickStart = std::chrono::steady_clock::now();
        // Beside the pole in the middle, where more facets meet than the
        // selection buffer holds records for.
        hits = view.PickAt(view.clientWidth() / 2 + 150, view.clientHeight() / 2);
        pickSeconds =
            std::min(pickSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - pickStart).count());
    }
    const uint32_t picked = view.pickRecord()[2];

    // The peer: the triangles the frame draws, lit as the frame lights them,
    // compiled once into a display list and called each frame.
    view.makeCurrent();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const Matrix4& rotation = view.rotationMatrix();
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    size_t listed = 0;
    for (const MeshElement& facet : model.mesh->facets) {
        const Vec3 n = {-facet.normal[0], -facet.normal[1], -facet.normal[2]};
        if (rotation[2] * n[0] + rotation[6] * n[1] + rotation[10] * n[2] < 0) continue;
        ++listed;
        glNormal3d(n[0], n[1], n[2]);
        for (const Vec3& v : facet.vertices) glVertex3d(v[0], v[1], v[2]);
    }
    glEnd();
    glEndList();
    auto peerFrame = [&] {
        glViewport(0, 0, view.clientWidth(), view.clientHeight());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(view.projectionMatrix().data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.modelViewMatrix().data());
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        glLightfv(GL_LIGHT0, GL_POSITION, model.view.lightPositions[0].data());
        glLightfv(GL_LIGHT1, GL_POSITION, model.view.lightPositions[1].data());
        glCallList(list);
        glFinish();
    };
    for (int i = 0; i < 3; ++i) peerFrame();
    const auto peerStart = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) peerFrame();
    const double peerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - peerStart).count();
    glDeleteLists(list, 1);
    std::printf("%zu facets, %dx%d view, %s\n", model.mesh->facets.size(), view.clientWidth(), view.clientHeight(),
                renderer ? renderer : "?");
    std::printf("  norvanta frame:      %d frames in %.2f s, %.1f ms per frame, %.2f frames per second\n", frames,
                seconds, 1000 * seconds / frames, frames / seconds);
    std::printf("  display list (peer): %zu lit triangles, %.1f ms per frame, %.2f frames per second;"
                " speed of norvanta / peer = %.2f\n",
                listed, 1000 * peerSeconds / frames, frames / peerSeconds, peerSeconds / seconds);
    std::printf("  PickAt 150 pixels right of the middle: %d hits, face %u, %.3f s\n", hits, picked, pickSeconds);
    view.doneCurrent();
    return 0;
}
