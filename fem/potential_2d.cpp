/*
 * Relaxes node values on a triangle mesh in place, so each update already uses the values computed
 * before it. Geometry and a node-to-triangle table are built once per call, then the sweeps visit
 * the triangles in list order. During a sweep a node's surface flag means that it has been
 * updated, so the first triangle to reach a node decides its local values. The loop reapplies the
 * boundary values after each sweep and stops on a small change or at the sweep limit.
 */
#include "fem/potential_2d.h"

#include <cmath>
#include <new>

#include "fem/boundary_values.h"
#include "fem/mesh_analysis.h"
#include "fem/potential_solver.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

// For the triangle (0,0), (1,0), (0,1), e is (-1,1), (0,-1), (1,0) and twiceArea is 1. The three
// edge vectors run round the triangle and sum to zero.
struct TriangleGeometry {
    // e[a]: the in-plane components of the edge opposite vertex a.
    std::array<std::array<double, 2>, 3> e{};
    double twiceArea = 0;    // W
    double edgeLength = 0;   // L: the edges whose mask flag is clear
};

double InPlaneDot(const std::array<double, 2>& p, const std::array<double, 2>& q) {
    return p[0] * q[0] + p[1] * q[1];
}

TriangleGeometry GeometryOfTriangle(const FemMesh& mesh, const MeshElement& triangle) {
    const Vec3* p[3];
    for (size_t k = 0; k < 3; ++k) p[k] = &mesh.nodeCoordinates[triangle.nodes[k]];
    TriangleGeometry g;
    for (size_t a = 0; a < 3; ++a) {
        const Vec3& from = *p[(a + 1) % 3];
        const Vec3& to = *p[(a + 2) % 3];
        g.e[a] = {to[0] - from[0], to[1] - from[1]};
    }
    // Length of the full three-dimensional cross product, so it is never negative, whatever the
    // order of the vertices.
    g.twiceArea = VecLength(Cross(Minus(*p[1], *p[0]), Minus(*p[2], *p[0])));
    // Flag k guards the edge from vertex k to vertex k + 1.
    for (size_t k = 0; k < 3; ++k)
        if (!triangle.edgeMask[k]) g.edgeLength += VecLength(Minus(*p[(k + 1) % 3], *p[k]));
    return g;
}

// The triangles holding each node, with the node's vertex in them.
struct Incidence {
    // Entries start[n] up to, but not including, start[n + 1] belong to node n.
    std::vector<uint32_t> start;  // per node, into `at`; one more entry than nodes
    std::vector<std::pair<uint32_t, uint8_t>> at;
};

Incidence IncidenceOf(const FemMesh& mesh) {
    Incidence in;
    in.start.assign(mesh.nodes.size() + 1, 0);
    // Counts go one slot up so that the running sum below turns them into start positions.
    // Triangles (0,1,2) and (0,2,3) give start = 0, 2, 3, 5, 6, and node 2 owns entries 3 and 4.
    for (const MeshElement& t : mesh.facets)
        for (size_t a = 0; a < 3; ++a) ++in.start[t.nodes[a] + 1];
    for (size_t n = 0; n < mesh.nodes.size(); ++n) in.start[n + 1] += in.start[n];
    in.at.resize(in.start.back());
    // Write positions advance in a copy, because start must keep the beginning of each node's
    // range.
    std::vector<uint32_t> next(in.start.begin(), in.start.end() - 1);
    for (size_t t = 0; t < mesh.facets.size(); ++t)
        for (size_t a = 0; a < 3; ++a) in.at[next[mesh.facets[t].nodes[a]]++] = {uint32_t(t), uint8_t(a)};
    return in;
}

// Keeps references to the model and its mesh, so both must outlive it. Node coordinates and
// triangle corners must not change between sweeps, since the tables are not rebuilt.
class Relaxation {
public:
    explicit Relaxation(Model& model) : model_(model), mesh_(*model.mesh) {
        geometry_.reserve(mesh_.facets.size());
        for (const MeshElement& t : mesh_.facets) geometry_.push_back(GeometryOfTriangle(mesh_, t));
        incidence_ = IncidenceOf(mesh_);
    }

