#pragma once
#include "model/model.h"

namespace norvanta {

// Flags of ResetModel; callers combine them (3, 7, 15, 16).
enum ResetFlags : unsigned {
    kResetGeometryFlags = 1,
    kResetFlowFields = 2,
    kResetThermalState = 4,
    kResetNormalsAndMarkers = 8,
    kResetRelease = 16,
};

// The one reset entry point for grids and run state.
void ResetModel(Model& model, unsigned flags);

// Prepares the model for a finite-element mesh import.
void ResetForMeshImport(Model& model);

}  // namespace norvanta
