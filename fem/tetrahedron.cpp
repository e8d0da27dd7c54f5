#include "fem/tetrahedron.h"

#include <cmath>

#include "model/vec_ops.h"

namespace norvanta {

TetrahedronGeometry GeometryOf(const TetrahedronCorners& p) {
    const Vec3 e1 = Minus(p[1], p[0]), e2 = Minus(p[2], p[0]), e3 = Minus(p[3], p[0]);
    const Vec3 n1 = Cross(e2, e3), n2 = Cross(e3, e1), n3 = Cross(e1, e2);
    TetrahedronGeometry g;
    g.det = Dot(e1, n1);
    g.volume = std::fabs(g.det) / 6.0;
    if (g.det == 0.0) return g;
    // n_a . e_b = det when a = b and 0 otherwise, so n_a / det is the
    // gradient of corner a's coordinate; corner 0's completes the sum to 0.
    for (int c = 0; c < 3; ++c) {
        g.gradients[1][c] = n1[c] / g.det;
        g.gradients[2][c] = n2[c] / g.det;
        g.gradients[3][c] = n3[c] / g.det;
        g.gradients[0][c] = -(g.gradients[1][c] + g.gradients[2][c] + g.gradients[3][c]);
    }
    return g;
}

TetrahedronCorners CornersOf(const FemMesh& mesh, const MeshElement& tetrahedron) {
    TetrahedronCorners p;
    for (size_t a = 0; a < 4; ++a) p[a] = mesh.nodeCoordinates[tetrahedron.nodes[a]];
    return p;
}

}  // namespace norvanta
