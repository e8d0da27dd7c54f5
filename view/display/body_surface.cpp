/*
 * Marches cubes over a byte mask of body cells and turns each vertex it gets into a coloured point
 * on a body's surface. The public builders differ only in the source function, minimum and range
 * they hand to BuildBodySurface, which does the rest into m.bodySurface. Minimum and range are
 * read from the Model as they stand, so the matching function of ranges.cpp has to run first. The
 * lattice midpoint of a new vertex serves as a key to its edge and is then overwritten with the
 * ray hit.
 */
#include "view/display/body_surface.h"

#include <cmath>
#include <limits>
#include <vector>

#include "solver/geometry/cut_slots.h"
#include "view/display/cell_prefetch.h"
#include "view/display/quantities.h"

namespace norvanta {
namespace {

// The cell that gives a vertex its region, and the vertex's value.
struct VertexSource {
    const FluidCell* cell;
    double value;
};

// Two neighbouring cells, upper being one index after lower along axis. The members are references
// into the grid, so they hold only while its cells stay in place.
struct EdgeEnds {
    const FluidCell& lower;
    const FluidCell& upper;
    int axis;
};

// Crossed on the lower cell decides which end is the body side, and the region comes from that
// end. Incompressible runs multiply the stored pressure by a density: the body end's own only if
// its fluid fraction is exactly 1, otherwise that of the opposite end. A body end with pressure 2
// and fraction 0 beside a cell of density 1000 gives 2000.
VertexSource PressureSource(const Model& m, const EdgeEnds& e) {
    const bool lowerInBody = Crossed(e.lower, e.axis, Crossing::Leaving, 0);
    const FluidCell& body = lowerInBody ? e.lower : e.upper;
    const FluidCell& other = lowerInBody ? e.upper : e.lower;
    if (m.compressible) return {&body, body.pressure};
    return {&body, body.pressure * (body.fluidFraction == 1.0 ? body.density : other.density)};
}

// The lower end wins when its material row is nonzero; otherwise the upper end is returned without
// a look at its own row.
const FluidCell& FluidEnd(const EdgeEnds& e) { return e.lower.materialRow != 0 ? e.lower : e.upper; }

VertexSource TemperatureSource(const Model& m, const EdgeEnds& e) {
    const FluidCell& cell = m.compressible ? e.upper : FluidEnd(e);
    return {&cell, cell.temperature};
}

VertexSource VorticitySource(const Model&, const EdgeEnds& e) {
    const FluidCell& cell = FluidEnd(e);
    return {&cell, cell.vorticity};
}

VertexSource DensitySource(const Model&, const EdgeEnds& e) {
    const FluidCell& cell = FluidEnd(e);
    return {&cell, cell.density};
}

using ChooseSource = VertexSource (*)(const Model&, const EdgeEnds&);

constexpr int kOwnCorner = 5;  // a cube makes the vertices of the edges at its corner 5

// Both tests are needed: the count says that the axis has a hit in layer 0, and the null test
// covers the hit record that BuildBodySurface dereferences later.
bool HasFirstHit(const Model& m, const GridView<FluidCell>& cells, int i, int j, int k, int axis) {
    return cells(i, j, k).hitCount[0][axis] > 0 && m.fluidGrid.Hits(cells.Offset(i, j, k), 0) != nullptr;
}

Status BuildBodySurface(Model& m, ChooseSource choose, double min, double range) {
    if (!m.fluidGrid.allocated()) return Status::Ok();
    IsoSurface& surface = m.bodySurface;
    const GridView<FluidCell> cells = m.fluidGrid.view();
    const std::array<int32_t, 3> nodes = surface.NodeCounts();
    if (!surface.Created() || nodes[0] < cells.nx || nodes[1] < cells.ny || nodes[2] < cells.nz)
        return Status::Fail("the body surface is not made for this grid");
    // Cleared only after the size check, so a failed check leaves the surface as it was.
    surface.Clear();
    constexpr double kNoHit = std::numeric_limits<double>::quiet_NaN();
    // The cells' body flags in one pass, so that the cubes read bytes, not cells.
    std::vector<uint8_t> body(cells.size());
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) {
                PrefetchAhead(cells, i, j, k, cells.nz, &FluidCell::fluidFraction);
                body[cells.Offset(i, j, k)] = cells(i, j, k).fluidFraction == 0;
            }
    // Distances in the flat array from a cube's first cell to its corners. One set serves every
    // cube, which relies on Offset being linear in i, j and k.
    std::array<size_t, 8> cornerOffset{};
    for (int c = 0; c < 8; ++c) {
        const std::array<int, 3>& o = kCubeCorners[size_t(c)];
        cornerOffset[size_t(c)] = cells.Offset(o[0], o[1], o[2]);
    }
    // The cube marches on 0 (fluid) and 1 (body) at level 0.5 over corners
    // in lattice units, so each vertex it makes lies at its edge's midpoint:
    // the midpoint names the edge, whose first hit then places the vertex.
    std::array<double, 8> values{};
    std::array<Vec3, 8> corners{};
    for (int i = 3; i < cells.nx - 3; ++i)
        for (int j = 3; j < cells.ny - 3; ++j)
            for (int k = 3; k < cells.nz - 3; ++k) {
                const uint8_t* cube = &body[cells.Offset(i, j, k)];
                // Bit c is set when corner c lies in a body. Codes 0 and 255 have all corners on
                // one side, so no surface passes and the cube is skipped before any corner is set
                // up.
                unsigned code = 0;
                for (int c = 0; c < 8; ++c) code |= unsigned(cube[cornerOffset[size_t(c)]]) << c;
                if (code == 0 || code == 255) continue;
                for (int c = 0; c < 8; ++c) {
                    const std::array<int, 3>& o = kCubeCorners[size_t(c)];
                    // A set bit, a body corner, gets 0.0 and any other corner 1.0, which puts
                    // level 0.5 halfway along an edge between the two.
                    values[size_t(c)] = code >> c & 1 ? 0.0 : 1.0;
                    corners[size_t(c)] = {double(i + o[0]), double(j + o[1]), double(k + o[2])};
                }
                // An edge whose lower cell holds no hit gets no vertex; its
                // lower end is the corner other than 5.
                for (const std::array<int, 2>& edge : kCubeEdges) {
                    if (edge[0] != kOwnCorner && edge[1] != kOwnCorner) continue;
                    const int lower = edge[0] == kOwnCorner ? edge[1] : edge[0];
                    const std::array<int, 3>& o = kCubeCorners[size_t(lower)];
                    const std::array<int, 3>& p = kCubeCorners[kOwnCorner];
                    // The two ends of a cube edge differ in one coordinate, and that one is the
                    // axis whose hit is looked up.
                    const int axis = o[0] != p[0] ? 0 : o[1] != p[1] ? 1 : 2;
                    if (!HasFirstHit(m, cells, i + o[0], j + o[1], k + o[2], axis)) values[size_t(lower)] = kNoHit;
                }
                // Remembered so that the loop below touches only the vertices this cube adds;
                // earlier ones already hold hit positions, from which their edge can no longer be
                // read.
                const int32_t first = surface.VertexCount();
                // The first layer of cubes only makes vertices: the cubes below
                // it made none for it to share.
                const bool boundary = i == 3 || j == 3 || k == 3;
                if (Status made = surface.MakeCubeVertices(corners, values, boundary, {i, j, k}, code, 0.5); !made)
                    return made;
                for (int32_t v = first; v < surface.VertexCount(); ++v) {
                    IsoVertex& vertex = surface.Vertices()[size_t(v)];
                    std::array<int, 3> low{};
                    int axis = 0;
                    // A midpoint has one half-integer coordinate, which gives the axis, while
                    // flooring gives the lower cell: (4.5, 7, 9) yields low (4, 7, 9), axis 0 and
                    // the upper cell (5, 7, 9).
                    for (int a = 0; a < 3; ++a) {
                        low[a] = int(std::floor(vertex.position[a]));
                        if (vertex.position[a] != low[a]) axis = a;
                    }
                    const FluidCell& lower = cells(low[0], low[1], low[2]);
                    const FluidCell& upper = cells(low[0] + (axis == 0), low[1] + (axis == 1), low[2] + (axis == 2));
                    const CellHits& hits = *m.fluidGrid.Hits(cells.Offset(low[0], low[1], low[2]), 0);
                    // Must follow the reading of low and axis, since it replaces the midpoint they
                    // come from.
                    vertex.position = hits.rayHits[axis][0];
                    vertex.normal = hits.hitNormals[axis][0];
                    const VertexSource source = choose(m, {lower, upper, axis});
                    vertex.regionId = source.cell->regionId;
                    vertex.colour = ColourMap(source.value, min, range);
                }
            }
    return Status::Ok();
}

}  // namespace

// The physical pair fits PressureSource, which yields density times pressure or, in compressible
// runs, the stored pressure.
Status BuildPressureSurface(Model& m) {
    return BuildBodySurface(m, PressureSource, m.physicalPressureMin, m.physicalPressureRange);
}

Status BuildTemperatureSurface(Model& m) {
    return BuildBodySurface(m, TemperatureSource, m.temperatureMin, m.temperatureRange);
}

// The cell values are themselves written by ComputeVorticityField, so that call has to precede
// this one for colours and limits to belong to the current velocities.
Status BuildVorticitySurface(Model& m) {
    return BuildBodySurface(m, VorticitySource, m.vorticityMin, m.vorticityRange);
}

Status BuildDensitySurface(Model& m) {
    return BuildBodySurface(m, DensitySource, m.densityMin, m.densityRange);
}

}  // namespace norvanta
