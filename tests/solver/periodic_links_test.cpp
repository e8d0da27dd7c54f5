// Periodic links on synthetic fields: on each axis the link pairs at
// (2, 3) and (8, 9) take the values of the cells 4 .. 7 inside, a period
// of four cells, the same on every axis.
#include <gtest/gtest.h>

#include <array>

#include "flow_support.h"
#include "solver/periodic/periodic_links.h"

namespace norvanta {
namespace {

using namespace test_support;

constexpr int kN = 12;

int Along(int i, int j, int k, int axis) { return std::array<int, 3>{i, j, k}[size_t(axis)]; }

std::unique_ptr<Model> LinkedBox(int axis, double innerFraction = 1.0) {
    auto m = MakeFluidBox({kN, kN, kN}, {0.1, 0.1, 0.1});
    SetByIndex(*m, [&](FluidCell& c, int i, int j, int k) {
        const int n = Along(i, j, k, axis);
        if (n == 2 || n == 3 || n == 8 || n == 9) c.cellKind = kCellPeriodic;
        if (n <= 2 || n >= 9) c.materialRow = 0;
        if (n == 4 || n == 7) c.fluidFraction = innerFraction;
        const double value = 100.0 * i + 10.0 * j + k;
        c.velocity = {value, -value, 2 * value};
        c.pressure = 3 * value;
        c.temperature = 4 * value;
        c.complementDistance[1] = 5 * value;
    });
    return m;
}

// The cell `shift` cells along the axis.
const FluidCell& Shifted(const GridView<FluidCell>& cells, int i, int j, int k, int axis, int shift) {
    std::array<int, 3> q{i, j, k};
    q[size_t(axis)] += shift;
    return cells(q[0], q[1], q[2]);
}

TEST(ApplyPeriodicBoundaries, SyntheticFieldsWrapOnEveryAxis) {
    for (int axis = 0; axis < 3; ++axis) {
        auto m = LinkedBox(axis);
        ApplyPeriodicBoundaries(*m, kAir);
        const GridView<FluidCell> cells = m->fluidGrid.view();
        for (int i = 2; i <= kN - 3; ++i)
            for (int j = 2; j <= kN - 3; ++j)
                for (int k = 2; k <= kN - 3; ++k) {
                    const int n = Along(i, j, k, axis);
                    if (n != 2 && n != 3 && n != 8 && n != 9) continue;
                    const int shift = n <= 3 ? 4 : -4;
                    const FluidCell& c = cells(i, j, k);
                    const FluidCell& source = Shifted(cells, i, j, k, axis, shift);
                    ASSERT_EQ(c.velocity, source.velocity) << axis << " " << i << j << k;
                    ASSERT_EQ(c.pressure, source.pressure) << axis;
                    ASSERT_EQ(c.temperature, source.temperature) << axis;
                }
    }
}

// Links on x and z at once, every cell holding the wrapped field but the
// outer link cells on the four edges where the linked faces meet. Those
// are face neighbours of fluid link cells and take their wrapped values too;
// only the cells outside on both axes, which no face touches, keep theirs.
TEST(ApplyPeriodicBoundaries, EdgesWhereLinkedFacesMeetWrapOnBothAxes) {
    auto m = MakeFluidBox({kN, kN, kN}, {0.1, 0.1, 0.1});
    auto wrapped = [](int n) { return 4 + (n + 4) % 4; };
    auto linked = [](int n) { return n == 2 || n == 3 || n == 8 || n == 9; };
    auto outside = [](int n) { return n <= 2 || n >= 9; };
    auto field = [&](int i, int j, int k) { return 100.0 * wrapped(i) + 10.0 * j + wrapped(k); };
    SetByIndex(*m, [&](FluidCell& c, int i, int j, int k) {
        const bool within = i >= 2 && i <= 9 && k >= 2 && k <= 9;
        if (within && (linked(i) || linked(k))) c.cellKind = kCellPeriodic;
        if (outside(i) || outside(k)) c.materialRow = 0;
        const bool edge = within && linked(i) && linked(k) && outside(i) != outside(k);
        c.velocity = {edge ? -1.0 : field(i, j, k), 0, 0};
    });
    ApplyPeriodicBoundaries(*m, kAir);
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (int i = 2; i <= 9; ++i)
        for (int j = 2; j <= 9; ++j)
            for (int k = 2; k <= 9; ++k) {
                if (outside(i) && outside(k)) continue;
                ASSERT_EQ(cells(i, j, k).velocity[0], field(i, j, k)) << i << " " << j << " " << k;
            }
}

// With a cut cell inside, only the complement distances travel, and on
// the +y side the temperatures.
TEST(ApplyPeriodicBoundaries, CutInnerNeighbourCopiesComplementDistances) {
    for (int axis = 0; axis < 3; ++axis) {
        auto m = LinkedBox(axis, 0.5);
        ApplyPeriodicBoundaries(*m, kAir);
        const GridView<FluidCell> cells = m->fluidGrid.view();
        const int at[2] = {3, 8};
        for (int n : at) {
            std::array<int, 3> q{5, 5, 5};
            q[size_t(axis)] = n;
            const FluidCell& c = cells(q[0], q[1], q[2]);
            const FluidCell& source = Shifted(cells, q[0], q[1], q[2], axis, n == 3 ? 4 : -4);
            EXPECT_EQ(c.complementDistance[1], source.complementDistance[1]) << axis;
            EXPECT_NE(c.velocity, source.velocity) << axis;
            EXPECT_EQ(c.temperature == source.temperature, axis == 1 && n == 8) << axis << " " << n;
        }
    }
}

TEST(ApplyPeriodicBoundaries, OtherFluidsAndGridsWithoutLinksStay) {
    auto linked = LinkedBox(0);
    ApplyPeriodicBoundaries(*linked, kAir + 1);
    auto plain = MakeFluidBox({kN, kN, kN}, {0.1, 0.1, 0.1});
    SetField(*plain, [](FluidCell& c, const Vec3& x) { c.velocity = x; });
    ApplyPeriodicBoundaries(*plain, kAir);
    for (const Model* m : {linked.get(), plain.get()}) {
        const GridView<FluidCell> cells = m->fluidGrid.view();
        EXPECT_EQ(cells(3, 5, 5).velocity[0] == cells(7, 5, 5).velocity[0], false);
    }
}

// The second fluid holds the source of the low link cell: the face
// pressures of the link and its inner neighbour take the lighter fluid's
// density times their pressures, the link's from the source.
TEST(ApplyPeriodicBoundaries, TwoFluidFacePressuresFromTheLighterFluid) {
    auto m = LinkedBox(0);
    m->twoFluid = true;
    m->lighterMaterial = kAir + 1;
    const double density = m->materials[kAir + 1].density;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    cells(7, 5, 5).materialRow = kAir + 1;
    const double inner = cells(4, 5, 5).pressure, source = cells(7, 5, 5).pressure;
    ApplyPeriodicBoundaries(*m, kAir);
    EXPECT_EQ(cells(4, 5, 5).boundaryPressure[0], density * inner);
    EXPECT_EQ(cells(3, 5, 5).boundaryPressure[0], density * source);
    EXPECT_EQ(cells(3, 5, 5).pressure, source);
    EXPECT_EQ(cells(3, 6, 5).boundaryPressure[0], 0);  // same fluid on both sides
}

}  // namespace
}  // namespace norvanta
