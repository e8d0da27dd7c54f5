/*
 * Replays stored time levels by copying a frame back into the live grids. LoadFrameAtTime picks an
 * index by time and hands it to LoadFrame, which checks the grid and does the copying. Both move
 * currentFrame, which ShownTime uses to report the frame's time, as model.time is not written
 * here.
 */
#include "model/result_frame.h"

#include <algorithm>

#include "model/model.h"

namespace norvanta {

double ShownTime(const Model& model) {
    const bool replay = model.resultsLoaded && model.currentFrame < model.frames.size();
    return replay ? model.frames[model.currentFrame].time : model.time;
}

double LoadFrameAtTime(Model& model, double t) {
    if (model.frames.empty()) return -1.0;
    size_t f = 0;
    // Frame times must ascend. With times 0, 0.1 and 0.2, t = 0.15 stops at index 2; t = 0.3 runs
    // out, makes index 2 current and returns -1.0 with the cells untouched.
    while (t > model.frames[f].time) {
        if (f + 1 == model.frames.size()) {
            model.currentFrame = f;
            return -1.0;
        }
        ++f;
    }
    return LoadFrame(model, f) ? model.frames[f].time : -1.0;
}

bool LoadFrame(Model& model, size_t index) {
    if (index >= model.frames.size()) return false;
    model.currentFrame = index;
    const ResultFrame& frame = model.frames[index];
    // Cells are copied by linear index, so equal counts are needed for n to mean the same cell on
    // both sides.
    if (!model.fluidGrid.allocated() || model.fluidGrid.counts() != frame.counts) return false;

    if (model.twoFluid) {
        model.interfaceNodes = frame.interfaceNodes;
        model.interfaceNodeCount = int32_t(model.interfaceNodes.size());
        model.kernelRadius = frame.kernelRadius;
        model.depositRadius = frame.kernelRadius;
        model.stepCount = frame.step;
    }
    GridView<FluidCell> cells = model.fluidGrid.view();
    const bool fields = frame.hasFieldData && model.fieldGridAllocated &&
                        model.fieldGrid.counts() == frame.counts;
    GridView<FieldCell> field = model.fieldGrid.view();
    // With 5 species in the model and 3 in the frame, 3 are copied and the other two keep their
    // values.
    const int species = std::clamp(model.speciesCount, 0, frame.speciesCount);
    for (size_t n = 0; n < frame.cells.size(); ++n) {
        const FrameCell& s = frame.cells[n];
        FluidCell& c = cells.data[n];
        c.velocity = {s.velocity[0], s.velocity[1], s.velocity[2]};
        c.pressure = s.pressure;
        c.turbulentEnergy = s.turbulentEnergy;
        c.dissipationRate = s.dissipationRate;
        c.temperature = s.temperature;
        c.density = s.density;
        if (fields) {
            const FrameFieldCell& p = frame.fieldCells[n];
            FieldCell& e = field.data[n];
            e.potential = p.potential;
            e.vectorPotential = {p.vectorPotential[0], p.vectorPotential[1], p.vectorPotential[2]};
            e.electronDensity = p.electronDensity;
            e.ionDensity = p.ionDensity;
            // The stride is the frame's own species count, not the clamped one: with 3 stored,
            // cell 10 starts at entry 30.
            const float* stored = frame.concentrations.data() + n * size_t(frame.speciesCount);
            for (int sp = 0; sp < species; ++sp)
                e.concentration[sp] = e.concentrationOld[sp] = e.concentrationOlder[sp] = stored[sp];
        }
        if (model.compressible) {
            c.densityOld = c.density;
            c.temperatureOld = c.temperature;
        } else {
            // History rows: u, v, T, rho, w.
            c.history[0][0] = c.history[0][1] = 0;
            c.history[1][0] = c.history[1][1] = 0;
            c.history[4][0] = c.history[4][1] = 0;
            c.history[2][0] = c.history[2][1] = c.temperature;
            c.history[3][1] = c.history[3][0];
        }
    }
    return true;
}

}  // namespace norvanta