    // One sweep; the sum of its squared changes.
    double Sweep() {
        double changes = 0;
        // Marks left by the previous sweep, or by other users of the flag, would make Triangle
        // skip those nodes.
        for (FemNode& node : mesh_.nodes) node.surface = 0;
        for (size_t t = 0; t < mesh_.facets.size(); ++t) Triangle(t, changes);
        return changes;
    }

private:
    FemNode& NodeOf(const MeshElement& t, size_t a) { return mesh_.nodes[t.nodes[a]]; }

    // The potential that solves node n's assembled equation; none when no
    // triangle of non-zero area holds it.
    bool AssembledPotential(uint32_t n, double& value) const {
        // Sets the node's row of the linear-triangle equations to zero and solves for its own
        // potential. The factor 1/2 common to the terms cancels and is left out. In the triangle
        // (0,0), (1,0), (0,1) with potentials 2 and 4 at the other vertices, vertex 0 has weighted
        // = -6 and diagonal = 2, which gives 3.
        double weighted = 0, diagonal = 0;
        for (uint32_t k = incidence_.start[n]; k < incidence_.start[n + 1]; ++k) {
            const auto [t, a] = incidence_.at[k];
            const TriangleGeometry& g = geometry_[t];
            if (g.twiceArea == 0) continue;
            for (size_t b = 0; b < 3; ++b)
                if (b != a)
                    weighted += InPlaneDot(g.e[b], g.e[a]) * mesh_.nodes[mesh_.facets[t].nodes[b]].potential /
                                g.twiceArea;
            diagonal += InPlaneDot(g.e[a], g.e[a]) / g.twiceArea;
        }
        if (diagonal == 0) return false;
        value = -weighted / diagonal;
        return true;
    }

    // The x and z components of the cross product of m and (p, q, 0), divided by
    // kMagneticConstant. The y component stays zero because Triangle reads only the other two.
    Vec3 Magnetisation(const MeshElement& t, size_t a) const {
        const int r = t.ownerRegion;
        const RegionRecord* owner = r >= 1 ? Region(model_, r) : nullptr;
        if (!owner || t.noMagnetisation) return {};
        const Vec3& m = owner->magnetisation;
        const double p = t.vertexVectors[0][a], q = t.vertexVectors[1][a];
        return {-m[2] * q / kMagneticConstant, 0, (m[0] * q - m[1] * p) / kMagneticConstant};
    }

    double Conductivity(const MeshElement& t) const {
        // An owner outside 1 to regionCount - 1 falls back to region 1.
        const int r = t.ownerRegion >= 1 && t.ownerRegion < model_.regionCount ? t.ownerRegion : 1;
        const RegionRecord* region = Region(model_, r);
        return region ? region->conductivity : 0.0;
    }

