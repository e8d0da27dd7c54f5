#include "tools/example_projects.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "files/data.h"
#include "model/boundary_kinds.h"
#include "model/lattice.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

constexpr double kInflowSpeed = 0.1;       // m/s: Re about 130 on the 20 mm sphere in air
constexpr double kTimeIncrement = 0.004;   // s: a fifth of a cell per step at the 64 mesh
constexpr int kStepsPerFrame = 100;
constexpr int kRampSteps = 100;            // the inflow reaches full speed by the first frame

// The triangles that lie in the plane x = the mesh's least (or greatest) x
// become selection group g with the surface type, as picking them leaves
// them. False when none does.
bool GroupBoxFace(Model& model, int g, bool greatest, int32_t type) {
    std::vector<MeshElement>& facets = model.mesh->facets;
    double plane = facets.front().vertices[0][0];
    for (const MeshElement& f : facets)
        for (int v = 0; v < 3; ++v)  // a triangle's; the fourth is a tetrahedron's
            plane = greatest ? std::max(plane, f.vertices[size_t(v)][0]) : std::min(plane, f.vertices[size_t(v)][0]);
    SelectionGroups& groups = *model.selectionGroups;
    int members = 0;
    groups.groupArea[size_t(g)] = 0;
    for (size_t t = 0; t < facets.size() && members < kMaxGroupMembers; ++t) {
        MeshElement& f = facets[t];
        if (f.vertices[0][0] != plane || f.vertices[1][0] != plane || f.vertices[2][0] != plane) continue;
        f.surfaceType = type;
        groups.groupMembers[size_t(g)][size_t(members++)] = uint32_t(t);
        groups.groupArea[size_t(g)] += FacetArea(f);
    }
    // The count leaves out the seed, member 0.
    groups.groupMemberCount[size_t(g)] = members - 1;
    return members > 0;
}

}  // namespace

Status MakeBodyInBoxProject(const std::string& folder, int meshNumber) {
    if (meshNumber < 7) return Status::Fail("the mesh number must be 7 or more");
    const std::filesystem::path root(folder);
    auto model = std::make_unique<Model>();
    Model& m = *model;
    Data data;
    if (Status read = data.ImportStl(m, (root / "body_in_box.stl").string()); !read) return read;
    if (m.mesh->facets.empty()) return Status::Fail("body_in_box.stl has no triangles");

    m.regionCount = 2;
    for (int r = 0; r < 2; ++r) m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
    m.panel.regionsCreated = true;
    m.selectionGroups->groupCount = 2;
    if (!GroupBoxFace(m, 0, false, kSurfaceInflow) || !GroupBoxFace(m, 1, true, kSurfaceFreeOutflow))
        return Status::Fail("body_in_box.stl has no box faces across x");

    m.boundarySettings.flowRateMode = 0;
    m.boundarySettings.vectorMode = 1;
    m.boundarySettings.patchVelocity = {kInflowSpeed, 0, 0};
    m.automaticMesh = true;
    m.automaticMeshNumber = meshNumber;
    m.meshNumber = AutomaticMeshNumbers(m.geometryExtent, meshNumber);
    LayGridAroundGeometry(m, m.meshNumber);
    m.timeIncrement = m.baseTimeIncrement = kTimeIncrement;
    m.saveInterval = kStepsPerFrame * kTimeIncrement;
    m.stepsToInput = kRampSteps;
    m.meshSet = true;
    m.boundarySet = true;
    // Saved without a grid, the project holds no frame: it opens at step 0
    // with its faces on screen, where a saved run would open in replay.
    return data.SaveDsf(m, (root / "body_in_box.dsf").string());
}

}  // namespace norvanta
