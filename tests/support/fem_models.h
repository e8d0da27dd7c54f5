#pragma once
// Engineering models built in code as the panel builds them: triangle meshes
// held at given potentials, and the bar with its regions, controls and
// applied faces. The tests and the program that writes the examples share
// them.
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/data.h"
#include "model/model.h"
#include "model/region_commands.h"

namespace norvanta::fem_models {

struct TriangleSource {
    std::vector<Vec3> nodes;
    std::vector<std::array<uint32_t, 3>> triangles;
};

// [0, width] x [0, height] in nx x ny squares, each split along its rising diagonal.
inline TriangleSource StructuredRectangle(int nx, int ny, double width, double height) {
    TriangleSource s;
    auto id = [nx](int i, int j) { return uint32_t(j * (nx + 1) + i); };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) s.nodes.push_back({width * i / nx, height * j / ny, 0});
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            s.triangles.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            s.triangles.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    return s;
}

// The ring a <= r <= b in nr rings of nt cells around, two triangles each.
inline TriangleSource Annulus(double a, double b, int nr, int nt) {
    TriangleSource s;
    auto id = [nt](int i, int k) { return uint32_t(i * nt + k % nt); };
    for (int i = 0; i <= nr; ++i)
        for (int k = 0; k < nt; ++k) {
            const double r = a + (b - a) * i / nr, theta = 2 * M_PI * k / nt;
            s.nodes.push_back({r * std::cos(theta), r * std::sin(theta), 0});
        }
    for (int i = 0; i < nr; ++i)
        for (int k = 0; k < nt; ++k) {
            s.triangles.push_back({id(i, k), id(i + 1, k), id(i + 1, k + 1)});
            s.triangles.push_back({id(i, k), id(i + 1, k + 1), id(i, k + 1)});
        }
    return s;
}

// The nodes and three-node triangles of a Gmsh 2.2 text file, as written.
inline TriangleSource GmshTriangles(const std::string& path) {
    TriangleSource s;
    std::ifstream in(path);
    std::string line;
    std::vector<int64_t> numbers;
    while (std::getline(in, line)) {
        if (line == "$Nodes") {
            size_t count = 0;
            in >> count;
            for (size_t n = 0; n < count; ++n) {
                int64_t number;
                Vec3 p;
                in >> number >> p[0] >> p[1] >> p[2];
                if (size_t(number) >= numbers.size()) numbers.resize(size_t(number) + 1, -1);
                numbers[size_t(number)] = int64_t(s.nodes.size());
                s.nodes.push_back(p);
            }
        } else if (line == "$Elements") {
            size_t count = 0;
            in >> count;
            std::getline(in, line);
            for (size_t e = 0; e < count && std::getline(in, line); ++e) {
                std::istringstream fields(line);
                int number, type, tags;
                fields >> number >> type >> tags;
                for (int t = 0; t < tags; ++t) fields >> number;
                if (type != 2) continue;
                std::array<uint32_t, 3> triangle;
                for (uint32_t& n : triangle) {
                    size_t node;
                    fields >> node;
                    n = uint32_t(numbers.at(node));
                }
                s.triangles.push_back(triangle);
            }
        }
    }
    return s;
}

// An engineering model whose mesh has these nodes, at rest, and no elements yet.
inline std::unique_ptr<Model> NodesModel(const std::vector<Vec3>& nodes) {
    auto m = std::make_unique<Model>();
    m->analysisKind = AnalysisKind::FiniteElement;
    m->mesh = std::make_unique<FemMesh>();
    m->mesh->nodeCoordinates = nodes;
    m->mesh->nodes.assign(nodes.size(), FemNode{});
    m->mesh->nodeCount = int32_t(nodes.size());
    return m;
}

// An engineering model on a triangle mesh with the Enclosure and the
// Environment, its box around the nodes.
inline std::unique_ptr<Model> TriangleModel(const TriangleSource& source) {
    auto m = NodesModel(source.nodes);
    FemMesh& mesh = *m->mesh;
    for (const auto& t : source.triangles) {
        MeshElement& e = AppendTriangle(mesh, source.nodes[t[0]], source.nodes[t[1]], source.nodes[t[2]], 0);
        e.nodes = {t[0], t[1], t[2], 0};
    }
    m->regionCount = 2;
    (void)CreateRegionRecords(*m);
    m->gridMin = m->gridMax = source.nodes.front();
    for (const Vec3& p : source.nodes)
        for (size_t c = 0; c < 3; ++c) {
            m->gridMin[c] = std::min(m->gridMin[c], p[c]);
            m->gridMax[c] = std::max(m->gridMax[c], p[c]);
        }
    for (size_t c = 0; c < 3; ++c) {
        m->halfExtent[c] = (m->gridMax[c] - m->gridMin[c]) / 2;
        m->geometryExtent[c] = m->gridMax[c] - m->gridMin[c];
    }
    m->geometryPresent = true;
    m->view.geometryLoaded = true;
    m->view.zoom = 10;
    for (size_t c = 0; c < 3; ++c) {
        m->view.lightPositions[0][c] = float(1.5 * m->gridMin[c]);
        m->view.lightPositions[1][c] = float(1.5 * m->gridMax[c]);
    }
    m->view.lightPositions[0][3] = m->view.lightPositions[1][3] = 1;
    return m;
}

