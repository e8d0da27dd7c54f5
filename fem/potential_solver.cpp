/*
 * Solves the electric or thermal problem on a tetrahedron mesh directly and derives element fields
 * and region averages from the result. The boundary conditions must have been set first, since
 * scalarProblem selects the problem and the fixed nodes carry its values. Mesh analysis, material
 * constants and fixed nodes are checked before the system is built. The solution is gathered in a
 * local array and reaches the nodes only once it is complete, and the element results are then
 * computed from the nodes.
 */
#include "fem/potential_solver.h"

#include <cmath>
#include <new>

#include "fem/mesh_analysis.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

// Flux per unit of field: sigma, or the heat conductivity rho cp alpha.
Status FluxCoefficient(const Model& model, bool electric, double& coefficient) {
    // Region 1 supplies the constants for the whole mesh, whichever regions border its elements.
    const RegionRecord* environment = Region(model, 1);
    if (!environment) return Status::Fail("the model has no Environment region for the material constants");
    coefficient = electric ? environment->conductivity
                           : environment->density * environment->cp * environment->thermalDiffusivity;
    // Also catches a product of finite constants that overflows.
    if (!std::isfinite(coefficient)) return Status::Fail("a material constant of the Environment is not finite");
    return Status::Ok();
}

// In a part without a fixed node, adding a constant to all values changes no equation, so the
// system would be singular. One fixed node in each part removes that freedom.
Status CheckHolds(const FemMesh& mesh, const MeshAnalysis& analysis) {
    std::vector<uint8_t> held(size_t(analysis.partCount), 0);
    for (size_t n = 0; n < mesh.nodes.size(); ++n) {
        // Nodes outside the solid elements take no part in the solve, so neither their flag nor
        // their value is examined.
        if (!mesh.nodes[n].fixed || analysis.partOf[n] < 0) continue;
        if (!std::isfinite(mesh.nodes[n].potential)) return Status::Fail("a boundary value is not finite");
        held[size_t(analysis.partOf[n])] = 1;
    }
    for (uint8_t h : held)
        if (!h) return Status::Fail("a part of the mesh holds no fixed node, so its values are not determined");
    return Status::Ok();
}

// Nodal values: boundary values on fixed nodes, the solution on the others,
// 0 on nodes in no element.
Status SolveNodalValues(const FemMesh& mesh, const MeshAnalysis& analysis, SolverPath path,
                        std::vector<double>& values) {
    std::vector<uint8_t> fixed(mesh.nodes.size());
    std::vector<double> fixedValues(mesh.nodes.size(), 0.0);
    for (size_t n = 0; n < mesh.nodes.size(); ++n) {
        fixed[n] = mesh.nodes[n].fixed;
        // For the thermal problem too, the prescribed value is read from potential, not from
        // temperature.
        if (fixed[n]) fixedValues[n] = mesh.nodes[n].potential;
    }
    DofNumbering numbering;
    if (Status s = NumberUnknowns(analysis.inElement, fixed, 1, numbering); !s) return s;
    LinearSystem system;
    if (Status s = BuildSystem(analysis.solidElementNodes, mesh.nodeCount, numbering, system); !s) return s;
    std::array<double, 16> element;
    for (size_t s = 0; s < analysis.solidElements.size(); ++s) {
        const TetrahedronGeometry& g = analysis.geometry[analysis.solidElements[s]];
        // Stiffness of a linear tetrahedron. The material coefficient is left out: being the same
        // for the whole mesh, it would scale every equation alike. For corners at the origin and
        // at unit distance on the axes, the volume is 1/6, the origin's diagonal entry is 3/6, and
        // its coupling to each other corner is -1/6.
        for (size_t a = 0; a < 4; ++a)
            for (size_t b = 0; b < 4; ++b) element[a * 4 + b] = Dot(g.gradients[a], g.gradients[b]) * g.volume;
        AddElementMatrix(system, numbering, analysis.solidElementNodes[s], element, fixedValues);
    }
    std::vector<double> x;
    if (Status s = SolveSymmetric(system.matrix, system.rhs, path, x); !s) return s;
    values.assign(mesh.nodes.size(), 0.0);
    for (size_t n = 0; n < mesh.nodes.size(); ++n) {
        if (!analysis.inElement[n]) continue;
        // Only free nodes are looked up in x; fixed ones keep their prescribed value exactly.
        values[n] = fixed[n] ? fixedValues[n] : x[size_t(numbering.unknownOf[n])];
    }
    return Status::Ok();
}

