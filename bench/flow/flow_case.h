#pragma once
// What the flow cases of bench_flow share: a body imported from its STL
// file, its picked faces as selection groups, the grid the mesh dialog lays
// around it, the run through AdvanceFrame, and samples of the result.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/data.h"
#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "model/vec_ops.h"
#include "solver/advance/frame_advance.h"

namespace norvanta::flow_bench {

inline void Figure(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.6g %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Fluid {
    double viscosity;  // m2/s
    double density;    // kg/m3
};

// The body of bench/flow/<name>.stl, imported as the program imports it
// (millimetres to metres, centred on the origin), with the Enclosure, the
// Environment of the primary fluid and `objects` further regions.
inline std::unique_ptr<Model> ImportBody(const std::string& name, const Fluid& fluid, int objects = 0) {
    auto m = std::make_unique<Model>();
    Data data;
    const std::string path = std::string(NORVANTA_BENCH_DIR) + "/flow/" + name + ".stl";
    if (const Status read = data.ImportStl(*m, path); !read) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), read.reason().c_str());
        return nullptr;
    }
    MaterialRecord& material = m->materials[size_t(m->primaryFluid)];
    material.viscosity = fluid.viscosity;
    material.density = fluid.density;
    m->regionCount = 2 + objects;
    for (int r = 0; r < m->regionCount; ++r)
        m->regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(*m, r));
    m->solveVelocity = true;
    m->solveTemperature = false;
    m->hasTemperature = false;
    return m;
}

inline Vec3 FacetNormal(const MeshElement& f) {
    return Cross(Minus(f.vertices[1], f.vertices[0]), Minus(f.vertices[2], f.vertices[0]));
}

// A selection group of the facets that `picked` accepts, as picking and
// "Apply" leave it: the faces' surface type, the ordinals (the first is
// the seed, which the member count leaves out) and the group's area.
inline bool AddGroup(Model& m, SurfaceType type, const std::function<bool(const MeshElement&)>& picked) {
    SelectionGroups& groups = *m.selectionGroups;
    if (groups.groupCount >= kMaxSelectionGroups) return false;
    const int g = groups.groupCount;
    int count = 0;
    double area = 0;
    for (size_t n = 0; n < m.mesh->facets.size(); ++n) {
        MeshElement& f = m.mesh->facets[n];
        if (!picked(f) || count >= kMaxGroupMembers) continue;
        f.surfaceType = type;
        groups.groupMembers[size_t(g)][size_t(count++)] = uint32_t(n);
        area += VecLength(FacetNormal(f)) / 2;
    }
    if (count == 0) return false;
    groups.groupMemberCount[size_t(g)] = count - 1;
    groups.groupArea[size_t(g)] = area;
    ++groups.groupCount;
    return true;
}

// Facets lying in the plane x_axis = value of the centred geometry.
inline std::function<bool(const MeshElement&)> OnPlane(int axis, double value) {
    return [axis, value](const MeshElement& f) {
        const double tolerance = 1e-9 + 1e-9 * std::fabs(value);
        for (int v = 0; v < 3; ++v)
            if (std::fabs(f.vertices[size_t(v)][size_t(axis)] - value) > tolerance) return false;
        return true;
    };
}

// The mesh dialog's grid with these mesh numbers, the lattice, and the
// run settings every case shares.
inline bool LayGrid(Model& m, const std::array<int32_t, 3>& meshNumber, double dt) {
    m.meshNumber = meshNumber;
    LayGridAroundGeometry(m, meshNumber);
    m.timeIncrement = dt;
    if (!AllocateCellGrid(m) || !InitializeLattice(m)) return false;
    m.meshSet = m.boundarySet = true;
    m.baseTimeIncrement = dt;
    m.inverseTimeIncrement = 1 / dt;
    m.saveInterval = 1e30;
    m.running = true;
    return true;
}

