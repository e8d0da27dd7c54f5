/*
 * Checks how a model gets its cell grid and how the lattice is laid over it. AllocateCellGrid
 * turns the cell counts into zero-filled fluid and pressure-gradient grids or leaves none;
 * InitializeLattice then sets the display and step values, the index bounds and the cell centres,
 * and resets the cells. The tests spoil the model's state between calls, so that a value which was
 * merely left over does not pass for one that was written. The last tests cover the step before
 * both, which derives counts and spacing from the extent of the geometry.
 */
#include "model/lattice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "model/reset.h"

namespace norvanta {
namespace {

constexpr CellCounts kCounts = {8, 9, 10};  // distinct, so axis mix-ups show
constexpr Vec3 kSpacing = {0.1, 0.2, 0.3};
constexpr Vec3 kGridMin = {-0.4, 0.2, 0.05};

// The grid is not yet allocated, so a test can still change counts, box or options, which
// AllocateCellGrid and InitializeLattice read when they are called.
std::unique_ptr<Model> MakeModel(CellCounts counts = kCounts) {
    auto m = std::make_unique<Model>();
    m->cellCount = counts;
    m->cellSize = kSpacing;
    m->gridMin = kGridMin;
    m->boundarySettings.initialTemperature = 320;
    return m;
}

std::unique_ptr<Model> MakeLatticeModel() {
    auto m = MakeModel();
    // Allocation comes first: InitializeLattice also succeeds without a grid, but then has no
    // cells to lay out.
    EXPECT_TRUE(AllocateCellGrid(*m));
    EXPECT_TRUE(InitializeLattice(*m));
    return m;
}

// Looks at bytes and not at fields, so it also covers padding and would notice a negative zero,
// which compares equal to 0.
bool AllBytesZero(const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t b = 0; b < bytes; ++b)
        if (p[b] != 0) return false;
    return true;
}

// Poisons every cell but its centre.
void PoisonCells(Model& m) {
    // The centres are kept because the reset within InitializeLattice still reads those of the
    // earlier set-up. The byte pattern is neither 0 nor 1 in a field, so a field that the call
    // skips is seen by the checks.
    GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        Vec3 centre = cells.data[n].centre;
        std::memset(&cells.data[n], 0xA5, sizeof(FluidCell));
        cells.data[n].centre = centre;
    }
}

TEST(AllocateCellGrid, AllocatesZeroFilledGridsOfTheCellCounts) {
    auto m = MakeModel();
    // A value from before, to show that a new allocation also clears this total.
    m->inflowPatchArea = 3;
    ASSERT_TRUE(AllocateCellGrid(*m));
    EXPECT_TRUE(m->gridAllocated);
    EXPECT_EQ(m->fluidGrid.counts(), kCounts);
    EXPECT_EQ(m->pressureGradientGrid.counts(), kCounts);
    EXPECT_EQ(m->fluidGrid.size(), size_t(8 * 9 * 10));
    EXPECT_TRUE(AllBytesZero(m->fluidGrid.view().data, m->fluidGrid.size() * sizeof(FluidCell)));
    EXPECT_TRUE(AllBytesZero(m->pressureGradientGrid.data(),
                             m->pressureGradientGrid.size() * sizeof(PressureGradient)));
    for (int layer = 0; layer < kLayers; ++layer) EXPECT_EQ(m->fluidGrid.hitRecordCount(layer), 0u);
    EXPECT_EQ(m->inflowPatchArea, 0);
}

TEST(AllocateCellGrid, SecondCallWithTheSameCountsKeepsTheGrid) {
    auto m = MakeModel();
    ASSERT_TRUE(AllocateCellGrid(*m));
    const FluidCell* cells = m->fluidGrid.view().data;
    const PressureGradient* gradients = m->pressureGradientGrid.data();
    // The last cell of both blocks is marked, so that a grid cleared or replaced in the second
    // call would show in its values as well as in its address.
    m->fluidGrid(7, 8, 9).density = 5;
    m->pressureGradientGrid(7, 8, 9) = {1, 2, 3};

    ASSERT_TRUE(AllocateCellGrid(*m));
    EXPECT_TRUE(m->gridAllocated);
    EXPECT_EQ(m->fluidGrid.view().data, cells);
    EXPECT_EQ(m->pressureGradientGrid.data(), gradients);
    EXPECT_EQ(m->fluidGrid(7, 8, 9).density, 5);
    EXPECT_EQ(m->pressureGradientGrid(7, 8, 9), (Vec3{1, 2, 3}));
}

