#include "solver/advance/geometry_update.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "model/boundary_kinds.h"
#include "model/reset.h"
#include "model/vec_ops.h"
#include "solver/advance/frame_advance.h"
#include "solver/geometry/patches.h"
#include "solver/geometry/voxelise.h"
#include "solver/parallel_for.h"
#include "solver/two_fluid/two_fluid.h"

namespace norvanta {
namespace {

constexpr unsigned kResetCutGeometry = kResetGeometryFlags | kResetFlowFields;
constexpr unsigned kResetCutGeometryAndState = kResetCutGeometry | kResetThermalState;

// visit(triangle, group area) for every entry of every selection group: its
// seed and the groupMemberCount members after it. An ordinal beyond the mesh
// names no triangle and is skipped.
template <class Visit>
void ForEachGroupFace(Model& model, Visit visit) {
    if (!model.mesh || !model.selectionGroups) return;
    std::vector<MeshElement>& facets = model.mesh->facets;
    const SelectionGroups& groups = *model.selectionGroups;
    const int groupCount = std::clamp(groups.groupCount, 0, kMaxSelectionGroups);
    for (int g = 0; g < groupCount; ++g) {
        const int last = std::min(groups.groupMemberCount[size_t(g)], kMaxGroupMembers - 1);
        for (int e = 0; e <= last; ++e) {
            const uint32_t ordinal = groups.groupMembers[size_t(g)][size_t(e)];
            if (ordinal < facets.size()) visit(facets[ordinal], groups.groupArea[size_t(g)]);
        }
    }
}

// VoxelizeTriangle into the layer for every triangle whose owner region
// exists and that take(owner, triangle) accepts; counts them in cast.
template <class Take>
Status VoxeliseWhere(Model& model, const GeometryCalls& calls, int layer, Take take, int* cast = nullptr) {
    if (cast) *cast = 0;
    if (!model.mesh) return Status::Ok();
    for (const MeshElement& triangle : model.mesh->facets) {
        const RegionRecord* owner = Region(model, triangle.ownerRegion);
        if (!owner || !take(*owner, triangle)) continue;
        if (Status s = calls.voxelizeTriangle(triangle, layer); !s) return s;
        if (cast) ++*cast;
    }
    return Status::Ok();
}

// Each object region r >= 2 that `takes` accepts, in turn through layer 1:
// its cells receive r, then the layer is cleared for the next.
template <class Takes>
Status VoxeliseObjects(Model& model, const GeometryCalls& calls, Takes takes) {
    for (int r = 2; r < model.regionCount; ++r) {
        const RegionRecord* region = Region(model, r);
        if (!region || !takes(*region)) continue;
        int cast = 0;
        const auto owned = [r](const RegionRecord&, const MeshElement& t) { return t.ownerRegion == r; };
        if (Status s = VoxeliseWhere(model, calls, 1, owned, &cast); !s) return s;
        if (cast == 0) continue;
        if (Status s = calls.classifyCutCells(1, r); !s) return s;
        calls.clearLayerCutData(1);
    }
    return Status::Ok();
}

std::optional<Vec3> UnitAxis(const Vec3& axis) {
    const double length = VecLength(axis);
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    return Scale(axis, 1 / length);
}

// Right-handed rotation of v by the angle about the unit axis (Rodrigues).
Vec3 Rotate(const Vec3& v, const Vec3& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return Add(Add(Scale(v, c), Scale(Cross(axis, v), s)), Scale(axis, Dot(axis, v) * (1 - c)));
}

Vec3 Displacement(const RegionRecord& region, double t) {
    if (!region.velocityControl || !region.moveGeometry) return {};
    const double f = region.frequency;
    if (f == 0) return Scale(region.velocity, t);
    const double w = kOscillationTwoPi * f;
    return Scale(region.velocity, std::sin(w * t) / w);
}

// The triangle at its region's unramped angle and displacement, from its
// reference vertices. A region whose faces were applied as picked surfaces
// keeps its triangles unturned.
void PlaceMovingTriangle(const Model& model, MeshElement& triangle) {
    const RegionRecord* region = Region(model, triangle.ownerRegion);
    if (!region || !region->moveGeometry) return;
    const std::optional<Vec3> axis =
        region->rotationControl && !region->geometryApplied ? UnitAxis(region->rotationAxis) : std::nullopt;
    const Vec3 shift = Displacement(*region, model.time);
    const Vec3& centre = region->rotationCentre;
    for (size_t q = 0; q < 3; ++q) {
        Vec3 arm = Minus(triangle.referenceVertices[q], centre);
        if (axis) arm = Rotate(arm, *axis, region->rotationAngle);
        triangle.vertices[q] = Add(Add(centre, arm), shift);
    }
}

void UpdateRotationAngles(Model& model) {
    for (int r = 0; r < model.regionCount; ++r) {
        RegionRecord* region = Region(model, r);
        if (region && region->rotationControl) region->rotationAngle = region->angularVelocity * model.time;
    }
}

Status VoxeliseOneFluid(Model& model, const GeometryCalls& calls) {
    // Hits add up: a grid voxelised before, by moving bodies or by a first
    // step tried again, would count them twice and turn its crossings round.
    calls.resetModel(kResetCutGeometry);
    calls.setupTwoFluids();
    const auto obstacle = [](const RegionRecord& owner, const MeshElement&) {
        return owner.materialRow == 0 || owner.geometryApplied;
    };
    if (Status s = VoxeliseWhere(model, calls, 0, obstacle); !s) return s;
    if (Status s = calls.classifyCutCells(0, 0); !s) return s;
    if (Status s = VoxeliseObjects(model, calls, [](const RegionRecord&) { return true; }); !s) return s;
    calls.assignCellDensities();
    calls.assignCellMaterials();
    if (Status s = calls.copyLayerZeroHits(1); !s) return s;
    return calls.classifyCutCells(1, -1);
}

// The second fluid's regions cast into its layer, their cells flagged and,
// at the first step, seeded with markers; then a clean grid for the bodies.
Status SetUpSecondFluid(Model& model, const GeometryCalls& calls) {
    calls.resetModel(kResetCutGeometryAndState);
    if (const MaterialRecord* second = MaterialRow(model, model.secondFluid)) {
        const int layer = second->layer;
        for (int r = 2; r < model.regionCount; ++r) {
            const RegionRecord* region = Region(model, r);
            if (!region || region->materialRow != model.secondFluid) continue;
            const auto facet = [r](const RegionRecord&, const MeshElement& t) {
                return t.ownerRegion == r && t.secondFluidFacet;
            };
            if (Status s = VoxeliseWhere(model, calls, layer, facet); !s) return s;
            if (Status s = calls.classifyCutCells(layer, r); !s) return s;
            calls.clearLayerCutData(layer);
        }
    }
    calls.assignCellDensities();
    calls.assignCellMaterials();
    calls.markFluid2Cells();
    if (model.stepCount == 0) calls.buildInterfaceList();
    calls.resetModel(kResetCutGeometryAndState);
    return Status::Ok();
}

Status VoxeliseTwoFluids(Model& model, const GeometryCalls& calls) {
    calls.setupTwoFluids();
    if (!model.geometryReady || (model.time == 0 && !model.resultsLoaded)) {
        if (Status s = SetUpSecondFluid(model, calls); !s) return s;
    } else {
        calls.resetModel(kResetCutGeometry);
    }
    const auto body = [](const RegionRecord& owner, const MeshElement&) {
        return owner.isSolid || owner.geometryApplied;
    };
    if (Status s = VoxeliseWhere(model, calls, 0, body); !s) return s;
    if (Status s = calls.classifyCutCells(0, 0); !s) return s;
    const int secondFluid = model.secondFluid;
    const auto solidObject = [&model, secondFluid](const RegionRecord& region) {
        const MaterialRecord* material = MaterialRow(model, region.materialRow);
        const bool appliedSecondFluid = region.geometryApplied && material && material->tag == secondFluid;
        return region.isSolid && !appliedSecondFluid;
    };
    if (Status s = VoxeliseObjects(model, calls, solidObject); !s) return s;
    calls.updateInterfaceNodes();
    calls.assignCellMaterials();
    calls.buildInterfaceSurface();
    for (int layer : {1, 2}) {
        if (Status s = calls.copyLayerZeroHits(layer); !s) return s;
        if (Status s = calls.classifyCutCells(layer, -1); !s) return s;
    }
    return Status::Ok();
}

// An inflow or outflow face: the current patch velocity from the flow rate
// spread over the group's area, or the dialog's vector, or as it was.
void MarkFlowPatch(Model& model, const GeometryCalls& calls, const MeshElement& face, double groupArea) {
    const BoundarySettings& b = model.boundarySettings;
    const bool inflow = face.surfaceType == kSurfaceInflow;
    if (b.flowRateMode) {
        const Vec3 n =
            Cross(Minus(face.vertices[1], face.vertices[0]), Minus(face.vertices[2], face.vertices[0]));
        const double length = VecLength(n);
        // A face without area has no direction, a group without area no speed.
        if (!(length > 0) || !(groupArea > 0)) return;
        const double rate = b.inflowRate / 60 / 1000 / groupArea;  // L/min over m2 to m/s
        // The surfaces bounding the fluid face into it: an inflow runs along
        // the normal, an outflow against it.
        model.currentPatchVelocity = Scale(n, (inflow ? rate : -rate) / length);
        if (inflow) model.inflowPatchArea += groupArea;
    } else if (b.vectorMode) {
        model.currentPatchVelocity = b.patchVelocity;
        if (inflow) model.inflowPatchArea += groupArea;
    }
    calls.markVelocityPatch(model.currentPatchVelocity, face);
}

// A face of a region held at a pressure, temperature or density: an opening.
// In compressible runs a picked fluid region is switched to a Pressure
// control for good, holding the pressure of its state.
void MarkRegionFace(Model& model, const GeometryCalls& calls, const MeshElement& face) {
    RegionRecord* region = Region(model, face.ownerRegion);
    if (!region) return;
    const bool stateControl = region->temperatureControl || region->densityControl;
    if (!region->velocityControl && (region->pressureControl || (model.compressible && stateControl))) {
        if (model.compressible) {
            const double idealGas = region->density * model.gasConstant * region->temperature;
            if (region->geometryApplied && region->materialRow >= 1 && !region->pressureControl) {
                region->pressureControl = 1;
                if (stateControl) region->pressure = idealGas;
            }
            if (!region->pressureControl) region->pressure = idealGas;
        }
        if ((stateControl || region->pressureControl) && region->geometryApplied)
            calls.markOutflowPatch(face);
    }
    if (region->velocityControl && !region->moveGeometry && !region->pressureControl)
        calls.markVelocityPatch(region->velocity, face);
}

void MapPatches(Model& model, const GeometryCalls& calls) {
    model.geometryReady = true;
    model.inflowPatchArea = 0;
    ForEachGroupFace(model, [&](MeshElement& face, double groupArea) {
        switch (face.surfaceType) {
        case kSurfaceInflow:
        case kSurfaceOutflow:
            if (!face.secondFluidFacet) MarkFlowPatch(model, calls, face, groupArea);
            break;
        case kSurfaceFreeOutflow: calls.markOutflowPatch(face); break;
        case kSurfaceSlipWall: calls.markSlipPatch(face); break;
        case kSurfacePeriodic: calls.markPeriodicPatch(face); break;
        default: break;
        }
        MarkRegionFace(model, calls, face);
    });
}

// A replayed frame of moving bodies: the bodies voxelised where the frame
// has them.
Status VoxeliseReplayedBodies(Model& model, const GeometryCalls& calls) {
    model.freshGeometry = false;
    calls.resetModel(kResetCutGeometry);
    calls.setupTwoFluids();
    const auto solid = [](const RegionRecord& owner, const MeshElement&) { return owner.isSolid != 0; };
    if (Status s = VoxeliseWhere(model, calls, 0, solid); !s) return s;
    if (Status s = calls.classifyCutCells(0, 0); !s) return s;
    calls.assignCellDensities();
    calls.assignCellMaterials();
    return Status::Ok();
}

double RampFraction(double t, double rampTime) {
    // A ramp of length 0 is over from the start.
    return rampTime > 0 && rampTime >= t ? t / rampTime : 1.0;
}

struct RegionMotion {
    bool moves = false;
    Vec3 centre{};
    Vec3 angularVelocity{};  // along the unit axis, ramped
    Vec3 velocity{};         // translation
};

RegionMotion MotionOf(const RegionRecord& region, double t, double ramp) {
    RegionMotion motion;
    if (region.rotationControl) {
        motion.moves = true;
        motion.centre = region.rotationCentre;
        if (const std::optional<Vec3> axis = UnitAxis(region.rotationAxis))
            motion.angularVelocity = Scale(*axis, region.angularVelocity * ramp);
    }
    if (region.velocityControl && region.moveGeometry) {
        motion.moves = true;
        const double f = region.frequency;
        motion.velocity = Scale(region.velocity, f != 0 ? std::cos(kOscillationTwoPi * f * t) : ramp);
    }
    return motion;
}

}  // namespace

GeometryCalls SolverGeometryCalls(Model& model) {
    GeometryCalls calls;
    calls.adaptTimeIncrement = [&model] { AdaptTimeIncrement(model); };
    calls.resetModel = [&model](unsigned flags) { ResetModel(model, flags); };
    calls.setupTwoFluids = [&model] { SetupTwoFluids(model, model.regionCount); };
    calls.voxelizeTriangle = [&model](const MeshElement& triangle, int layer) {
        return VoxelizeTriangle(model, triangle, layer);
    };
    calls.classifyCutCells = [&model](int layer, int object) {
        return ClassifyCutCells(model, layer, object);
    };
    calls.clearLayerCutData = [&model](int layer) { ClearLayerCutData(model, layer); };
    calls.copyLayerZeroHits = [&model](int layer) { return CopyLayerZeroHits(model, layer); };
    calls.assignCellDensities = [&model] { AssignCellDensities(model); };
    calls.assignCellMaterials = [&model] { AssignCellMaterials(model); };
    calls.markFluid2Cells = [&model] { MarkFluid2Cells(model); };
    calls.buildInterfaceList = [&model] { BuildInterfaceList(model); };
    // The interface transport fills these two.
    calls.updateInterfaceNodes = [] {};
    calls.buildInterfaceSurface = [] {};
    calls.applyMovingObjectVelocity = [&model] { ApplyMovingObjectVelocity(model); };
    calls.markVelocityPatch = [&model](const Vec3& velocity, const MeshElement& triangle) {
        MarkVelocityPatch(model, velocity, triangle);
    };
    calls.markOutflowPatch = [&model](const MeshElement& triangle) { MarkOutflowPatch(model, triangle); };
    calls.markSlipPatch = [&model](const MeshElement& triangle) { MarkSlipPatch(model, triangle); };
    calls.markPeriodicPatch = [&model](MeshElement& triangle) { MarkPeriodicPatch(model, triangle); };
    return calls;
}

Status UpdateGeometryForStep(Model& model, const GeometryCalls& calls) {
    calls.adaptTimeIncrement();
    UpdateRotationAngles(model);
    const bool atStart = model.time == 0;
    const bool replayNeedsGeometry = model.resultsLoaded && !model.geometryReady;
    // Past time 0 a grid without its geometry is a reopened project: the
    // patches are mapped as its first frame would have mapped them.
    const bool continuedWithoutGeometry = model.solveVelocity && !model.geometryReady && !atStart;
    if (model.solveVelocity && (model.movingGeometry || atStart || replayNeedsGeometry))
        ForEachGroupFace(model, [&model](MeshElement& face, double) { PlaceMovingTriangle(model, face); });
    if (model.twoFluid) {
        if (Status s = VoxeliseTwoFluids(model, calls); !s) return s;
    } else if (((model.movingGeometry || atStart) && !model.resultsLoaded) || !model.geometryReady) {
        if (Status s = VoxeliseOneFluid(model, calls); !s) return s;
    }
    if (model.hasRotation || (model.hasVelocity && !model.resultsLoaded)) calls.applyMovingObjectVelocity();
    if (replayNeedsGeometry || continuedWithoutGeometry || (model.solveVelocity && (model.movingGeometry || atStart)))
        MapPatches(model, calls);
    if (model.movingGeometry && model.resultsLoaded) return VoxeliseReplayedBodies(model, calls);
    return Status::Ok();
}

void ApplyMovingObjectVelocity(Model& model) {
    if (!model.fluidGrid.allocated()) return;
    const double t = model.time;
    const double ramp = RampFraction(t, model.stepsToInput * model.baseTimeIncrement);
    const int regionCount = std::clamp(model.regionCount, 0, kMaxRegions);
    std::vector<RegionMotion> motions(static_cast<size_t>(regionCount));
    for (int r = 0; r < regionCount; ++r)
        if (const RegionRecord* region = Region(model, r)) motions[size_t(r)] = MotionOf(*region, t, ramp);
    const bool cylindrical = model.cylindrical;
    const double radius = model.cylinderRadius;
    const GridView<FluidCell> cells = model.fluidGrid.view();
    ParallelFor(0, cells.nx - 2, [&](int i) {
        for (int j = 0; j <= cells.ny - 2; ++j)
            for (int k = 0; k <= cells.nz - 2; ++k) {
                FluidCell& c = cells(i, j, k);
                if (c.regionId < 0 || c.regionId >= regionCount) continue;
                const RegionMotion& motion = motions[size_t(c.regionId)];
                if (!motion.moves) continue;
                // On the cylinder the cell sits at radius R + y in the plane x = z = 0.
                const Vec3 position = cylindrical ? Vec3{0, radius + c.centre[1], 0} : c.centre;
                c.velocity =
                    Add(motion.velocity, Cross(motion.angularVelocity, Minus(position, motion.centre)));
            }
    });
}

}  // namespace norvanta