    // Updates those of the triangle's nodes that are not yet marked. The order matters: potentials
    // come first because the gradients use them, and the currents come before the vector values
    // because tx and tz contain them. A marked node is still read as a neighbour.
    void Triangle(size_t index, double& changes) {
        const MeshElement& t = mesh_.facets[index];
        const TriangleGeometry& g = geometry_[index];
        const double w = g.twiceArea;
        FemNode* node[3] = {&NodeOf(t, 0), &NodeOf(t, 1), &NodeOf(t, 2)};

        for (size_t a = 0; a < 3; ++a) {
            double value;
            if (node[a]->surface || node[a]->fixed || !AssembledPotential(t.nodes[a], value)) continue;
            changes += (node[a]->potential - value) * (node[a]->potential - value);
            node[a]->potential = value;
        }
        // Triangles without area carry no gradient, current or field.
        if (w != 0)
            for (size_t a = 0; a < 3; ++a) {
                FemNode& n = *node[a];
                if (n.surface || !n.fixed) continue;
                n.potentialGradient = {n.potential * g.e[a][1] / w, -n.potential * g.e[a][0] / w};
                const double sigma = Conductivity(t) * model_.meshThickness;
                n.conductionCurrent[0] = sigma * n.potentialGradient[0];
                n.conductionCurrent[1] = sigma * n.potentialGradient[1];
            }
        if (w != 0) {
            // Taken before the vector values below change, so the field belongs to the values with
            // which this triangle was reached.
            double bz = 0;
            for (size_t a = 0; a < 3; ++a)
                bz += -g.e[a][1] * node[a]->vectorPotential[1] - g.e[a][0] * node[a]->vectorPotential[0];
            bz /= w;
            for (size_t a = 0; a < 3; ++a)
                if (!node[a]->surface && !node[a]->fixed && !t.edgeMask[a])
                    node[a]->magneticField = {0, 0, bz / kMagneticConstant};
        }
        // Source terms shared by the three vertices: the mean magnetisation term times the edge
        // length, less the mean current times the area.
        const double area = w / 2;
        double tx = 0, tz = 0;
        for (size_t a = 0; a < 3; ++a) {
            const Vec3 m = Magnetisation(t, a);
            const Vec3& j = node[a]->conductionCurrent;
            tx += g.edgeLength * m[0] / 3 - area * j[0] / 3;
            tz += g.edgeLength * m[2] / 3 - area * j[2] / 3;
        }
        for (size_t a = 0; a < 3; ++a) {
            if (node[a]->surface) continue;
            Vec3& own = node[a]->vectorPotential;
            // The edge component is the divisor, so a zero one leaves the value alone. With e[1] =
            // (0,-1), vertex 1 gets a new component 1 but keeps its component 2.
            if (g.e[a][1] != 0) {
                double sum = tz;
                // Solves tz + sum of (e[b][0] * v0 + e[b][1] * v1) = 0 for the vertex's own v1,
                // where v0 and v1 are vectorPotential components. Its own v0 is known and stays in
                // the sum, so only the second term skips b == a.
                for (size_t b = 0; b < 3; ++b) {
                    sum += g.e[b][0] * node[b]->vectorPotential[0];
                    if (b != a) sum += g.e[b][1] * node[b]->vectorPotential[1];
                }
                const double v = sum / -g.e[a][1];
                changes += (own[1] - v) * (own[1] - v);
                own[1] = v;
            }
            if (g.e[a][0] != 0) {
                // Solves sum of e[b][0] * v2 = tx for the vertex's own component 2.
                double sum = tx;
                for (size_t b = 0; b < 3; ++b)
                    if (b != a) sum -= g.e[b][0] * node[b]->vectorPotential[2];
                const double v = sum / g.e[a][0];
                changes += (own[2] - v) * (own[2] - v);
                own[2] = v;
            }
        }
        // Marked only at the end, since an earlier mark would make the later steps of this same
        // triangle skip the node.
        for (FemNode* n : node) n->surface = 1;
    }

    Model& model_;
    FemMesh& mesh_;
    std::vector<TriangleGeometry> geometry_;
    Incidence incidence_;
};

}  // namespace

FemOutcome SolveFemPotential2D(Model& model, int* sweeps) {
    if (!(model.plasma || model.hasElectronics)) return GateNotMet();
    // Must precede Relaxation, whose tables use the node numbers unchecked.
    if (Status s = CheckTriangleIndices(model); !s) return Refused(s);
    if (sweeps) *sweeps = 0;
    try {
        Relaxation relaxation(model);
        for (int k = 1; k <= kMaxRelaxationSweeps; ++k) {
            // The total covers changes made by the sweep itself, not those made by the boundary
            // values set after it.
            const double changes = relaxation.Sweep();
            (void)SetFemBoundaryValues2D(model);
            if (sweeps) *sweeps = k;
            if (!(changes > kRelaxationStop)) break;
        }
    } catch (const std::bad_alloc&) {
        return Refused(Status::Fail("not enough memory for the relaxation of the triangle mesh"));
    }
    return Done();
}

}  // namespace norvanta