TEST(AllocateCellGrid, NewCountsReallocateBothGrids) {
    auto m = MakeModel();
    ASSERT_TRUE(AllocateCellGrid(*m));
    m->fluidGrid(0, 0, 0).density = 5;
    // The same three numbers in another order, so both grids again have 720 cells. Comparing total
    // sizes would miss the change; the counts have to be compared per axis.
    const CellCounts counts = {10, 8, 9};
    m->cellCount = counts;

    ASSERT_TRUE(AllocateCellGrid(*m));
    EXPECT_TRUE(m->gridAllocated);
    EXPECT_EQ(m->fluidGrid.counts(), counts);
    EXPECT_EQ(m->pressureGradientGrid.counts(), counts);
    const GridView<FluidCell> view = m->fluidGrid.view();
    EXPECT_EQ(view.nx, 10);
    EXPECT_EQ(view.ny, 8);
    EXPECT_EQ(view.nz, 9);
    EXPECT_TRUE(AllBytesZero(view.data, view.size() * sizeof(FluidCell)));
    m->fluidGrid(9, 7, 8).density = 1;  // the far corner is inside the new block
    m->pressureGradientGrid(9, 7, 8) = {1, 1, 1};
}

TEST(AllocateCellGrid, RefusesImpossibleSizesAndLeavesNoGrid) {
    const CellCounts refused[] = {
        {INT32_MAX, INT32_MAX, 8},          // cell count overflows 64 bits
        {INT32_MAX, INT32_MAX, INT32_MAX},  // likewise
        {-1, 9, 10},
        {8, 9, -10},
        {1 << 20, 1 << 20, 8},  // fits 64 bits, far beyond physical memory
    };
    // Each size is tried on an empty model and on one that holds a grid. In the second case the
    // refusal must release the old grid too, since its counts no longer match the model's.
    for (bool hadGrid : {false, true})
        for (const CellCounts& counts : refused) {
            SCOPED_TRACE(::testing::Message() << counts[0] << " x " << counts[1] << " x " << counts[2]
                                              << (hadGrid ? " after a grid" : ""));
            auto m = MakeModel();
            if (hadGrid) {
                ASSERT_TRUE(AllocateCellGrid(*m));
            }
            m->cellCount = counts;
            Status s = AllocateCellGrid(*m);
            EXPECT_FALSE(s.ok());
            EXPECT_FALSE(s.reason().empty());
            EXPECT_FALSE(m->gridAllocated);
            EXPECT_FALSE(m->fluidGrid.allocated());
            EXPECT_FALSE(m->pressureGradientGrid.allocated());
            // Nothing is left to walk.
            ResetModel(*m, 15);
            // A model left without a grid remains usable: a reset and a lattice set-up have no
            // cells to visit and must not fail.
            EXPECT_TRUE(InitializeLattice(*m));
        }
}

