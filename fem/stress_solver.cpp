/*
 * Computes the static elastic response of a tetrahedron mesh, from boundary marks to nodal
 * stresses. SetStressBoundaryConditions marks the held nodes and must run before SolveStress,
 * which reads those marks. SolveStress checks material, loads and holds, gathers body and face
 * loads at the nodes, solves for the displacements and derives strain and stress per element. The
 * MeshAnalysis made at its start is shared by the later steps, which take element volumes,
 * gradients and the list of solid elements from it. Bad input comes back as a refusal with a
 * reason.
 */
#include "fem/stress_solver.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "fem/mesh_analysis.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

struct Elasticity {
    double shearModulus = 0;  // G
    double lambdaRatio = 0;   // lambda' = nu / (1 - 2 nu); Lame's lambda is 2 G lambda'
    double density = 0;
};

bool Finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The checks are written as negated conditions so that a NaN fails them too. The bounds on nu keep
// both divisors, nu + 1 and 1 - 2 nu, above zero.
Status ReadElasticity(const Model& model, Elasticity& elasticity) {
    const MaterialRecord* solid = MaterialRow(model, model.fluidMaterialCount + 2);
    if (!solid || !solid->isSolid) return Status::Fail("the material table has no solid row after the fluids");
    const double e = solid->youngModulus, nu = solid->poissonRatio;
    if (!(std::isfinite(e) && e > 0)) return Status::Fail("Young's modulus of the first solid must be positive");
    if (!(nu > -1 && nu < 0.5)) return Status::Fail("Poisson's ratio of the first solid must lie between -1 and 0.5");
    const RegionRecord* environment = Region(model, 1);
    if (!environment) return Status::Fail("the model has no Environment region for the density");
    if (!std::isfinite(environment->density)) return Status::Fail("the density of the Environment is not finite");
    // For E = 2.6 and nu = 0.3 this gives G = 1.3 / 1.3 = 1 and lambda' = 0.3 / 0.4 = 0.75, so
    // Lame's lambda is 1.5.
    elasticity = {e * 0.5 / (nu + 1.0), nu / (1.0 - 2.0 * nu), environment->density};
    return Status::Ok();
}

// A rotation as NodalLoads needs it: the axis has unit length, and the speed is stored squared
// because the outward load does not depend on the sense of rotation.
struct Rotation {
    Vec3 centre, axis;
    double omegaSquared;
};

// Validates the values of each region from index 2 up, but only for the controls that are switched
// on, and collects the rotations. Region 1, the Environment, is read by ReadElasticity instead.
Status ReadLoads(const Model& model, std::vector<Rotation>& rotations) {
    if (!Finite(model.boundarySettings.acceleration)) return Status::Fail("the acceleration is not finite");
    for (int r = 2; r < model.regionCount; ++r) {
        const RegionRecord* region = Region(model, r);
        if (!region) continue;
        const std::string name(RecordName(region->name));
        if (region->forceControl && !Finite(region->force)) return Status::Fail("the force of " + name + " is not finite");
        if (region->pressureControl && !std::isfinite(region->pressure))
            return Status::Fail("the pressure of " + name + " is not finite");
        if (region->displacementControl && !Finite(region->displacement))
            return Status::Fail("the displacement of " + name + " is not finite");
        if (!region->rotationControl) continue;
        const Vec3& axis = region->rotationAxis;
        if (!Finite(axis) || !Finite(region->rotationCentre) || !std::isfinite(region->angularVelocity))
            return Status::Fail("the rotation of " + name + " is not finite");
        const double length = std::sqrt(Dot(axis, axis));
        if (length == 0) return Status::Fail(name + " rotates about an axis of zero length");
        // NodalLoads projects onto this axis with a plain dot product, which is a distance along
        // the axis only at unit length.
        rotations.push_back({region->rotationCentre, {axis[0] / length, axis[1] / length, axis[2] / length},
                             region->angularVelocity * region->angularVelocity});
    }
    return Status::Ok();
}