// Fixes every node that `held` gives a value at that value, and marks the
// edges between two fixed nodes as carrying boundary values. With owner
// region `region` (0: none) the edges take that region's voltage, else the
// potential of their first node.
inline void HoldNodes(Model& m, const std::function<std::optional<double>(const Vec3&)>& held, int region = 0) {
    FemMesh& mesh = *m.mesh;
    std::vector<uint8_t> now(mesh.nodes.size(), 0);
    for (size_t n = 0; n < mesh.nodes.size(); ++n)
        if (const std::optional<double> value = held(mesh.nodeCoordinates[n])) {
            mesh.nodes[n].fixed = 1;
            mesh.nodes[n].potential = *value;
            now[n] = 1;
        }
    for (MeshElement& t : mesh.facets)
        for (size_t e = 0; e < 3; ++e)
            if (now[t.nodes[e]] && now[t.nodes[(e + 1) % 3]]) {
                t.boundaryEdge()[e] = 1;
                if (region) t.ownerRegion = region;
            }
}

// A new object with the scene tree's defaults and one control.
inline RegionRecord& AddControlledObject(Model& m, ControlKind kind) {
    // The scene tree makes the counted regions' records before it adds one.
    (void)CreateRegionRecords(m);
    (void)AddObject(m, m.regionCount, -1);
    const int r = m.regionCount - 1;
    (void)AddControl(m, r, kind);
    return *Region(m, r);
}

// Applies region r to the exposed tetrahedron faces whose corners all pass
// `where`, as picking and "Apply" do: face region, type 200 and the regions
// of its vertices.
inline void ApplyFaces(Model& m, int r, const std::function<bool(const Vec3&)>& where) {
    for (MeshElement& t : m.mesh->tetrahedra)
        for (size_t f = 0; f < 4; ++f) {
            if (t.faceShared[f]) continue;
            bool inside = true;
            for (int k : kTetrahedronFaces[f]) inside = inside && where(t.vertices[size_t(k)]);
            if (!inside) continue;
            t.faceRegions[f] = r;
            t.faceTypes[f] = 200;
            for (int k : kTetrahedronFaces[f]) t.vertexRegions[size_t(k)] = r;
        }
}

// The bar of examples/bar.msh, imported: x runs from -0.05 to 0.05 m.
constexpr double kBarHalfLength = 0.05;
inline bool AtBarStart(const Vec3& p) { return p[0] < -kBarHalfLength + 1e-9; }
inline bool AtBarEnd(const Vec3& p) { return p[0] > kBarHalfLength - 1e-9; }

// Held at its start, pulled down at its end with `newtons`.
inline void HoldAndLoadBar(Model& m, double newtons, bool held = true) {
    if (held) {
        RegionRecord& hold = AddControlledObject(m, ControlKind::Displacement);
        hold.displacement = {0, 0, 0};
        ApplyFaces(m, m.regionCount - 1, AtBarStart);
    }
    RegionRecord& load = AddControlledObject(m, ControlKind::Force);
    load.force = {0, 0, -newtons};
    ApplyFaces(m, m.regionCount - 1, AtBarEnd);
}

// Its two ends at two temperatures.
inline void HeatBarEnds(Model& m, double startKelvin, double endKelvin) {
    AddControlledObject(m, ControlKind::Temperature).temperature = startKelvin;
    ApplyFaces(m, m.regionCount - 1, AtBarStart);
    AddControlledObject(m, ControlKind::Temperature).temperature = endKelvin;
    ApplyFaces(m, m.regionCount - 1, AtBarEnd);
}

// Its two ends at two voltages, the bar conducting.
inline void ElectrodesOnBar(Model& m, double startVolts, double endVolts) {
    for (auto [volts, where] : {std::pair{startVolts, &AtBarStart}, std::pair{endVolts, &AtBarEnd}}) {
        AddControlledObject(m, ControlKind::Electronics).voltage = volts;
        ApplyFaces(m, m.regionCount - 1, where);
    }
    for (MeshElement& t : m.mesh->tetrahedra) t.ownerRegion = m.regionCount - 1;
}

// A plate of 40 x 20 mm about the origin, as the importers centre a mesh,
// with an electrode along each short side.
inline std::unique_ptr<Model> ElectrodePlate(double leftVolts, double rightVolts) {
    TriangleSource plate = StructuredRectangle(16, 8, 0.04, 0.02);
    for (Vec3& p : plate.nodes) p = {p[0] - 0.02, p[1] - 0.01, 0};
    auto m = TriangleModel(plate);
    const int left = m->regionCount;
    AddControlledObject(*m, ControlKind::Electronics).voltage = leftVolts;
    AddControlledObject(*m, ControlKind::Electronics).voltage = rightVolts;
    HoldNodes(*m, [&](const Vec3& p) { return p[0] < -0.02 + 1e-9 ? std::optional(leftVolts) : std::nullopt; }, left);
    HoldNodes(*m, [&](const Vec3& p) { return p[0] > 0.02 - 1e-9 ? std::optional(rightVolts) : std::nullopt; },
              left + 1);
    return m;
}

}  // namespace norvanta::fem_models