// Allocation, release and a new allocation of other counts, with every side
// store in use, must neither leak nor touch released memory.
TEST(AllocateCellGrid, ReleaseAndReallocateWithNewCounts) {
    auto m = MakeLatticeModel();
    m->plasma = true;
    ASSERT_TRUE(AllocFieldGrid(*m));
    // A write request for cell 17 in each layer creates hit records, so the release below has side
    // storage to free besides the cells.
    for (int layer = 0; layer < kLayers; ++layer) ASSERT_NE(m->fluidGrid.HitsForWrite(17, layer), nullptr);

    ResetModel(*m, kResetRelease);
    ASSERT_FALSE(m->gridAllocated);

    const CellCounts counts = {10, 8, 11};
    m->cellCount = counts;
    ASSERT_TRUE(AllocateCellGrid(*m));
    ASSERT_TRUE(InitializeLattice(*m));
    ASSERT_TRUE(AllocFieldGrid(*m));
    EXPECT_EQ(m->fluidGrid.counts(), counts);
    EXPECT_EQ(m->pressureGradientGrid.counts(), counts);
    EXPECT_EQ(m->fieldGrid.counts(), counts);
    // Records of the old grid must not carry over, because their cell offsets would mean other
    // cells under the new counts.
    for (int layer = 0; layer < kLayers; ++layer) EXPECT_EQ(m->fluidGrid.hitRecordCount(layer), 0u);
    const FluidCell& corner = m->fluidGrid(9, 7, 10);
    EXPECT_NEAR(corner.centre[0], kGridMin[0] + 9 * kSpacing[0], 1e-12);
    EXPECT_NEAR(corner.centre[1], kGridMin[1] + 7 * kSpacing[1], 1e-12);
    EXPECT_NEAR(corner.centre[2], kGridMin[2] + 10 * kSpacing[2], 1e-12);
    // Offset of the last cell, which tests that the hit storage was sized for the new counts and
    // not for the old ones.
    ASSERT_NE(m->fluidGrid.HitsForWrite(m->fluidGrid.view().Offset(9, 7, 10), 2), nullptr);

    ResetModel(*m, kResetRelease);
    EXPECT_FALSE(m->fluidGrid.allocated());
    EXPECT_FALSE(m->fieldGrid.allocated());
}

TEST(InitializeLattice, SetsTheLatticeValuesAndEveryCell) {
    auto m = MakeModel();
    // Off the axis: the lattice itself still leaves the metric at 1, also
    // when the centres of an earlier set-up give the reset another metric.
    m->cylindrical = true;
    m->cylinderRadius = 0.5;
    ASSERT_TRUE(AllocateCellGrid(*m));
    ASSERT_TRUE(InitializeLattice(*m));
    PoisonCells(*m);
    // From here the model gets values that differ from those a set-up leaves, so that each check
    // below needs a write by the second call.
    m->timeIncrement = 0.004;
    m->resultsLoaded = true;  // but no frames are stored
    m->time = 5;
    m->stepCount = 8;
    m->displayQuantity = DisplayQuantity::Voltage;
    m->streamlineInterval = 9;
    m->replayFrameCount = 4;
    m->sectionArrows = {false, true, true};

    ASSERT_TRUE(InitializeLattice(*m));

    EXPECT_EQ(m->isoLevel, (std::array<double, 4>{0.1, 330, 0.1, 1.0}));
    EXPECT_EQ(m->stepCount, 0);
    EXPECT_EQ(m->displayQuantity, DisplayQuantity::Pressure);
    EXPECT_EQ(m->streamlineInterval, 2);
    EXPECT_EQ(m->time, 0);
    EXPECT_EQ(m->replayFrameCount, 0);
    EXPECT_DOUBLE_EQ(m->cellVolume, 0.1 * 0.2 * 0.3);
    // 1 / 0.004 = 250. The increment was changed after the first set-up, so an inverse kept from
    // then would not match.
    EXPECT_DOUBLE_EQ(m->inverseTimeIncrement, 250);
    EXPECT_EQ(m->sectionArrows, (std::array<bool, 3>{true, false, false}));
    // The diagonal of one cell, the square root of 0.14 or about 0.374. Both radii are 1.1 times
    // this, about 0.412, and so reach a little beyond the opposite corner of a cell.
    const double diagonal = std::sqrt(0.01 + 0.04 + 0.09);
    EXPECT_DOUBLE_EQ(m->kernelRadius, 1.1 * diagonal);
    EXPECT_DOUBLE_EQ(m->depositRadius, 1.1 * diagonal);

    const FluidCell& origin = m->fluidGrid(0, 0, 0);
    EXPECT_EQ(origin.centre, kGridMin);
    GridView<FluidCell> cells = m->fluidGrid.view();
    int wrong = 0;
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) {
                const FluidCell& c = cells(i, j, k);
                const bool ok =
                    std::abs(c.centre[0] - (kGridMin[0] + i * kSpacing[0])) < 1e-12 &&
                    std::abs(c.centre[1] - (kGridMin[1] + j * kSpacing[1])) < 1e-12 &&
                    std::abs(c.centre[2] - (kGridMin[2] + k * kSpacing[2])) < 1e-12 &&
                    c.radialMetric == 1 && c.patchVelocity == Vec3{} &&
                    // the full reset has run on the cell
                    c.regionId == 1 && c.solid == 1 && c.temperature == 320 &&
                    c.turbulentEnergy == 0.1 && c.pressure == 0 && c.secondFluidCell == 0;
                // Reports the first three bad cells and counts the rest, since a general fault
                // would otherwise print a message for each of the 720 cells.
                if (!ok && wrong++ < 3) ADD_FAILURE() << "cell (" << i << ", " << j << ", " << k << ")";
            }
    EXPECT_EQ(wrong, 0);
}