// Every part of the mesh needs three held nodes that are not on one line,
// or it can move as a rigid body.
Status CheckHolds(const FemMesh& mesh, const MeshAnalysis& analysis) {
    // Works per connected part in three passes: the first held node, the held node farthest from
    // it, then the largest cross product those two span with any other held node. Each pass needs
    // the result of the one before. Held nodes at (0,0,0), (1,0,0) and (0,1,0) give a spread of 1,
    // while three nodes on a line give 0.
    const size_t parts = size_t(analysis.partCount);
    std::vector<int64_t> first(parts, -1), farthest(parts, -1);
    std::vector<double> farDistance(parts, 0), spread(parts, 0);
    Vec3 lo = mesh.nodeCoordinates[0], hi = lo;
    for (const Vec3& p : mesh.nodeCoordinates)
        for (size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    const Vec3 diagonal = Minus(hi, lo);
    const double extent = std::sqrt(Dot(diagonal, diagonal));
    // Held nodes outside the elements have no part, and a negative partOf must not be used as an
    // index.
    auto held = [&](size_t n) { return mesh.nodes[n].displacementFixed && analysis.partOf[n] >= 0; };
    for (size_t n = 0; n < mesh.nodes.size(); ++n)
        if (held(n) && first[size_t(analysis.partOf[n])] < 0) first[size_t(analysis.partOf[n])] = int64_t(n);
    for (size_t n = 0; n < mesh.nodes.size(); ++n) {
        if (!held(n)) continue;
        const size_t part = size_t(analysis.partOf[n]);
        const Vec3 d = Minus(mesh.nodeCoordinates[n], mesh.nodeCoordinates[size_t(first[part])]);
        if (Dot(d, d) > farDistance[part]) {
            farDistance[part] = Dot(d, d);
            farthest[part] = int64_t(n);
        }
    }
    for (size_t n = 0; n < mesh.nodes.size(); ++n) {
        if (!held(n)) continue;
        const size_t part = size_t(analysis.partOf[n]);
        // No farthest node means that the held nodes of this part all coincide, so its spread
        // stays 0 and the part is refused below.
        if (farthest[part] < 0) continue;
        const Vec3& origin = mesh.nodeCoordinates[size_t(first[part])];
        const Vec3 c = Cross(Minus(mesh.nodeCoordinates[size_t(farthest[part])], origin),
                             Minus(mesh.nodeCoordinates[n], origin));
        spread[part] = std::max(spread[part], std::sqrt(Dot(c, c)));
    }
    // The spread is the area of a parallelogram, so the tolerance scales with the square of the
    // mesh's bounding-box diagonal and the test does not depend on the unit of length.
    const double tolerance = 1e-9 * extent * extent;
    for (size_t part = 0; part < parts; ++part)
        if (!(spread[part] > tolerance))
            return Status::Fail("a part of the mesh is not held at three nodes off one line, so it can move freely");
    return Status::Ok();
}

// Row-major 12 x 12 stiffness: unknown 3a + c is component c of corner a.
std::array<double, 144> ElementStiffness(const TetrahedronGeometry& g, const Elasticity& m) {
    const double shear = m.shearModulus, lambda = 2 * m.shearModulus * m.lambdaRatio;
    std::array<double, 144> k;
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = 0; b < 4; ++b) {
            const Vec3 &ga = g.gradients[a], &gb = g.gradients[b];
            const double dot = Dot(ga, gb);
            for (size_t c = 0; c < 3; ++c)
                for (size_t d = 0; d < 3; ++d)
                    k[(3 * a + c) * 12 + 3 * b + d] =
                        g.volume * (lambda * ga[c] * gb[d] + shear * ga[d] * gb[c] + (c == d ? shear * dot : 0.0));
        }
    return k;
}

// The normal of face f pointing into its element.
Vec3 InwardNormal(const MeshElement& t, const TetrahedronCorners& p, size_t f) {
    const auto& face = kTetrahedronFaces[f];
    // The local corners 0 to 3 add up to 6, so subtracting a face's three leaves the fourth: face
    // 0, 1, 3 gives corner 2. The normal is flipped when it points away from that corner.
    const size_t opposite = size_t(6 - face[0] - face[1] - face[2]);
    const Vec3& n = t.faceNormals[f];
    return Dot(n, Minus(p[opposite], p[size_t(face[0])])) < 0 ? Vec3{-n[0], -n[1], -n[2]} : n;
}

