#pragma once
// The plasma and electromagnetic field grid, parallel to the flow grid.
#include "model/vec.h"

namespace norvanta {

struct Model;

constexpr int kSpeciesSlots = 100;  // slot 99 stands for no species
constexpr int kNoSpecies = 99;

struct FieldCell {
    double potential;
    double conductivity;
    double electronDensity;
    double electronDensityOld;
    double ionDensity;
    double ionDensityOld;
    double townsendCoefficient;
    double recombinationCoefficient;
    double electronMobility;
    double ionMobility;
    double electronDiffusion;
    double ionDiffusion;
    double electronTemperature;
    double concentration[kSpeciesSlots];  // mol/cm3
    double concentrationOld[kSpeciesSlots];
    double concentrationOlder[kSpeciesSlots];
    Vec3 electricField;
    Vec3 magneticField;
    Vec3 vectorPotential;
    Vec3 currentDensity;
    Vec3 electronVelocity;
};

enum FieldGridFlags : unsigned {
    kFieldReset = 1,
    kFieldSeed = 2,
    kFieldRelease = 16,
};

// Allocates the grid for the model's cell counts, zero-filled; true when a
// grid of those counts exists afterwards.
bool AllocFieldGrid(Model& model);
// Resets (1) and seeds from the regions (2) every cell, then releases (16);
// false without effect when no grid is allocated.
bool InitFieldGrid(Model& model, unsigned flags);
void FreeFieldGrid(Model& model);

}  // namespace norvanta
