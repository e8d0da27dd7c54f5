#pragma once
// Models, meshes and geometric oracles shared by the solver tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "files/data.h"
#include "model/lattice.h"
#include "model/vec_ops.h"
#include "solver/geometry/voxelise.h"

namespace norvanta::test_support {

// Regions 0 (Enclosure), 1 (Environment) and further objects as the scene
// tree creates them.
inline void AddDefaultRegions(Model& m, int count = 2) {
    m.regionCount = count;
    for (int r = 0; r < count; ++r)
        m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
}

// A model with a lattice of the given shape and the default regions.
inline std::unique_ptr<Model> MakeLatticeModel(CellCounts counts, Vec3 spacing, Vec3 gridMin) {
    auto m = std::make_unique<Model>();
    m->cellCount = counts;
    m->cellSize = spacing;
    m->gridMin = gridMin;
    AddDefaultRegions(*m);
    EXPECT_TRUE(AllocateCellGrid(*m));
    EXPECT_TRUE(InitializeLattice(*m));
    return m;
}

// The mesh dialog's grid around the geometry, with the default regions and
// the lattice laid out.
inline void LayGridAndLattice(Model& m, int meshNumber) {
    LayGridAroundGeometry(m, meshNumber);
    AddDefaultRegions(m);
    ASSERT_TRUE(AllocateCellGrid(m));
    ASSERT_TRUE(InitializeLattice(m));
}

inline std::string FixturePath(const std::string& name) {
    return std::string(NORVANTA_TEST_DATA) + "/solver/" + name;
}

// A fixture imported as the program imports STL files, on the grid the
// mesh dialog lays with the mesh number on every axis.
inline std::unique_ptr<Model> ImportFixture(const std::string& name, int meshNumber) {
    auto m = std::make_unique<Model>();
    Data data;
    Status read = data.ImportStl(*m, FixturePath(name));
    EXPECT_TRUE(read) << read.reason();
    LayGridAndLattice(*m, meshNumber);
    return m;
}

// Every facet of the mesh into the layer, then the classification.
inline void Voxelise(Model& m, int layer, int object) {
    for (const MeshElement& facet : m.mesh->facets) ASSERT_TRUE(VoxelizeTriangle(m, facet, layer));
    ASSERT_TRUE(ClassifyCutCells(m, layer, object));
}

inline MeshElement Triangle(const Vec3& a, const Vec3& b, const Vec3& c, int owner = 0) {
    MeshElement e;
    e.vertices[0] = a;
    e.vertices[1] = b;
    e.vertices[2] = c;
    e.ownerRegion = owner;
    return e;
}

// The twelve facets of a box, facing out of it (or into it, reversed).
inline void AppendBox(std::vector<MeshElement>& facets, const Vec3& lo, const Vec3& hi, bool reversed,
                      int owner = 0) {
    auto corner = [&](int n) {
        return Vec3{n & 1 ? hi[0] : lo[0], n & 2 ? hi[1] : lo[1], n & 4 ? hi[2] : lo[2]};
    };
    // Quads as corner numbers, counter-clockwise seen from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        const int t[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& tri : t) {
            if (reversed)
                facets.push_back(Triangle(corner(tri[0]), corner(tri[2]), corner(tri[1]), owner));
            else
                facets.push_back(Triangle(corner(tri[0]), corner(tri[1]), corner(tri[2]), owner));
        }
    }
}

inline FemMesh& MeshOf(Model& m) {
    if (!m.mesh) m.mesh = std::make_unique<FemMesh>();
    return *m.mesh;
}

// Generalised winding number of the facets at p (Jacobson et al. 2013):
// the signed solid angles of the triangles over 4 pi.
inline double WindingNumber(const std::vector<MeshElement>& facets, const Vec3& p) {
    double sum = 0;
    for (const MeshElement& f : facets) {
        const Vec3 a = Minus(f.vertices[0], p), b = Minus(f.vertices[1], p), c = Minus(f.vertices[2], p);
        const double la = VecLength(a), lb = VecLength(b), lc = VecLength(c);
        const double det = Dot(a, Cross(b, c));
        const double div = la * lb * lc + Dot(a, b) * lc + Dot(b, c) * la + Dot(c, a) * lb;
        sum += 2 * std::atan2(det, div);
    }
    return sum / (4 * M_PI);
}