TEST(InitializeLattice, IndexBoundsAndSectionPlanes) {
    struct Bounds {
        int32_t n, last, n2, n3, n4, n5, middle;
    };
    // One row per axis length from 8 to 11, found by N - 8. The middle is (N - 1) / 2 in whole
    // numbers, so 9 gives 4 and 10 gives 4 too.
    const Bounds table[] = {
        {8, 7, 6, 5, 4, 3, 3}, {9, 8, 7, 6, 5, 4, 4}, {10, 9, 8, 7, 6, 5, 4}, {11, 10, 9, 8, 7, 6, 5}};
    // The lengths change places between the shapes, so that no axis can pass by using the bounds
    // of another.
    const CellCounts shapes[] = {{8, 9, 10}, {11, 8, 9}, {10, 11, 8}};
    for (const CellCounts& shape : shapes) {
        auto m = MakeModel(shape);
        ASSERT_TRUE(AllocateCellGrid(*m));
        ASSERT_TRUE(InitializeLattice(*m));
        for (int a = 0; a < 3; ++a) {
            const Bounds& b = table[shape[size_t(a)] - 8];
            const AxisBounds& got = m->sectionBounds[size_t(a)];
            SCOPED_TRACE(::testing::Message() << "axis " << a << ", N = " << b.n);
            EXPECT_EQ(got.last, b.last);
            EXPECT_EQ(got.nMinus2, b.n2);
            EXPECT_EQ(got.nMinus3, b.n3);
            EXPECT_EQ(got.nMinus4, b.n4);
            EXPECT_EQ(got.nMinus5, b.n5);
            EXPECT_EQ(got.middle, b.middle);
            EXPECT_EQ(m->sliceIndex[size_t(a)], b.middle);
        }
    }
}

