/*
 * Imports STL surfaces and tetrahedral meshes into the model. An import refuses to start during a
 * calculation, applies the changes that a cancelled dialog also makes, parses the file into local
 * containers and commits to the model only once every check has passed. Both commit functions
 * start an inverted box, grow it over all points, centre it on the origin and then shift the
 * geometry by the same vector. The view is placed on the box last, after success and failure
 * alike.
 */
#include <algorithm>
#include <vector>

#include "files/data.h"
#include "files/file_bytes.h"
#include "files/view_setup.h"
#include "files/mesh_reader.h"
#include "files/shared_faces.h"
#include "files/stl_reader.h"
#include "model/reset.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

// Done after every import attempt, also a failed one.
void PlaceViewOnBox(Model& model) {
    PlaceLightsOnBox(model);
    model.view.zoom = 10.0f;
}

// The box starts inverted so that the first point sets both ends: for a coordinate of 0.02,
// min(1000, 0.02) and max(-1000, 0.02) both give 0.02. This holds for coordinates between -1000
// and 1000. Without any point the box stays inverted.
void StartBox(Model& model) {
    model.time = 0;
    model.stepCount = 0;
    model.boundarySet = false;
    model.meshSet = false;
    model.gridMin = {1000, 1000, 1000};
    model.gridMax = {-1000, -1000, -1000};
}

void GrowBox(Model& model, const Vec3& p) {
    for (size_t c = 0; c < 3; ++c) {
        model.gridMin[c] = std::min(model.gridMin[c], p[c]);
        model.gridMax[c] = std::max(model.gridMax[c], p[c]);
    }
}

// Centres the box on the origin; returns the shift that was subtracted.
Vec3 CentreBox(Model& model) {
    Vec3 centre;
    for (size_t c = 0; c < 3; ++c) {
        // The half extent and centre must be taken before the ends are overwritten. An axis from 2
        // to 6 gives half extent 2 and centre 4, and the box becomes -2 to 2 with a full extent of
        // 4.
        model.halfExtent[c] = (model.gridMax[c] - model.gridMin[c]) / 2;
        centre[c] = model.gridMin[c] + model.halfExtent[c];
        model.gridMin[c] = -model.halfExtent[c];
        model.gridMax[c] = model.halfExtent[c];
        model.geometryExtent[c] = model.gridMax[c] - model.gridMin[c];
    }
    model.domainMin = model.gridMin;
    model.domainMax = model.gridMax;
    model.geometryPresent = true;
    return centre;
}

// Goes over the triangles twice: the shift depends on the finished box, so no facet can be centred
// before every vertex has been seen.
void CommitStl(Model& model, const StlTriangles& triangles) {
    model.selectionGroups->groupCount = 0;
    model.geometryReady = false;
    model.solveVelocity = true;
    model.analysisKind = AnalysisKind::Fluid;
    model.framesFromFile = false;
    model.resultsLoaded = false;
    model.freshGeometry = true;
    model.view.geometryLoaded = true;
    ResetModel(model, kResetRelease);
    model.mesh = std::make_unique<FemMesh>();
    StartBox(model);

    // Extremes are exact whatever the order, so the box is the same from any
    // number of threads.
    double lo[3] = {model.gridMin[0], model.gridMin[1], model.gridMin[2]};
    // Plain arrays, because the OpenMP reduction works on array sections of arithmetic values. The
    // starting values from StartBox take part in the final minimum and maximum.
    double hi[3] = {model.gridMax[0], model.gridMax[1], model.gridMax[2]};
    const int64_t facets = int64_t(triangles.size());
#pragma omp parallel for schedule(static) reduction(min : lo[:3]) reduction(max : hi[:3])
    for (int64_t f = 0; f < facets; ++f)
        for (const Vec3& p : triangles[size_t(f)])
            for (size_t c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], p[c]);
                hi[c] = std::max(hi[c], p[c]);
            }
    model.gridMin = {lo[0], lo[1], lo[2]};
    model.gridMax = {hi[0], hi[1], hi[2]};
    model.regionCount += 1;
    const Vec3 centre = CentreBox(model);
    // Each facet is centred right after it is made, while it is in the
    // cache; its normal comes from the vertices as read.
    FemMesh& mesh = *model.mesh;
    // The list needs its full length before the parallel loop, in which each thread writes only to
    // the facets of its own indices and nothing is appended.
    SizeElementList(mesh.facets, triangles.size());
#pragma omp parallel for schedule(static)
    for (int64_t f = 0; f < facets; ++f) {
        const Triangle t = triangles[size_t(f)];
        MeshElement& facet = mesh.facets[size_t(f)];
        SetTriangle(facet, t[0], t[1], t[2], 0);
        for (size_t v = 0; v < 3; ++v) {
            facet.vertices[v] = Minus(facet.vertices[v], centre);
            facet.referenceVertices[v] = facet.vertices[v];
        }
    }
    // The cast keeps the value because ImportStl has already refused more than INT32_MAX
    // triangles.
    mesh.facetCount = int32_t(triangles.size());
}