// Distance from p to the triangle (Ericson, Real-Time Collision Detection).
inline double TriangleDistance(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = Minus(b, a), ac = Minus(c, a), ap = Minus(p, a);
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return VecLength(ap);
    const Vec3 bp = Minus(p, b);
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return VecLength(bp);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return VecLength(Minus(p, Add(a, Scale(ab, d1 / (d1 - d3)))));
    const Vec3 cp = Minus(p, c);
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return VecLength(cp);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return VecLength(Minus(p, Add(a, Scale(ac, d2 / (d2 - d6)))));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return VecLength(Minus(p, Add(b, Scale(Minus(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))))));
    const double denom = 1 / (va + vb + vc);
    return VecLength(Minus(p, Add(a, Add(Scale(ab, vb * denom), Scale(ac, vc * denom)))));
}

// Per cell (view offset): its centre lies within `distance` of a facet.
inline std::vector<bool> CellsNearSurface(const Model& m, const std::vector<MeshElement>& facets,
                                          double distance) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    std::vector<bool> near(cells.size(), false);
    const int n[3] = {cells.nx, cells.ny, cells.nz};
    for (const MeshElement& f : facets) {
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            const double low = std::min({f.vertices[0][a], f.vertices[1][a], f.vertices[2][a]}) - distance;
            const double high = std::max({f.vertices[0][a], f.vertices[1][a], f.vertices[2][a]}) + distance;
            lo[a] = std::max(0, int(std::floor((low - m.gridMin[a]) / m.cellSize[a])));
            hi[a] = std::min(n[a] - 1, int(std::ceil((high - m.gridMin[a]) / m.cellSize[a])));
        }
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    const size_t o = cells.Offset(i, j, k);
                    if (!near[o] && TriangleDistance(cells.data[o].centre, f.vertices[0], f.vertices[1],
                                                     f.vertices[2]) <= distance)
                        near[o] = true;
                }
    }
    return near;
}

inline bool OnLastLayer(const GridView<FluidCell>& cells, int i, int j, int k) {
    return i == cells.nx - 1 || j == cells.ny - 1 || k == cells.nz - 1;
}

inline double LargestSpacing(const Model& m) {
    return std::max({m.cellSize[0], m.cellSize[1], m.cellSize[2]});
}

// The regions that the winding number of the facets gives away from them:
// 1 (the Environment) where it is -1, inside the enclosure and outside
// every body, 0 elsewhere, and -1 (undecided) within a cell of a facet; 1 on
// the last layer of each axis, which the fill never writes. At a centre,
// only the facets that `counted` names count: a closed part far from it
// may be left out.
template <class Counted>
std::vector<int> WindingNumberRegions(const Model& m, const std::vector<MeshElement>& facets, Counted counted) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    const std::vector<bool> near = CellsNearSurface(m, facets, LargestSpacing(m));
    std::vector<int> expected(cells.size(), -1);
#pragma omp parallel for schedule(dynamic)
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) {
                const size_t o = cells.Offset(i, j, k);
                const Vec3& c = cells.data[o].centre;
                if (OnLastLayer(cells, i, j, k))
                    expected[o] = 1;
                else if (!near[o])
                    expected[o] = WindingNumber(counted(c), c) < -0.5 ? 1 : 0;
            }
    return expected;
}

// Every cell whose region an oracle decides (expected -1: undecided) has
// that region; the oracle decides much of the grid, fluid (1) and body
// alike. Returns how many cells it decides, makes fluid, and how many differ.
struct RegionComparison {
    int checked = 0, fluid = 0, wrong = 0;
};
inline RegionComparison ExpectRegions(const Model& m, const std::vector<int>& expected) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    RegionComparison r;
    for (size_t o = 0; o < cells.size(); ++o) {
        if (expected[o] < 0) continue;
        ++r.checked;
        r.fluid += expected[o] == 1;
        if (cells.data[o].regionId != expected[o] && ++r.wrong <= 5)
            ADD_FAILURE() << "cell at " << cells.data[o].centre[0] << ", " << cells.data[o].centre[1] << ", "
                          << cells.data[o].centre[2] << " has region " << cells.data[o].regionId;
    }
    EXPECT_EQ(r.wrong, 0);
    EXPECT_GT(r.checked, int(cells.size() / 3));
    EXPECT_GT(r.fluid, r.checked / 4);
    EXPECT_LT(r.fluid, r.checked - r.checked / 20);
    return r;
}

// Cells of region 0 inside the enclosure, the domain box about the origin.
inline int BodyCells(const Model& m) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    int body = 0;
    for (size_t o = 0; o < cells.size(); ++o) {
        const Vec3& c = cells.data[o].centre;
        bool inEnclosure = true;
        for (size_t a = 0; a < 3; ++a) inEnclosure = inEnclosure && std::fabs(c[a]) < m.domainMax[a];
        body += inEnclosure && cells.data[o].regionId == 0;
    }
    return body;
}

}  // namespace norvanta::test_support