// Reads the nodal values back, so they must already be stored. Region results are sums weighted by
// face area that the last loop turns into averages.
void StoreElementResults(Model& model, const MeshAnalysis& analysis, bool electric, double coefficient) {
    FemMesh& mesh = *model.mesh;
    std::array<double, kMaxRegions> faceArea{};
    for (int r = 1; r < model.regionCount; ++r)
        if (RegionRecord* region = Region(model, r)) {
            // Cleared first because the faces below add to these fields, and a second solve would
            // otherwise build on the first.
            region->heatFlux = 0;
            region->electricField = {};
            region->currentDensity = {};
        }
    for (size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
        MeshElement& e = mesh.tetrahedra[t];
        const TetrahedronGeometry& g = analysis.geometry[t];
        e.volume = g.volume;
        e.electricField = e.flux = e.curl = {};
        // A flat element keeps the zeros just stored and adds nothing to its regions.
        if (g.det == 0.0) continue;
        for (size_t a = 0; a < 4; ++a) {
            const FemNode& node = mesh.nodes[e.nodes[a]];
            const double phi = electric ? node.potential : node.temperature;
            // The curl of a linear vector field is the sum of each corner's gradient crossed with
            // that corner's vector.
            const Vec3 curl = Cross(g.gradients[a], node.vectorPotential);
            for (size_t c = 0; c < 3; ++c) {
                // The field is minus the gradient of the solved quantity, so in a thermal run
                // electricField holds minus the temperature gradient.
                e.electricField[c] -= phi * g.gradients[a][c];
                e.curl[c] += curl[c] / kMagneticConstant;
            }
        }
        for (size_t c = 0; c < 3; ++c) e.flux[c] = e.electricField[c] * coefficient;
        // Regions average this magnitude, so opposite fluxes do not cancel in heatFlux as they can
        // in currentDensity.
        const double fluxMagnitude = std::sqrt(Dot(e.flux, e.flux));
        for (size_t f = 0; f < 4; ++f) {
            // Only unshared faces that name a region count towards that region.
            RegionRecord* region = e.faceShared[f] || e.faceRegions[f] < 1 ? nullptr : Region(model, e.faceRegions[f]);
            if (!region) continue;
            const double area = e.faceAreas[f];
            faceArea[size_t(e.faceRegions[f])] += area;
            region->heatFlux += fluxMagnitude * area;
            if (!electric) continue;
            for (size_t c = 0; c < 3; ++c) {
                region->electricField[c] += e.electricField[c] * area;
                region->currentDensity[c] += e.flux[c] * area;
            }
        }
    }
    for (int r = 1; r < model.regionCount; ++r) {
        RegionRecord* region = Region(model, r);
        // A region without counted face area keeps its zeros and avoids a division by zero.
        // Otherwise, faces of area 2 and 1 with flux 3 and 6 give (6 + 6) / 3 = 4.
        if (!region || faceArea[size_t(r)] <= 0) continue;
        const double area = faceArea[size_t(r)];
        region->heatFlux /= area;
        for (size_t c = 0; c < 3; ++c) {
            region->electricField[c] /= area;
            region->currentDensity[c] /= area;
        }
    }
}

}  // namespace

FemOutcome SolveFemPotential3D(Model& model, SolverPath path) {
    if (!(model.plasma || model.hasElectronics || model.hasTemperature)) return GateNotMet();
    if (model.scalarProblem == ScalarProblem::None)
        return Refused(Status::Fail("the boundary conditions of the potential or thermal problem are not set"));
    const bool electric = model.scalarProblem == ScalarProblem::Electric;
    try {
        MeshAnalysis analysis;
        if (Status s = AnalyseTetrahedronMesh(model, analysis); !s) return Refused(s);
        double coefficient = 0;
        if (Status s = FluxCoefficient(model, electric, coefficient); !s) return Refused(s);
        const FemMesh& mesh = *model.mesh;
        if (Status s = CheckHolds(mesh, analysis); !s) return Refused(s);
        std::vector<double> values;
        if (Status s = SolveNodalValues(mesh, analysis, path, values); !s) return Refused(s);
        for (size_t n = 0; n < values.size(); ++n) {
            FemNode& node = model.mesh->nodes[n];
            // Both problems write potential, and a thermal run also writes temperature, which
            // StoreElementResults then reads.
            node.solution = node.potential = values[n];
            if (!electric) node.temperature = values[n];
        }
        StoreElementResults(model, analysis, electric, coefficient);
    } catch (const std::bad_alloc&) {
        return Refused(Status::Fail("not enough memory for the potential solve"));
    }
    return Done();
}

}  // namespace norvanta
