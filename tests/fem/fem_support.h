#pragma once
// Meshes, regions and models shared by the finite-element tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fem/tetrahedron.h"
#include "files/data.h"
#include "files/shared_faces.h"
#include "model/model.h"
#include "tests/support/fem_models.h"

namespace norvanta::fem_test {

using Tetrahedra = std::vector<std::array<uint32_t, 4>>;

struct MeshSource {
    std::vector<Vec3> nodes;
    Tetrahedra tetrahedra;
};

// An engineering model on the given mesh with regions 0 and 1 (Enclosure
// and Environment) as the scene tree makes them.
inline std::unique_ptr<Model> MakeModel(const MeshSource& source) {
    auto m = fem_models::NodesModel(source.nodes);
    FemMesh& mesh = *m->mesh;
    for (const auto& n : source.tetrahedra) {
        MeshElement& t = AppendTetrahedron(mesh, n[0], n[1], n[2], n[3]);
        t.isTetrahedron = 1;
        for (size_t v = 0; v < 4; ++v) t.vertices[v] = source.nodes[n[v]];
        SetTetrahedronFaces(t);
    }
    mesh.tetraCount = int32_t(mesh.tetrahedra.size());
    MarkSharedFaces(mesh.tetrahedra);
    m->regionCount = 2;
    for (int r = 0; r < 2; ++r) m->regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(*m, r));
    return m;
}

// A new region r = regionCount, with the scene tree's defaults.
inline RegionRecord& AddRegion(Model& m) {
    const int r = m.regionCount++;
    m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
    return *m.regions[size_t(r)];
}

// Regions holding their faces at a temperature or a voltage.
inline RegionRecord& AddTemperatureRegion(Model& m, double kelvin) {
    RegionRecord& r = AddRegion(m);
    r.temperatureControl = 1;
    r.temperature = kelvin;
    return r;
}

inline RegionRecord& AddVoltageRegion(Model& m, double volts) {
    RegionRecord& r = AddRegion(m);
    r.electronicsControl = 1;
    r.voltage = volts;
    return r;
}

inline const MeshSource kOneTetrahedron = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}}};

inline TetrahedronGeometry GeometryOfElement(const Model& m, const MeshElement& t) {
    return GeometryOf(CornersOf(*m.mesh, t));
}

inline Vec3 FaceCentroid(const MeshElement& t, size_t f) {
    Vec3 c{};
    for (int k : kTetrahedronFaces[f])
        for (size_t a = 0; a < 3; ++a) c[a] += t.vertices[size_t(k)][a] / 3;
    return c;
}

// Applies region r to the exposed faces whose centroid passes `where`, as
// picking and Apply do: face region and type 200, and the vertex regions.
inline void ApplyRegion(Model& m, int r, const std::function<bool(const Vec3&)>& where) {
    for (MeshElement& t : m.mesh->tetrahedra)
        for (size_t f = 0; f < 4; ++f) {
            if (t.faceShared[f] || !where(FaceCentroid(t, f))) continue;
            t.faceRegions[f] = r;
            t.faceTypes[f] = 200;
            for (int k : kTetrahedronFaces[f]) t.vertexRegions[size_t(k)] = r;
        }
}

// Reverses the orientation of the tetrahedra that `which` picks by
// exchanging corners 1 and 2; faces 2 and 3 trade places with their data.
inline void ReverseTetrahedra(Model& m, const std::function<bool(size_t)>& which) {
    auto& list = m.mesh->tetrahedra;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!which(i)) continue;
        MeshElement& t = list[i];
        std::swap(t.nodes[1], t.nodes[2]);
        std::swap(t.vertices[1], t.vertices[2]);
        std::swap(t.vertexRegions[1], t.vertexRegions[2]);
        std::swap(t.faceShared[2], t.faceShared[3]);
        std::swap(t.faceRegions[2], t.faceRegions[3]);
        std::swap(t.faceTypes[2], t.faceTypes[3]);
        SetTetrahedronFaces(t);
    }
}

// A box [0, size] split into nx x ny x nz cubes of six tetrahedra each
// (all about the cube diagonal, so neighbouring cubes share faces).
inline MeshSource StructuredBox(std::array<int, 3> cells, Vec3 size) {
    MeshSource s;
    const int nx = cells[0] + 1, ny = cells[1] + 1;
    auto id = [&](int i, int j, int k) { return uint32_t((k * ny + j) * nx + i); };
    for (int k = 0; k <= cells[2]; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                s.nodes.push_back({size[0] * i / cells[0], size[1] * j / cells[1], size[2] * k / cells[2]});
    const int permutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < cells[2]; ++k)
        for (int j = 0; j < cells[1]; ++j)
            for (int i = 0; i < cells[0]; ++i)
                for (const auto& p : permutations) {
                    std::array<int, 3> at = {i, j, k};
                    std::array<uint32_t, 4> t;
                    t[0] = id(at[0], at[1], at[2]);
                    for (int step = 0; step < 3; ++step) {
                        ++at[size_t(p[step])];
                        t[size_t(step) + 1] = id(at[0], at[1], at[2]);
                    }
                    s.tetrahedra.push_back(t);
                }
    // Positive orientation throughout.
    for (auto& t : s.tetrahedra)
        if (GeometryOf({s.nodes[t[0]], s.nodes[t[1]], s.nodes[t[2]], s.nodes[t[3]]}).det < 0) std::swap(t[1], t[2]);
    return s;
}

// The tetrahedra of a Gmsh fixture, in metres as imported.
inline MeshSource GmshFixture(const std::string& name) {
    Model m;
    Data data;
    const Status s = data.ImportMsh(m, std::string(NORVANTA_TEST_DATA) + "/" + name);
    EXPECT_TRUE(s.ok()) << s.reason();
    MeshSource source;
    if (!m.mesh) return source;
    source.nodes = m.mesh->nodeCoordinates;
    for (const MeshElement& t : m.mesh->tetrahedra) source.tetrahedra.push_back(t.nodes);
    return source;
}

// Moves the nodes off the box's faces by up to `fraction` of `spacing` in
// every direction, so that no element is regular.
inline void DistortInterior(MeshSource& s, double spacing, double fraction, unsigned seed) {
    Vec3 lo = s.nodes[0], hi = s.nodes[0];
    for (const Vec3& p : s.nodes)
        for (size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> shift(-fraction * spacing, fraction * spacing);
    for (Vec3& p : s.nodes) {
        bool interior = true;
        for (size_t a = 0; a < 3; ++a)
            interior = interior && p[a] > lo[a] + 1e-9 * spacing && p[a] < hi[a] - 1e-9 * spacing;
        if (interior)
            for (double& c : p) c += shift(random);
    }
}

// A table row's name as a test name.
inline constexpr auto CaseName = [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
};


}  // namespace norvanta::fem_test
