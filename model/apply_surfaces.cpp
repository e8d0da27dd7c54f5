/*
 * Turns the faces marked as picked in the mesh into surfaces of the current region.
 * ApplyPickedSurfaces first claims faces of type 1, then, if a region item was selected, settles
 * the second fluid and re-marks picked elements accordingly. RegionSurfaceArea comes last because
 * it sums over the owners and face regions those passes write.
 */
#include "model/apply_surfaces.h"

#include "model/selection_growth.h"

namespace norvanta {

AppliedSurfaces ApplyPickedSurfaces(Model& model, int mode, bool regionItemSelected) {
    AppliedSurfaces result;
    const int c = model.panel.currentRegion;
    RegionRecord* region = c >= 2 ? Region(model, c) : nullptr;
    if (!region || !model.mesh) return result;
    FemMesh& mesh = *model.mesh;
    const bool surfaceModes = mode == 0 || mode == 2;
    for (MeshElement& facet : mesh.facets) {
        if (facet.surfaceType != 1) continue;
        if (surfaceModes) result.applied = true;
        // An owner that is already set survives this pass; only the region-item pass below
        // replaces it.
        if (facet.ownerRegion == 0) facet.ownerRegion = c;
    }
    for (MeshElement& t : mesh.tetrahedra)
        for (size_t f = 0; f < 4; ++f) {
            if (t.faceTypes[f] != 1) continue;
            if (surfaceModes) result.applied = true;
            t.faceRegions[f] = c;
            for (int v : kTetrahedronFaces[f]) t.vertexRegions[size_t(v)] = c;
            // Type 200 ends the picked state, so a later Apply for another region doesn't claim
            // this face again.
            t.faceTypes[f] = 200;
        }
    if (result.applied) {
        region->geometryApplied = 1;
        const bool solid = model.analysisKind == AnalysisKind::FiniteElement;
        region->isSolid = solid;
        model.panel.solidSelected = solid;
    }
    if (regionItemSelected && (mode == 0 || mode == 1 || mode == 2)) {
        const RegionRecord* environment = Region(model, 1);
        // Row 0 on either side never makes the model two-fluid, nor does a plasma model.
        if (!model.plasma && environment && region->materialRow != environment->materialRow &&
            region->materialRow != 0 && environment->materialRow != 0) {
            result.twoFluids = true;
            model.twoFluid = true;
            model.compressible = false;
            model.secondFluid = region->materialRow;
        }
        if (mode == 0) model.secondFluidSurfacesApplied = true;
        // Must follow the update of secondFluid above: with the Environment on row 3 and this
        // region on row 5, secondFluid becomes 5 and the picked elements get 101. A region whose
        // row differs from secondFluid gets 100.
        const bool second = region->materialRow == model.secondFluid;
        const auto assign = [&](MeshElement& e) {
            if (e.surfaceType != 1 && e.surfaceType != -1) return;
            e.ownerRegion = c;
            e.surfaceType = second ? 101 : 100;
            if (second) e.secondFluidFacet = 1;
        };
        for (MeshElement& facet : mesh.facets) assign(facet);
        for (MeshElement& t : mesh.tetrahedra) assign(t);
    }
    region->area = RegionSurfaceArea(model, c);
    return result;
}

double RegionSurfaceArea(const Model& model, int r) {
    if (!model.mesh) return 0;
    double area = 0;
    for (const MeshElement& facet : model.mesh->facets)
        if (facet.ownerRegion == r) area += FacetArea(facet);
    for (const MeshElement& t : model.mesh->tetrahedra)
        for (int f = 0; f < 4; ++f)
            if (t.faceRegions[size_t(f)] == r) area += TetrahedronFaceArea(t, f);
    return area;
}

}  // namespace norvanta
