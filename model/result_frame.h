#pragma once
// Stored time levels of a fluid run, kept as 32-bit floats as in the file so
// that many frames fit in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/grid.h"
#include "model/interface_node.h"

namespace norvanta {

struct Model;

struct FrameCell {
    float velocity[3];
    float pressure, temperature, turbulentEnergy, dissipationRate, density;
};

// The plasma part of a frame cell; its concentrations are kept beside it.
struct FrameFieldCell {
    float potential;
    float vectorPotential[3];
    float electronDensity, ionDensity;
};

struct ResultFrame {
    bool hasFieldData = false;
    int32_t step = 0;
    double time = 0;
    double kernelRadius = 0;
    CellCounts counts{};
    int32_t speciesCount = 0;              // concentrations per cell in fieldCells' order
    std::vector<FrameCell> cells;          // k fastest, like the grids
    std::vector<FrameFieldCell> fieldCells;  // empty without field data
    std::vector<float> concentrations;     // speciesCount per cell
    InterfaceNodeList interfaceNodes;
};

// The time of the state on display: the replayed frame's during replay.
double ShownTime(const Model& model);

// Makes the first frame at or after t current and copies it into the grids;
// returns its time, or -1.0 past the last frame or when the grid is not
// allocated with the frame's counts (then nothing changes).
double LoadFrameAtTime(Model& model, double t);

// Makes frame `index` current and copies it into the grids; false when
// there is no such frame or the grid does not fit it (then only the current
// frame may change).
bool LoadFrame(Model& model, size_t index);

}  // namespace norvanta