// Null for faces that carry no load: those shared between elements and those whose type is not
// positive. Both passes in NodalLoads use this one test, so the area summed per region matches the
// faces that are then loaded.
const RegionRecord* LoadedFaceRegion(const Model& model, const MeshElement& t, size_t f) {
    return t.faceShared[f] || t.faceTypes[f] <= 0 ? nullptr : Region(model, t.faceRegions[f]);
}

// Lumps the loads to corners: a quarter of an element's body load to each of its four, a third of
// a face load to each of its three. The total loaded area per Force region must be known before
// any force can be shared out, hence the separate first pass.
std::vector<Vec3> NodalLoads(const Model& model, const MeshAnalysis& analysis, const Elasticity& m,
                             const std::vector<Rotation>& rotations) {
    const FemMesh& mesh = *model.mesh;
    std::array<double, kMaxRegions> forceArea{};
    for (size_t t : analysis.solidElements)
        for (size_t f = 0; f < 4; ++f)
            if (const RegionRecord* region = LoadedFaceRegion(model, mesh.tetrahedra[t], f); region && region->forceControl)
                forceArea[size_t(mesh.tetrahedra[t].faceRegions[f])] += mesh.tetrahedra[t].faceAreas[f];
    std::vector<Vec3> load(mesh.nodes.size(), Vec3{});
    const Vec3& g = model.boundarySettings.acceleration;
    for (size_t t : analysis.solidElements) {
        const MeshElement& e = mesh.tetrahedra[t];
        const TetrahedronCorners p = CornersOf(mesh, e);
        const double share = analysis.geometry[t].volume * m.density * 0.25;
        for (size_t a = 0; a < 4; ++a) {
            Vec3& l = load[e.nodes[a]];
            for (size_t c = 0; c < 3; ++c) l[c] += g[c] * share;
            for (const Rotation& r : rotations) {
                const Vec3 d = Minus(p[a], r.centre);
                const double along = Dot(r.axis, d);
                // Removing the part of d along the axis leaves the radius vector, so the load
                // points straight away from the axis. With the axis along z and d = (3, 4, 7) the
                // direction is (3, 4, 0), and a corner on the axis gets nothing.
                for (size_t c = 0; c < 3; ++c) l[c] += r.omegaSquared * share * (d[c] - r.axis[c] * along);
            }
        }
        for (size_t f = 0; f < 4; ++f) {
            const RegionRecord* region = LoadedFaceRegion(model, e, f);
            if (!region) continue;
            const double area = e.faceAreas[f];
            Vec3 faceLoad{};
            // A force of 90 over faces of area 1 and 2 gives them 30 and 60, so 10 and 20 per
            // corner, and the shares add up to the region's force. The area test avoids a division
            // by zero.
            if (region->forceControl && forceArea[size_t(e.faceRegions[f])] > 0)
                for (size_t c = 0; c < 3; ++c)
                    faceLoad[c] += area * region->force[c] / forceArea[size_t(e.faceRegions[f])] / 3.0;
            if (region->pressureControl && area > 0) {
                const Vec3 n = InwardNormal(e, p, f);
                for (size_t c = 0; c < 3; ++c) faceLoad[c] += area * n[c] * region->pressure / 3.0;
            }
            for (int k : kTetrahedronFaces[f])
                for (size_t c = 0; c < 3; ++c) load[e.nodes[size_t(k)]][c] += faceLoad[c];
        }
    }
    return load;
}