// Moves the nodes out of the mesh passed in, so the caller must not rely on them afterwards. The
// element indices are used without a check here; the parsers have made sure that they name
// existing nodes.
void CommitTetraMesh(Model& model, TetraMesh& read) {
    model.selectionGroups->groupCount = 0;
    model.geometryReady = false;
    model.analysisKind = AnalysisKind::FiniteElement;
    // The flag has to be tested before the next line sets it, or the reset would never run.
    if (!model.freshGeometry) ResetForMeshImport(model);
    model.freshGeometry = true;
    model.view.geometryLoaded = true;
    model.mesh = std::make_unique<FemMesh>();
    // This still sees the region count from before the import; it becomes 2 only further down.
    if (model.regionCount > 1) {
        if (RegionRecord* environment = Region(model, 1)) {
            environment->temperature = 300;
            environment->mhdControl = 0;
            environment->voltageSet = 0;
            environment->isSolid = 1;
        }
        model.panel.solidSelected = true;
    }
    StartBox(model);

    FemMesh& mesh = *model.mesh;
    mesh.nodeCoordinates = std::move(read.nodes);
    for (const Vec3& p : mesh.nodeCoordinates) {
        // Looks at z as read, before centring. BeforeImportDialog cleared the flag, so a mesh with
        // z = 0 at every node leaves it false.
        if (p[2] != 0) model.threeDimensionalMesh = true;
        GrowBox(model, p);
    }
    mesh.nodeCount = int32_t(mesh.nodeCoordinates.size());
    mesh.nodes.assign(mesh.nodeCoordinates.size(), FemNode{});
    mesh.tetrahedra.reserve(read.tetrahedra.size());
    for (const auto& n : read.tetrahedra) {
        // The reference is used only until the next append, which could move the elements if the
        // list had to grow.
        MeshElement& t = AppendTetrahedron(mesh, n[0], n[1], n[2], n[3]);
        t.isTetrahedron = 1;
        for (size_t v = 0; v < 4; ++v) t.vertices[v] = mesh.nodeCoordinates[n[v]];
        SetTetrahedronFaces(t);
    }
    mesh.tetraCount = int32_t(mesh.tetrahedra.size());
    mesh.facetCount = 0;
    MarkSharedFaces(mesh.tetrahedra);

    model.regionCount = 2;
    const Vec3 centre = CentreBox(model);
    // Elements carry their own copies of the corner positions, so nodes and elements must both be
    // shifted, by the same vector, to stay in agreement.
    for (Vec3& p : mesh.nodeCoordinates) p = Minus(p, centre);
    for (MeshElement& t : mesh.tetrahedra)
        for (Vec3& v : t.vertices) v = Minus(v, centre);
}

// Refuses meshes whose counts the records cannot hold.
Status CheckMeshSize(const TetraMesh& read) {
    if (read.nodes.size() > size_t(INT32_MAX) || read.tetrahedra.size() > size_t(INT32_MAX))
        return Status::Fail("the mesh has more nodes or elements than the model can hold");
    return Status::Ok();
}

// What an import does before its file dialog, also when the dialog is then
// cancelled.
void BeforeImportDialog(Model& model, ImportFormat format) {
    // A Z88 import leaves an allocated grid alone at this point. An STL import leaves the two
    // flags below alone, and CommitStl later switches the velocity solution on.
    if (format != ImportFormat::Z88 && model.gridAllocated) ResetModel(model, kResetRelease);
    if (format != ImportFormat::Stl) {
        model.threeDimensionalMesh = false;
        model.solveVelocity = false;
    }
}

Status ImportTetraMesh(Model& model, const std::string& path, ImportFormat format) {
    if (model.running) return Status::Fail("a calculation is running");
    BeforeImportDialog(model, format);
    model.importPath = path;
    std::string text;
    TetraMesh mesh;
    Status read = ReadFileBytes(path, text);
    if (read) read = format == ImportFormat::Gmsh ? ParseGmsh(text, mesh) : ParseZ88(text, mesh);
    // Swapping with an empty string gives the memory back before the model's mesh is built;
    // clear() could keep the capacity.
    std::string().swap(text);
    // Must come before the commit, which casts both sizes to int32_t.
    if (read) read = CheckMeshSize(mesh);
    if (read) {
        model.framesFromFile = false;
        if (format == ImportFormat::Z88) model.resultsLoaded = false;
        CommitTetraMesh(model, mesh);
    }
    PlaceViewOnBox(model);
    return read;
}

}  // namespace

Status Data::ImportStl(Model& model, const std::string& path) {
    notice.clear();
    if (model.running) return Status::Fail("a calculation is running");
    BeforeImportDialog(model, ImportFormat::Stl);
    model.importPath = path;
    FileView file;
    StlTriangles triangles;
    Status read = ViewFileBytes(path, file);
    if (read) read = ParseStl(file.bytes(), triangles, notice);
    // The triangles may still refer to the mapped bytes. In that case the view has to outlive
    // CommitStl; otherwise the memory can go now.
    if (!triangles.readsFileBytes()) file.Release();
    if (read && triangles.size() > size_t(INT32_MAX))
        read = Status::Fail("the STL file has more triangles than the model can hold");
    if (read) {
        CommitStl(model, triangles);
        model.surfaceCheck = CheckSurface(model.mesh->facets);
        const std::string defects = DescribeSurfaceCheck(model.surfaceCheck);
        // Joins the parser's notice and the surface defects with one space, and adds no space when
        // the parser had nothing to say.
        if (!defects.empty()) notice += (notice.empty() ? "" : " ") + defects;
    } else {
        notice.clear();
    }
    PlaceViewOnBox(model);
    return read;
}

void Data::CancelImport(Model& model, ImportFormat format) {
    if (model.running) return;
    BeforeImportDialog(model, format);
    PlaceViewOnBox(model);
}

Status Data::ImportMsh(Model& model, const std::string& path) {
    return ImportTetraMesh(model, path, ImportFormat::Gmsh);
}

Status Data::ImportZ88(Model& model, const std::string& path) {
    return ImportTetraMesh(model, path, ImportFormat::Z88);
}

}  // namespace norvanta
