/*
 * Turns region voltages and temperatures into node potentials ahead of a finite element solve.
 * Both entry points test the model's controls and the mesh's node indices first, then empty the
 * contribution lists held on the nodes, walk the elements to refill them, and write the potentials
 * in a last pass. The triangle path relies on fixed flags already set on the nodes and merges
 * their values by a fit, while the tetrahedron path sets those flags itself and uses the first
 * contribution.
 */
#include "fem/boundary_values.h"

#include <cmath>

#include "fem/mesh_analysis.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

// Appends a contribution unless the node already holds as many as it can;
// the rest are dropped, so the first ones decide.
void AddContribution(FemNode& node, double value, const Vec3& position, const Vec3& normal) {
    if (node.contributionCount >= uint32_t(kMaxNodeContributions)) return;
    const size_t c = node.contributionCount++;
    node.contributionValues[c] = value;
    node.contributionPositions[c] = position;
    node.contributionNormals[c] = normal;
}

// The value of a linear field through the contribution positions whose
// gradient best fits the values, read along the normals; the first value
// where the fit has no answer.
double MergedValue(const FemNode& node) {
    const size_t count = node.contributionCount;
    const double first = node.contributionValues[0];
    if (count <= 1) return first;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sxv = 0, syv = 0;
    for (size_t c = 0; c < count; ++c) {
        const double x = node.contributionPositions[c][0], y = node.contributionPositions[c][1];
        const double v = node.contributionValues[c];
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        sxv += x * v;
        syv += y * v;
    }
    // The fit has no constant term, so d is zero when the positions lie on one axis through the
    // origin, such as (1, 0) and (-1, 0) from two edges in line.
    const double d = syy * sxx - sxy * sxy;
    if (d == 0.0 || !std::isfinite(d)) return first;
    const double a = (syy * sxv - sxy * syv) / d, b = (sxx * syv - sxy * sxv) / d;
    // The same fit with every value replaced by 1. It gives the scale for the result: if all
    // values equal v, then a = v * alpha and b = v * beta, and the merge returns v.
    const double alpha = (syy * sx - sxy * sy) / d, beta = (sxx * sy - sxy * sx) / d;
    double ts = 0, ss = 0;
    for (size_t c = 0; c < count; ++c) {
        const Vec3& n = node.contributionNormals[c];
        const double s = n[0] * alpha + n[1] * beta, t = n[0] * a + n[1] * b;
        ts += t * s;
        ss += s * s;
    }
    // Values 10 at (1, 0) with normal (0, 1) and 20 at (0, 1) with normal (-1, 0) give t = 20, -10
    // and s = 1, -1, so 30 / 2 = 15.
    const double merged = ts / ss;
    return ss != 0.0 && std::isfinite(merged) ? merged : first;
}

}  // namespace

FemOutcome SetFemBoundaryValues2D(Model& model) {
    if (!(model.plasma || model.hasElectronics)) return GateNotMet();
    if (Status s = CheckTriangleIndices(model); !s) return Refused(s);
    FemMesh& mesh = *model.mesh;
    for (FemNode& node : mesh.nodes) {
        node.contributionCount = 0;
        // A fixed node that no marked edge reaches ends with potential 0 through this reset.
        node.contributionValues[0] = node.contributionValues[1] = node.contributionValues[2] = 0.0;
    }
    for (const MeshElement& triangle : mesh.facets)
        for (size_t e = 0; e < 3; ++e) {
            if (!triangle.boundaryEdge()[e]) continue;
            const size_t a = e, b = (e + 1) % 3;
            FemNode& first = mesh.nodes[triangle.nodes[a]];
            const RegionRecord* owner = triangle.ownerRegion >= 1 ? Region(model, triangle.ownerRegion) : nullptr;
            // Without an owner region the edge keeps its first node's present potential, for both
            // ends. Potentials are therefore not written until every edge has been read.
            const double value = owner ? owner->voltage : first.potential;
            for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
                const Vec3& p = triangle.vertices[from];
                const Vec3& q = triangle.vertices[to];
                const Vec3 d = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
                // The position is the edge's midpoint relative to the receiving node. The normal
                // flips with the direction, which leaves the products in the merge unchanged.
                AddContribution(mesh.nodes[triangle.nodes[from]], value, {d[0] / 2, d[1] / 2, d[2] / 2},
                                VecNormalizeSafe({-d[1], d[0], 0.0}));
            }
        }
    for (FemNode& node : mesh.nodes)
        if (node.fixed) node.potential = MergedValue(node);
    return Done();
}

FemOutcome SetFemBoundaryValues3D(Model& model) {
    if (!(model.plasma || model.hasElectronics || model.hasTemperature)) return GateNotMet();
    if (Status s = CheckTetrahedronIndices(model); !s) return Refused(s);
    if (model.hasTemperature) model.displayQuantity = DisplayQuantity::Temperature;
    // Comes second so that voltage wins when both controls are on, as the electric problem does
    // below.
    if (model.hasElectronics) model.displayQuantity = DisplayQuantity::Voltage;
    const bool electric = model.hasElectronics;
    model.scalarProblem = electric ? ScalarProblem::Electric : ScalarProblem::Thermal;
    FemMesh& mesh = *model.mesh;
    for (FemNode& node : mesh.nodes) {
        node.contributionCount = 0;
        node.surface = 0;
        node.fixed = 0;
    }
    for (const MeshElement& t : mesh.tetrahedra)
        for (size_t f = 0; f < 4; ++f) {
            if (t.faceShared[f]) continue;
            const auto& face = kTetrahedronFaces[f];
            Vec3 centroid{};
            for (int k : face) {
                // Marked for every exposed face, before the region test, so a surface node need
                // not be fixed.
                mesh.nodes[t.nodes[size_t(k)]].surface = 1;
                for (size_t c = 0; c < 3; ++c) centroid[c] += t.vertices[size_t(k)][c];
            }
            for (double& c : centroid) c /= 3.0;
            const RegionRecord* region = t.faceRegions[f] >= 2 ? Region(model, t.faceRegions[f]) : nullptr;
            if (!region || !(electric ? region->electronicsControl : region->temperatureControl)) continue;
            const double value = electric ? region->voltage : region->temperature;
            for (int k : face) {
                FemNode& node = mesh.nodes[t.nodes[size_t(k)]];
                AddContribution(node, value, centroid, t.faceNormals[f]);
                node.fixed = 1;
            }
        }
    for (FemNode& node : mesh.nodes) node.potential = node.contributionValues[0];
    return Done();
}

}  // namespace norvanta
