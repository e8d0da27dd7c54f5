// Frames per second of the 3D view showing finite-element results on
// 100,000 tetrahedra: the von Mises colour map over the exposed faces and
// the displacement with one arrow per node, in a 1280 x 1024 view. Run
// under a virtual X server with Mesa:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/gui/bench/bench_fem_draw
#include <QApplication>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "files/shared_faces.h"
#include "bench/bench_view_host.h"
#include "view/text_view.h"

namespace {

using namespace norvanta;

using bench::Host;

// A box of nx x ny x nz cubes, six tetrahedra each, with node values that
// vary along it.
void FillBox(Model& m, int nx, int ny, int nz, double size) {
    m.mesh = std::make_unique<FemMesh>();
    FemMesh& mesh = *m.mesh;
    // Numbers nodes with i running fastest, then j, then k. The loops below must push nodes in
    // that same order, or the tetrahedra would name the wrong ones. With nx = 50 and ny = 19, node
    // (1, 2, 3) is (3 * 20 + 2) * 51 + 1 = 3163.
    auto id = [&](int i, int j, int k) { return uint32_t((k * (ny + 1) + j) * (nx + 1) + i); };
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                // Centres the box on the origin. Dividing by 2.0 keeps the half cell of an odd
                // count: ny = 19 starts at -9.5 cells.
                mesh.nodeCoordinates.push_back({size * (i - nx / 2.0), size * (j - ny / 2.0), size * (k - nz / 2.0)});
                FemNode node;
                node.vonMises = std::sin(0.1 * i) + j;
                // Grows with k along x and with i against z, so the 20 nodes on the edge i = k = 0
                // have zero displacement.
                node.displacement = {0.001 * k, 0, -0.001 * i};
                mesh.nodes.push_back(node);
            }
    mesh.nodeCount = int32_t(mesh.nodes.size());
    // The six orders in which a path can step once along each axis from a cube's low corner to its
    // high one. Order {1, 0, 2} visits (0,0,0), (0,1,0), (1,1,0), (1,1,1). Every cube is cut
    // alike, so neighbouring cubes split their common square along the same diagonal and their
    // triangles match.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                for (const auto& order : orders) {
                    std::array<int, 3> at = {i, j, k};
                    std::array<uint32_t, 4> n;
                    n[0] = id(i, j, k);
                    for (int step = 0; step < 3; ++step) {
                        ++at[size_t(order[step])];
                        n[size_t(step) + 1] = id(at[0], at[1], at[2]);
                    }
                    MeshElement& t = AppendTetrahedron(mesh, n[0], n[1], n[2], n[3]);
                    for (size_t v = 0; v < 4; ++v) t.vertices[v] = mesh.nodeCoordinates[n[v]];
                    t.isTetrahedron = 1;
                }
    mesh.tetraCount = int32_t(mesh.tetrahedra.size());
    // Needs the whole list, since a face's partner may belong to a later cube. For 50 x 19 x 18
    // cubes, 8,768 of the 410,400 faces lie on the outside.
    MarkSharedFaces(mesh.tetrahedra);
    m.analysisKind = AnalysisKind::FiniteElement;
    m.halfExtent = {size * nx / 2, size * ny / 2, size * nz / 2};
    for (size_t c = 0; c < 3; ++c) {
        m.view.lightPositions[0][c] = float(-1.5 * m.halfExtent[c]);
        m.view.lightPositions[1][c] = float(1.5 * m.halfExtent[c]);
    }
    // A fourth component of 1 makes an OpenGL light positional; 0 would make it directional.
    m.view.lightPositions[0][3] = m.view.lightPositions[1][3] = 1;
    m.geometryPresent = m.view.geometryLoaded = true;
    // No solver runs here; the result state is set by hand to go with the node values made above.
    m.hasForce = true;
    m.stepCount = 1;
}

// Event handling counts towards the time. Ten frames in 2 s give 5, which the caller turns back
// into 200 ms per frame.
double FramesPerSecond(CTextView& view, int frames) {
    for (int i = 0; i < 2; ++i) view.OnDraw();  // warm up
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        view.OnDraw();
        QCoreApplication::processEvents();
    }
    return frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Declared before the view, which is built on it, so it is destroyed after the view.
    auto host = std::make_unique<Host>();
    Model& model = host->model_;
    FillBox(model, 50, 19, 18, 0.002);  // 102,600 tetrahedra

    CTextView view(*host);
    view.SetResultDisplayCalls();
    view.resize(1280, 1024);
    view.show();
    // Gives up after 400 rounds, about 10 s at most, and then draws anyway.
    for (int i = 0; i < 400 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
    // glGetString needs a current context.
    view.makeCurrent();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("%zu tetrahedra, %zu nodes, %dx%d view, %s\n", model.mesh->tetrahedra.size(),
                model.mesh->nodes.size(), view.clientWidth(), view.clientHeight(), renderer ? renderer : "?");
    view.doneCurrent();
    // Each quantity gets its own untimed frames, which keeps the first draw after the switch out
    // of its figure.
    for (DisplayQuantity q : {DisplayQuantity::VonMisesStress, DisplayQuantity::Displacement}) {
        model.displayQuantity = q;
        const double fps = FramesPerSecond(view, 10);
        std::printf("  %-26s %.1f ms per frame, %.2f frames per second\n",
                    q == DisplayQuantity::VonMisesStress ? "von Mises colour map:" : "displacement arrows:",
                    1000 / fps, fps);
    }
    return 0;
}