// Numbers the free components, builds the pattern, sums the element matrices, adds the loads and
// solves. A fixed node is fixed in all three components.
Status SolveDisplacements(const FemMesh& mesh, const MeshAnalysis& analysis, const Elasticity& m,
                          const std::vector<Vec3>& load, SolverPath path, std::vector<Vec3>& displacement) {
    const size_t n = mesh.nodes.size();
    std::vector<uint8_t> fixed(n);
    std::vector<double> fixedValues(3 * n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        fixed[i] = mesh.nodes[i].displacementFixed;
        if (fixed[i])
            for (size_t c = 0; c < 3; ++c) fixedValues[3 * i + c] = mesh.nodes[i].prescribedDisplacement[c];
    }
    DofNumbering numbering;
    if (Status s = NumberUnknowns(analysis.inElement, fixed, 3, numbering); !s) return s;
    LinearSystem system;
    if (Status s = BuildSystem(analysis.solidElementNodes, mesh.nodeCount, numbering, system); !s) return s;
    for (size_t s = 0; s < analysis.solidElements.size(); ++s)
        AddElementMatrix(system, numbering, analysis.solidElementNodes[s],
                         ElementStiffness(analysis.geometry[analysis.solidElements[s]], m), fixedValues);
    // Added rather than assigned, because AddElementMatrix has already put the contribution of the
    // prescribed displacements into rhs. Loads on held nodes have no equation and drop out here.
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            if (const int32_t u = numbering.unknownOf[3 * i + c]; u >= 0) system.rhs[size_t(u)] += load[i][c];
    std::vector<double> x;
    if (Status s = SolveSymmetric(system.matrix, system.rhs, path, x); !s) return s;
    displacement.assign(n, Vec3{});
    for (size_t i = 0; i < n; ++i) {
        // Nodes that are neither in an element nor held keep zero. A held node outside the
        // elements still gets its prescribed value.
        if (!analysis.inElement[i] && !fixed[i]) continue;
        for (size_t c = 0; c < 3; ++c) {
            const int32_t u = numbering.unknownOf[3 * i + c];
            displacement[i][c] = u >= 0 ? x[size_t(u)] : fixedValues[3 * i + c];
        }
    }
    return Status::Ok();
}

// Reads the node displacements, so SolveStress must store them first. The node's vonMises serves
// as a running sum until the last loop divides it by contributionCount.
void StoreStresses(FemMesh& mesh, const MeshAnalysis& analysis, const Elasticity& m) {
    for (FemNode& node : mesh.nodes) {
        node.vonMises = 0;
        node.contributionCount = 0;
    }
    for (size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
        MeshElement& e = mesh.tetrahedra[t];
        const TetrahedronGeometry& g = analysis.geometry[t];
        e.volume = g.volume;
        e.stress = {};
        e.vonMises = 0;
        // Counted before the test for a flat element, so such an element enters its nodes' means
        // with zero stress.
        for (uint32_t node : e.nodes) mesh.nodes[node].contributionCount++;
        if (g.det == 0.0) continue;
        std::array<double, 9> strain{};
        for (size_t a = 0; a < 4; ++a) {
            const Vec3& u = mesh.nodes[e.nodes[a]].displacement;
            // The displacement gradient is the sum over corners of u times the corner's gradient;
            // averaging it with its transpose gives the symmetric strain.
            for (size_t i = 0; i < 3; ++i)
                for (size_t j = 0; j < 3; ++j) strain[3 * i + j] += 0.5 * (g.gradients[a][j] * u[i] + g.gradients[a][i] * u[j]);
        }
        const double trace = strain[0] + strain[4] + strain[8];
        // Indices 0, 4 and 8 are the diagonal, where the volume change acts. With G = 1, lambda' =
        // 0.75 and a single strain xx = 0.001, xx becomes 2 * 0.00175 = 0.0035, yy and zz 0.0015,
        // and the von Mises stress 0.002.
        for (size_t k = 0; k < 9; ++k)
            e.stress[k] = 2 * m.shearModulus * (strain[k] + (k % 4 == 0 ? m.lambdaRatio * trace : 0.0));
        e.vonMises = VonMises(e.stress);
        for (uint32_t node : e.nodes) mesh.nodes[node].vonMises += e.vonMises;
    }
    for (FemNode& node : mesh.nodes)
        if (node.contributionCount > 0) node.vonMises /= node.contributionCount;
}

}  // namespace

