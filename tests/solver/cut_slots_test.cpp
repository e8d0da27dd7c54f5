/*
 * Checks how a crossing's axis and direction choose one of six slots, and how the spans on either
 * side of a cell are assembled from those slots. A span pair needs two cells: the minus neighbour
 * supplies the distance and flag below, the cell itself those above. The fluid spans depend on the
 * layer, while the complement distances have none.
 */
#include "solver/geometry/cut_slots.h"

#include <gtest/gtest.h>

namespace norvanta {
namespace {

TEST(CrossingSlot, EnteringCrossingsGoToXMinusYPlusZPlus) {
    struct Case {
        int axis;
        Crossing crossing;
        int slot;
    };
    const Case cases[] = {
        {0, Crossing::Entering, kSlotXMinus}, {0, Crossing::Leaving, kSlotXPlus},
        {1, Crossing::Entering, kSlotYPlus},  {1, Crossing::Leaving, kSlotYMinus},
        {2, Crossing::Entering, kSlotZPlus},  {2, Crossing::Leaving, kSlotZMinus},
    };
    for (const Case& c : cases) EXPECT_EQ(CrossingSlot(c.axis, c.crossing), c.slot) << c.axis;
}

// Every slot holds a different value, so a span read from the wrong slot or
// the wrong cell shows.
TEST(CutSpans, BelowFromTheMinusNeighboursLeavingSlotAboveFromTheCellsEnteringSlot) {
    FluidCell minus{}, cell{};
    for (int layer = 0; layer < kLayers; ++layer)
        for (int slot = 0; slot < 6; ++slot) {
            minus.cutDistance[layer][slot] = 100 * layer + slot + 0.5;
            cell.cutDistance[layer][slot] = 100 * layer + slot + 10.5;
        }
    for (int slot = 0; slot < 6; ++slot) {
        minus.complementDistance[slot] = slot + 20.5;
        cell.complementDistance[slot] = slot + 30.5;
    }
    // Flags sit in two layers, so a lookup that ignores the layer fails: the x flag of layer 0
    // must not show in the x case of layer 2.
    minus.faceCrossed[2][kSlotYMinus] = 1;
    cell.faceCrossed[2][kSlotZPlus] = 1;
    minus.faceCrossed[0][kSlotXPlus] = 1;
    struct Case {
        int axis, layer;
        double below, above;
        bool belowCrossed, aboveCrossed;
    };
    // For y in layer 2, below is the neighbour's kSlotYMinus, 200 + 2 + 0.5 = 202.5, and above the
    // cell's kSlotYPlus, 200 + 3 + 10.5 = 213.5. Halves are exact in binary, so equality holds
    // without a tolerance.
    const Case cases[] = {
        {0, 2, 201.5, 210.5, false, false},
        {1, 2, 202.5, 213.5, true, false},
        {2, 2, 204.5, 215.5, false, true},
        {0, 0, 1.5, 10.5, true, false},
    };
    for (const Case& c : cases) {
        const AxisSpans s = CutSpans(minus, cell, c.axis, c.layer);
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " layer " << c.layer);
        EXPECT_EQ(s.below, c.below);
        EXPECT_EQ(s.above, c.above);
        EXPECT_EQ(s.span(), c.below + c.above);
        EXPECT_EQ(s.belowCrossed, c.belowCrossed);
        EXPECT_EQ(s.aboveCrossed, c.aboveCrossed);
    }
    const double complementBelow[3] = {21.5, 22.5, 24.5}, complementAbove[3] = {30.5, 33.5, 35.5};
    for (int axis = 0; axis < 3; ++axis) {
        const AxisSpans s = ComplementSpans(minus, cell, axis);
        EXPECT_EQ(s.below, complementBelow[axis]);
        EXPECT_EQ(s.above, complementAbove[axis]);
        // Complement spans take their flags from layer 0, where only x is set; the y flag of layer
        // 2 must not appear.
        EXPECT_EQ(s.belowCrossed, axis == 0);
    }
}

}  // namespace
}  // namespace norvanta
