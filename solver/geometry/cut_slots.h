#pragma once
// The one reading of a cell's six cut slots. A segment between a cell and its
// upper neighbour along an axis is classified on the cell: an entering
// crossing (the surface normal points against the axis, so the neighbour is
// on the body side) goes to slot x-, y+ or z+, a leaving crossing (the cell
// is on the body side) to x+, y- or z-. The slots name no geometric
// direction; every reader goes through these functions.
#include "model/flow_grid.h"

namespace norvanta {

enum class Crossing { Entering, Leaving };

constexpr int CrossingSlot(int axis, Crossing crossing) {
    const bool entering = crossing == Crossing::Entering;
    switch (axis) {
        case 0:
            return entering ? kSlotXMinus : kSlotXPlus;
        case 1:
            return entering ? kSlotYPlus : kSlotYMinus;
        default:
            return entering ? kSlotZPlus : kSlotZMinus;
    }
}

inline bool Crossed(const FluidCell& lower, int axis, Crossing crossing, int layer) {
    return lower.faceCrossed[layer][CrossingSlot(axis, crossing)] != 0;
}

// The cut data of a cell along one axis: the span below it, to its minus
// neighbour, is classified on that neighbour, where a leaving crossing puts
// the surface between the two; the span above is classified on the cell,
// where an entering crossing does. Each distance runs from the cell's side
// of its span to the surface, or is the spacing when nothing is crossed.
struct AxisSpans {
    double below;  // stored on the minus neighbour
    double above;  // stored on the cell
    bool belowCrossed;
    bool aboveCrossed;
    double span() const { return below + above; }
};

inline AxisSpans CutSpans(const FluidCell& minus, const FluidCell& cell, int axis, int layer) {
    const int belowSlot = CrossingSlot(axis, Crossing::Leaving);
    const int aboveSlot = CrossingSlot(axis, Crossing::Entering);
    return {minus.cutDistance[layer][belowSlot], cell.cutDistance[layer][aboveSlot],
            minus.faceCrossed[layer][belowSlot] != 0, cell.faceCrossed[layer][aboveSlot] != 0};
}

// The same spans from the complement distances, which exist for layer 0.
inline AxisSpans ComplementSpans(const FluidCell& minus, const FluidCell& cell, int axis) {
    const int belowSlot = CrossingSlot(axis, Crossing::Leaving);
    const int aboveSlot = CrossingSlot(axis, Crossing::Entering);
    return {minus.complementDistance[belowSlot], cell.complementDistance[aboveSlot],
            minus.faceCrossed[0][belowSlot] != 0, cell.faceCrossed[0][aboveSlot] != 0};
}

}  // namespace norvanta