// Both halves of the tensor are summed, so each shear counts twice and the factor is 3, not the 6
// of the form with three shears. A lone xx gives |xx|; xy = yx = 1 gives the square root of 3.
double VonMises(const std::array<double, 9>& s) {
    const double xx = s[0], xy = s[1], xz = s[2], yx = s[3], yy = s[4], yz = s[5], zx = s[6], zy = s[7], zz = s[8];
    return std::sqrt(0.5 * ((xx - yy) * (xx - yy) + (yy - zz) * (yy - zz) + (zz - xx) * (zz - xx) +
                            3 * (xy * xy + xz * xz + yx * yx + yz * yz + zx * zx + zy * zy)));
}

FemOutcome SetStressBoundaryConditions(Model& model) {
    if (!model.hasForce) return GateNotMet();
    // Must precede the loops below, which index the nodes with the elements' node numbers without
    // testing them.
    if (Status s = CheckTetrahedronIndices(model); !s) return Refused(s);
    model.displayQuantity = DisplayQuantity::VonMisesStress;
    FemMesh& mesh = *model.mesh;
    // Clears the marks of an earlier run, so a node whose region lost its control does not stay
    // held or loaded.
    for (FemNode& node : mesh.nodes) {
        node.contributionCount = 0;
        node.displacementFixed = node.surface = node.loaded = 0;
    }
    for (const MeshElement& t : mesh.tetrahedra)
        for (size_t f = 0; f < 4; ++f) {
            if (t.faceShared[f]) continue;
            for (int k : kTetrahedronFaces[f]) {
                FemNode& node = mesh.nodes[t.nodes[size_t(k)]];
                node.surface = 1;
                const RegionRecord* region = Region(model, t.vertexRegions[size_t(k)]);
                if (!region) continue;
                if (region->forceControl) node.loaded = 1;
                if (region->displacementControl) {
                    node.prescribedDisplacement = region->displacement;
                    node.displacementFixed = 1;
                }
            }
        }
    for (FemNode& node : mesh.nodes)
        if (node.displacementFixed) node.displacement = node.prescribedDisplacement;
    return Done();
}

FemOutcome SolveStress(Model& model, SolverPath path) {
    if (!model.hasForce) return GateNotMet();
    try {
        MeshAnalysis analysis;
        if (Status s = AnalyseTetrahedronMesh(model, analysis); !s) return Refused(s);
        Elasticity elasticity;
        if (Status s = ReadElasticity(model, elasticity); !s) return Refused(s);
        std::vector<Rotation> rotations;
        if (Status s = ReadLoads(model, rotations); !s) return Refused(s);
        FemMesh& mesh = *model.mesh;
        // The prescribed values are tested on the nodes as well as on the regions, because the
        // solve uses the copies stored on the nodes.
        for (const FemNode& node : mesh.nodes)
            if (node.displacementFixed && !Finite(node.prescribedDisplacement))
                return Refused(Status::Fail("a prescribed displacement is not finite"));
        if (Status s = CheckHolds(mesh, analysis); !s) return Refused(s);
        const std::vector<Vec3> load = NodalLoads(model, analysis, elasticity, rotations);
        std::vector<Vec3> displacement;
        if (Status s = SolveDisplacements(mesh, analysis, elasticity, load, path, displacement); !s) return Refused(s);
        // The node results are written after the last step that can refuse, so a failed solve does
        // not leave half-updated displacements. For a held node loadCopy takes the prescribed
        // displacement, not a load.
        for (size_t i = 0; i < mesh.nodes.size(); ++i) {
            FemNode& node = mesh.nodes[i];
            node.loadCopy = node.displacementFixed ? node.prescribedDisplacement : load[i];
            node.displacement = displacement[i];
        }
        StoreStresses(mesh, analysis, elasticity);
    } catch (const std::bad_alloc&) {
        return Refused(Status::Fail("not enough memory for the stress solve"));
    }
    return Done();
}

}  // namespace norvanta