// The program's calls, with `afterPatches` (the case's own boundary values)
// after each geometry update, and the seconds the pressure steps took.
struct CaseRun {
    Data data;
    AdvanceCalls calls;
    double pressureSeconds = 0;
};

inline std::unique_ptr<CaseRun> MakeRun(Model& m, std::function<void()> afterPatches = {}) {
    auto run = std::make_unique<CaseRun>();
    run->calls = SolverAdvanceCalls(m, run->data);
    if (afterPatches)
        run->calls.updateGeometryForStep = [geometry = run->calls.updateGeometryForStep, afterPatches] {
            const Status updated = geometry();
            if (updated) afterPatches();
            return updated;
        };
    auto pressure = run->calls.stepPressure;
    CaseRun* self = run.get();
    run->calls.stepPressure = [pressure, self] {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = pressure();
        self->pressureSeconds += SecondsSince(start);
        return ok;
    };
    return run;
}

// One step through the frame advance; false (with the reason on standard
// error) when the run stopped or the call made no step.
inline bool Advance(Model& m, const CaseRun& run) {
    if (AdvanceFrame(m, run.calls) && m.running) return true;
    std::fprintf(stderr, "step %d: %s\n", m.stepCount,
                 m.runStopReason.empty() ? "no step made" : m.runStopReason.c_str());
    return false;
}

// Trilinear interpolation of a cell field from the cell centres.
template <class Field>
double Sample(const Model& m, const Vec3& p, Field field) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    const int n[3] = {cells.nx, cells.ny, cells.nz};
    int base[3];
    double w[3];
    for (size_t a = 0; a < 3; ++a) {
        const double s = (p[a] - m.gridMin[a]) / m.cellSize[a];
        base[a] = std::clamp(int(std::floor(s)), 0, n[a] - 2);
        w[a] = s - base[a];
    }
    double sum = 0;
    for (int c = 0; c < 8; ++c) {
        const int di = c & 1, dj = (c >> 1) & 1, dk = (c >> 2) & 1;
        const double weight = (di ? w[0] : 1 - w[0]) * (dj ? w[1] : 1 - w[1]) * (dk ? w[2] : 1 - w[2]);
        sum += weight * field(cells(base[0] + di, base[1] + dj, base[2] + dk));
    }
    return sum;
}

inline double CentreOf(const Model& m, int axis, int index) {
    return m.gridMin[size_t(axis)] + index * m.cellSize[size_t(axis)];
}

// The length of cell `index` along the axis that lies within [low, high].
inline double ClippedWidth(const Model& m, int axis, int index, double low, double high) {
    const double c = CentreOf(m, axis, index), h = m.cellSize[size_t(axis)];
    return std::max(0.0, std::min(high, c + h / 2) - std::max(low, c - h / 2));
}

inline bool WholeFluid(const Model& m, const FluidCell& c) {
    return c.materialRow == m.primaryFluid && c.fluidFraction == 1.0;
}

inline long FluidCellCount(const Model& m) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    long count = 0;
    for (size_t n = 0; n < cells.size(); ++n) count += WholeFluid(m, cells.data[n]) ? 1 : 0;
    return count;
}

// The cell counts the parent turns into memory per cell, and the bytes the
// flow grids hold, apart from the selection block and the display surfaces.
inline void GridFigures(const Model& m, const std::string& prefix) {
    const double cells = double(m.fluidGrid.size());
    Figure(prefix + "_grid_cells", cells, "cells");
    Figure(prefix + "_fluid_cells", double(FluidCellCount(m)), "cells");
    const double gridBytes =
        double(m.fluidGrid.AllocatedBytes() + m.pressureGradientGrid.size() * sizeof(PressureGradient));
    Figure(prefix + "_flow_grid_bytes_per_cell", gridBytes / cells, "B");
    Figure(prefix + "_restarts", m.restartCount, "(each with dt0 / 10)");
    Figure(prefix + "_final_dt", m.baseTimeIncrement, "s");
}

}  // namespace norvanta::flow_bench
