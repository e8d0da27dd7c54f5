#pragma once
// Bodies the core and the window tests share: an axis-aligned cube of twelve
// facets, wound counter-clockwise seen from outside as an STL body is, and a
// flat grid of squares.
#include "model/mesh.h"

namespace norvanta::test {

inline void AddCube(FemMesh& mesh, const Vec3& c, double half, int32_t surfaceType) {
    auto p = [&](int x, int y, int z) { return Vec3{c[0] + x * half, c[1] + y * half, c[2] + z * half}; };
    const int quads[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},      {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},      {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    for (const auto& q : quads) {
        const Vec3 a = p(q[0][0], q[0][1], q[0][2]), b = p(q[1][0], q[1][1], q[1][2]);
        const Vec3 d = p(q[2][0], q[2][1], q[2][2]), e = p(q[3][0], q[3][1], q[3][2]);
        AppendTriangle(mesh, a, b, d, 0).surfaceType = surfaceType;
        AppendTriangle(mesh, a, d, e, 0).surfaceType = surfaceType;
    }
}

// nx x ny squares of side h in the plane z = 0, two facets each.
inline void AddGrid(FemMesh& mesh, int nx, int ny, double h) {
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const Vec3 a{x * h, y * h, 0}, b{(x + 1) * h, y * h, 0}, c{(x + 1) * h, (y + 1) * h, 0},
                d{x * h, (y + 1) * h, 0};
            AppendTriangle(mesh, a, b, c, 0);
            AppendTriangle(mesh, a, c, d, 0);
        }
}

}  // namespace norvanta::test