TEST(InitializeLattice, MovingGeometryNeedsAControlAndApplyGeometry) {
    struct Case {
        const char* name;
        int regionCount;
        int mover;  // index of the record with the flags below, -1 for none
        uint8_t rotation, velocity, move;
        bool othersExist;  // records 0..2 other than the mover
        bool expected;
    };
    // Geometry moves when a region below the region count has a rotation or velocity control
    // together with the apply-geometry flag. The remaining cases take away one of these
    // conditions, or leave empty places in front of the mover that the search has to step over.
    const Case cases[] = {
        {"rotation with apply geometry", 3, 2, 1, 0, 1, true, true},
        {"velocity with apply geometry", 3, 2, 0, 1, 1, true, true},
        {"both controls without apply geometry", 3, 2, 1, 1, 0, true, false},
        {"apply geometry without a control", 3, 2, 0, 0, 1, true, false},
        {"the Environment moving", 3, 1, 1, 0, 1, true, true},
        {"records missing before the mover", 8, 6, 0, 1, 1, false, true},
        {"mover beyond the region count", 3, 5, 1, 0, 1, true, false},
        {"no records at all", 40, -1, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = MakeModel();
        ASSERT_TRUE(AllocateCellGrid(*m));
        if (c.othersExist)
            for (int r = 0; r < 3; ++r) m->regions[size_t(r)] = std::make_unique<RegionRecord>();
        if (c.mover >= 0) {
            auto& record = m->regions[size_t(c.mover)];
            record = std::make_unique<RegionRecord>();
            record->rotationControl = c.rotation;
            record->velocityControl = c.velocity;
            record->moveGeometry = c.move;
        }
        m->regionCount = c.regionCount;
        // Set to the opposite of what is expected, so a call that left the flag alone would fail
        // in each case.
        m->movingGeometry = !c.expected;
        ASSERT_TRUE(InitializeLattice(*m));
        EXPECT_EQ(m->movingGeometry, c.expected);
    }
}

// What a lattice set-up writes, to show that a refused call wrote nothing.
struct LatticeState {
    std::array<double, 4> isoLevel;
    int32_t stepCount, streamlineInterval, replayFrameCount;
    DisplayQuantity displayQuantity;
    double time, cellVolume, inverseTimeIncrement, kernelRadius, depositRadius;
    std::array<int32_t, 3> sliceIndex;
    // Six bounds for each of three axes, axis after axis: the middle of axis 2 is entry 6 * 2 + 5
    // = 17.
    std::array<int32_t, 18> bounds;
    std::array<bool, 3> sectionArrows;
    bool movingGeometry;
    std::vector<unsigned char> cells;

    // Copies the values out of the model, so the snapshot stays as it was when the model changes.
    // The grid must be allocated, because the cell bytes are read straight from its storage.
    explicit LatticeState(const Model& m)
        : isoLevel(m.isoLevel), stepCount(m.stepCount), streamlineInterval(m.streamlineInterval),
          replayFrameCount(m.replayFrameCount), displayQuantity(m.displayQuantity), time(m.time),
          cellVolume(m.cellVolume), inverseTimeIncrement(m.inverseTimeIncrement),
          kernelRadius(m.kernelRadius), depositRadius(m.depositRadius), sliceIndex(m.sliceIndex),
          bounds{}, sectionArrows(m.sectionArrows), movingGeometry(m.movingGeometry) {
        for (size_t a = 0; a < 3; ++a) {
            const AxisBounds& b = m.sectionBounds[a];
            const int32_t values[6] = {b.last, b.nMinus2, b.nMinus3, b.nMinus4, b.nMinus5, b.middle};
            for (size_t v = 0; v < 6; ++v) bounds[6 * a + v] = values[v];
        }
        const auto* first = reinterpret_cast<const unsigned char*>(m.fluidGrid.view().data);
        cells.assign(first, first + m.fluidGrid.size() * sizeof(FluidCell));
    }
};

// Floating-point values are compared exactly: a refused call must not have written them at all, so
// a tolerance would only hide a change.
void ExpectSameState(const LatticeState& a, const LatticeState& b) {
    EXPECT_EQ(a.isoLevel, b.isoLevel);
    EXPECT_EQ(a.stepCount, b.stepCount);
    EXPECT_EQ(a.streamlineInterval, b.streamlineInterval);
    EXPECT_EQ(a.replayFrameCount, b.replayFrameCount);
    EXPECT_EQ(a.displayQuantity, b.displayQuantity);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.cellVolume, b.cellVolume);
    EXPECT_EQ(a.inverseTimeIncrement, b.inverseTimeIncrement);
    EXPECT_EQ(a.kernelRadius, b.kernelRadius);
    EXPECT_EQ(a.depositRadius, b.depositRadius);
    EXPECT_EQ(a.sliceIndex, b.sliceIndex);
    EXPECT_EQ(a.bounds, b.bounds);
    EXPECT_EQ(a.sectionArrows, b.sectionArrows);
    EXPECT_EQ(a.movingGeometry, b.movingGeometry);
    // Compared as one condition, so a failure prints the short message and not the contents of two
    // large byte vectors.
    EXPECT_TRUE(a.cells == b.cells) << "cell bytes changed";
}

