#pragma once
// What the 3D view reaches outside itself: its document's model, the input
// panel's per-frame read-outs, the application's selection mode and the
// message of a failed solve.
#include <string>

#include "model/model.h"

namespace norvanta {

class ViewHost {
public:
    virtual ~ViewHost() = default;
    // Null until the document has made the model.
    virtual Model* model() = 0;
    // The input panel's result read-outs, refreshed at the start of each frame.
    virtual void RefreshResults() = 0;
    // How a picked face changes: 0 single surface, 1 volume region, 2 connected
    // curved surfaces, 4 free outflow, 5 periodic.
    virtual int selectionMode() const = 0;
    // A finite-element solve of the run failed and the run stopped: the
    // reason, for the user, once the frame is over.
    virtual void ShowSolveFailure(const std::string& reason) = 0;
};

}  // namespace norvanta
