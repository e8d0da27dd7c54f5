#include "model/mesh_confirmation.h"

#include <algorithm>
#include <cmath>

#include "model/lattice.h"
#include "model/region_commands.h"
#include "model/reset.h"

namespace norvanta {

Status ChooseMeshNumbers(const Model& model, const MeshRequest& request, std::array<int32_t, 3>& numbers) {
    const Vec3& extent = model.geometryExtent;
    for (size_t a = 0; a < 3; ++a)
        if (!(extent[a] > 0))
            return Status::Fail(std::string("The geometry has no extent along ") + "xyz"[a] +
                                "; a grid cannot be made.");
    if (!request.automatic) {
        numbers = request.numbers;
        return Status::Ok();
    }
    numbers = AutomaticMeshNumbers(extent, request.automaticNumber);
    return Status::Ok();
}

void ReleaseGridForNewMesh(Model& model) {
    model.framesFromFile = false;
    model.geometryReady = false;
    model.freshGeometry = false;
    model.meshSet = false;
    model.panel.fieldGridReady = false;
    if (model.gridAllocated) {
        // Without freshGeometry the release keeps the regions and the mesh.
        ResetModel(model, kResetRelease);
        model.panel.regionsCreated = true;
        // The release restores the run settings, the control flags with them;
        // the regions still hold their controls.
        RecomputeControlFlags(model);
    }
    model.boundarySet = false;
    model.geometryPresent = true;
    model.time = 0;
    model.stepCount = 0;
}

void SetMesh(Model& model, const std::array<int32_t, 3>& numbers) {
    model.meshSet = true;
    model.meshNumber = numbers;
    LayGridAroundGeometry(model, numbers);
}

}  // namespace norvanta