TEST(InitializeLattice, RefusalChangesNothing) {
    struct Case {
        const char* name;
        double timeIncrement;
        bool cylindrical;
        double radius;
        double gridMinY;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // With radius R the metric of a row is (R + y) / R. For R = 0.5, y = -0.5 gives 0 and y = -2
    // gives -3; both must be refused, as cut distances are scaled by the metric and have to stay
    // positive.
    const Case cases[] = {
        {"time increment 0", 0.0, false, 0, 0.2},
        {"negative time increment", -1e-4, false, 0, 0.2},
        {"time increment NaN", std::nan(""), false, 0, 0.2},
        {"time increment infinite", inf, false, 0, 0.2},
        {"time increment minus infinity", -inf, false, 0, 0.2},
        {"cylindrical, first row of centres on the axis", 1e-4, true, 0.5, -0.5},
        {"cylindrical, grid beyond the axis", 1e-4, true, 0.5, -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = MakeLatticeModel();
        m->regions[2] = std::make_unique<RegionRecord>();
        // This region would turn movingGeometry on if the call went ahead, so the flag set to
        // false below can reveal a partial set-up.
        m->regions[2]->velocityControl = m->regions[2]->moveGeometry = 1;
        m->regionCount = 3;
        PoisonCells(*m);
        // The values from here on are unlike those a set-up writes, so even one assignment made
        // before the refusal shows.
        m->isoLevel = {9, 8, 7, 6};
        m->stepCount = 42;
        m->streamlineInterval = 7;
        m->replayFrameCount = 3;
        m->displayQuantity = DisplayQuantity::Voltage;
        m->time = 12.5;
        m->cellVolume = m->inverseTimeIncrement = m->kernelRadius = m->depositRadius = 77;
        m->sliceIndex = {1, 1, 1};
        m->sectionBounds = {};
        m->sectionArrows = {false, true, true};
        m->movingGeometry = false;
        m->timeIncrement = c.timeIncrement;
        m->cylindrical = c.cylindrical;
        m->cylinderRadius = c.radius;
        m->gridMin[1] = c.gridMinY;
        // Taken after the invalid inputs are in place and directly before the call, so a
        // difference can come only from InitializeLattice.
        const LatticeState before(*m);

        Status s = InitializeLattice(*m);
        EXPECT_FALSE(s.ok());
        EXPECT_FALSE(s.reason().empty());
        ExpectSameState(before, LatticeState(*m));
    }
}

TEST(InitializeLattice, CylinderRadiusAtOrBelowZeroActsAsNotCylindrical) {
    struct Case {
        const char* name;
        bool cylindrical;
        double radius;
    };
    const Case cases[] = {
        {"radius 0", true, 0.0}, {"negative radius", true, -0.5}, {"option off", false, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = MakeModel();
        // Rows lie at y = -1, -0.8 and so on, and pass -0.5 between j = 2 and j = 3. A cylindrical
        // model with radius 0.5 would be refused here; these models must be accepted.
        m->gridMin[1] = -1.0;  // the grid crosses y = -R
        m->cylindrical = c.cylindrical;
        m->cylinderRadius = c.radius;
        ASSERT_TRUE(AllocateCellGrid(*m));
        ASSERT_TRUE(InitializeLattice(*m));
        // This reset works out metric and cut distances from the centres now in place. The metric
        // must come out as 1 and the x distance as the plain spacing, also in rows beyond y = -R.
        ResetModel(*m, kResetFlowFields);
        for (int j = 0; j < 9; ++j) {
            const FluidCell& c0 = m->fluidGrid(3, j, 4);
            EXPECT_EQ(c0.radialMetric, 1) << "j = " << j;
            EXPECT_EQ(c0.cutDistance[0][kSlotXMinus], kSpacing[0]) << "j = " << j;
        }
    }
}

// A new box of the same counts keeps the cells, whose centres then still lie
// where the old box put them until the lattice lays them out again.
TEST(InitializeLattice, NewBoxOfTheSameCountsKeepsCutDistancesPositive) {
    auto m = MakeModel();
    // In this first box, rows 0 to 2 lie below y = -0.5. Taken with the radius set later, row 0
    // would have the metric (0.5 - 1) / 0.5 = -1 and so negative distances.
    m->gridMin[1] = -1.0;
    ASSERT_TRUE(AllocateCellGrid(*m));
    ASSERT_TRUE(InitializeLattice(*m));

    m->cylindrical = true;
    m->cylinderRadius = 0.5;
    m->gridMin[1] = 0.2;
    ASSERT_TRUE(AllocateCellGrid(*m));
    ASSERT_TRUE(InitializeLattice(*m));

    GridView<FluidCell> cells = m->fluidGrid.view();
    int wrong = 0;
    for (size_t n = 0; n < cells.size(); ++n) {
        const FluidCell& c = cells.data[n];
        // A cell passes when its metric, its six complement distances and the six cut distances of
        // each layer are above zero. A NaN fails as well, since it compares false.
        bool positive = c.radialMetric > 0;
        for (int d = 0; d < 6; ++d) {
            positive = positive && c.complementDistance[d] > 0;
            for (int layer = 0; layer < kLayers; ++layer) positive = positive && c.cutDistance[layer][d] > 0;
        }
        if (!positive && wrong++ < 3) ADD_FAILURE() << "cell " << n << " centre y " << c.centre[1];
    }
    EXPECT_EQ(wrong, 0);

    // The next flow-field reset finds the new centres off the axis.
    ResetModel(*m, kResetFlowFields);
    const FluidCell& c = m->fluidGrid(2, 4, 6);
    // Row 4 lies at y = 0.2 + 4 * 0.2 = 1, so the metric is 1.5 / 0.5 = 3 and the distance along x
    // grows from 0.1 to 0.3.
    EXPECT_DOUBLE_EQ(c.radialMetric, (0.5 + 0.2 + 4 * 0.2) / 0.5);
    EXPECT_DOUBLE_EQ(c.cutDistance[1][kSlotXPlus], c.radialMetric * kSpacing[0]);
}

TEST(InitializeLattice, WithoutAGridSetsTheLatticeValuesOnly) {
    auto m = MakeModel();  // the allocation was refused or never made
    ASSERT_TRUE(InitializeLattice(*m));
    EXPECT_FALSE(m->gridAllocated);
    EXPECT_FALSE(m->fluidGrid.allocated());
    EXPECT_EQ(m->displayQuantity, DisplayQuantity::Pressure);
    // The section planes follow from the cell counts of the model, not from a grid: 8, 9 and 10
    // cells give (N - 1) / 2 = 3, 4 and 4.
    EXPECT_EQ(m->sliceIndex, (std::array<int32_t, 3>{3, 4, 4}));
}

TEST(AutomaticMeshNumbers, TheLongestExtentTakesTheNumber) {
    struct Case {
        Vec3 extent;
        std::array<int32_t, 3> numbers;
    };
    // The other axes get numbers in proportion to their extent, which keeps cells close to cubes:
    // for (0.5, 2, 1) the spacing is 2 / 64, so 16 and 32. Where the division leaves a fraction,
    // 0.3 * 64 = 19.2 becomes 19.
    const Case cases[] = {
        {{2, 1, 0.5}, {64, 32, 16}},
        {{1, 1, 0.5}, {64, 64, 32}},  // x wins a tie with y
        {{0.5, 2, 1}, {16, 64, 32}},
        {{1, 1, 1}, {64, 64, 64}},
        {{0.3, 1, 1}, {19, 64, 64}},  // y and z tie: z
    };
    for (const Case& c : cases) EXPECT_EQ(AutomaticMeshNumbers(c.extent, 64), c.numbers);
}

TEST(LayGridAroundGeometry, GrowsTheDomainBoxByThreeAndAHalfCellsPerAxis) {
    Model m;
    m.geometryExtent = {2, 1, 0.5};
    // Called first, because the domain box it centres on the origin is the one that is then grown;
    // the expected limits below are symmetric for that reason.
    CenterDomainBox(m);
    LayGridAroundGeometry(m, AutomaticMeshNumbers(m.geometryExtent, 64));
    // Three and a half cells at either end add seven to each number: 64 + 7 = 71, 32 + 7 = 39 and
    // 16 + 7 = 23.
    EXPECT_EQ(m.cellCount, (CellCounts{71, 39, 23}));
    // The spacing before the box is grown, 1/32 on each axis. It sets the width of the margin, so
    // the lower x limit is -1 - 3.5 / 32 = -1.109375.
    const Vec3 d = {2.0 / 64, 1.0 / 32, 0.5 / 16};
    for (size_t a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        EXPECT_DOUBLE_EQ(m.gridMin[a], -m.geometryExtent[a] / 2 - 3.5 * d[a]);
        EXPECT_DOUBLE_EQ(m.gridMax[a], m.geometryExtent[a] / 2 + 3.5 * d[a]);
        // N - 1 spacings span the grown box.
        const double spacing = (m.geometryExtent[a] + 7 * d[a]) / (m.cellCount[a] - 1);
        EXPECT_DOUBLE_EQ(m.cellSize[a], spacing);
        EXPECT_DOUBLE_EQ(m.cellSize12[a], 12 * spacing);
        EXPECT_DOUBLE_EQ(m.halfExtent[a], m.geometryExtent[a] / 2 + 3.5 * d[a]);
    }
}

}  // namespace
}  // namespace norvanta
