/*
 * Exercises the model reset by putting a model into a known, deliberately wrong state, calling the
 * reset and checking both what changed and what had to stay. For the cell flags, a poisoned grid
 * is copied, reset, and compared field by field with a hand-written expectation that starts from
 * the copy, so an unwanted write shows up as clearly as a missing one. Other tests cover the data
 * kept beside the cells, a grid whose size no longer matches the counts, and a model without a
 * grid. The rest check the release stage, the mesh-import reset and the centring of the domain
 * box, with tables of expected values.
 */
#include "model/reset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "model/lattice.h"
#include "tests/model/field_diff.h"

namespace norvanta {
namespace {

using test_support::DifferingFields;
using test_support::FieldSpan;
using test_support::JoinNames;

// Fixes the struct to FluidCell so that the table below names members alone.
#define CELL_FIELD(member) NORVANTA_FIELD_SPAN(FluidCell, member)

// The field comparison reports by this table, so a member missing from it could change unnoticed.
// A new member of FluidCell must be added here; the ResetCellListing test guards that.
const FieldSpan kCellFields[] = {
    CELL_FIELD(solid), CELL_FIELD(surfacePointFlags), CELL_FIELD(secondFluidCell),
    CELL_FIELD(pressureObjectSurface), CELL_FIELD(openingFlag), CELL_FIELD(outflowFace),
    CELL_FIELD(periodicFace), CELL_FIELD(periodicMismatch), CELL_FIELD(cutCell),
    CELL_FIELD(nearWall), CELL_FIELD(faceCrossed), CELL_FIELD(interfaceCrossing),
    CELL_FIELD(wideStencil), CELL_FIELD(regionId), CELL_FIELD(cellKind),
    CELL_FIELD(materialRow), CELL_FIELD(surfacePointCount), CELL_FIELD(hitCount),
    CELL_FIELD(centre), CELL_FIELD(surfaceNormal), CELL_FIELD(patchVelocity),
    CELL_FIELD(diffusionIncrement), CELL_FIELD(velocity), CELL_FIELD(pressure),
    CELL_FIELD(history), CELL_FIELD(compressibleWork), CELL_FIELD(turbulentEnergyStart),
    CELL_FIELD(dissipationRateStart), CELL_FIELD(temperatureOld), CELL_FIELD(densityOld),
    CELL_FIELD(densityResidual), CELL_FIELD(previousVelocity), CELL_FIELD(momentumRhs),
    CELL_FIELD(poissonRhs), CELL_FIELD(fluidFraction), CELL_FIELD(vorticity),
    CELL_FIELD(radialMetric), CELL_FIELD(frictionVelocity), CELL_FIELD(velocityPlus),
    CELL_FIELD(cutDistance), CELL_FIELD(complementDistance), CELL_FIELD(travelledDistance),
    CELL_FIELD(temperature), CELL_FIELD(energyRhs), CELL_FIELD(density), CELL_FIELD(yPlus),
    CELL_FIELD(wallHeatTransfer), CELL_FIELD(boundaryPressure), CELL_FIELD(bodyAcceleration),
    CELL_FIELD(velocityGradient), CELL_FIELD(hitNormal), CELL_FIELD(implicitSource),
    CELL_FIELD(implicitWork), CELL_FIELD(momentum), CELL_FIELD(effectiveViscosity),
    CELL_FIELD(eddyViscosity), CELL_FIELD(turbulentEnergy), CELL_FIELD(dissipationRate),
    CELL_FIELD(turbulentEnergyNew), CELL_FIELD(dissipationRateNew), CELL_FIELD(wallDistance),
    CELL_FIELD(totalEnergy), CELL_FIELD(enthalpy), CELL_FIELD(increment),
    CELL_FIELD(intermediateIncrement), CELL_FIELD(surfaceStress),
};

// The grid of these tests: distinct counts per axis, so a pass that mixes up
// i, j and k misses cells or runs off the grid.
constexpr CellCounts kCounts = {8, 9, 10};
// Distinct spacings keep the face distances of the three axes apart: a reset that writes the y
// distance into a z face gives 0.2 where 0.3 is expected.
constexpr Vec3 kSpacing = {0.1, 0.2, 0.3};
constexpr double kInitialTemperature = 310.0;
constexpr double kEnvironmentDensity = 1.7;  // the Environment record's own density
constexpr int kPrimaryFluid = 5;             // Helium, 0.1785 kg/m3
constexpr double kHelium = 0.1785;
constexpr int kArgonRow = 6;  // 1.784 kg/m3
constexpr double kArgon = 1.784;
// A filler byte that is neither 0 nor 1, so a field the reset fails to write cannot pass for one
// set to zero or one.
constexpr uint8_t kPoison = 0xA5;

// One run of the cell reset: the inputs come first, the expected results last. The defaults
// describe an incompressible Cartesian model with an Environment record, so a row names just what
// departs from that. Inputs and results are not linked by code, so changing an input may mean
// reworking density, materialDensity and metric by hand.
struct Scenario {
    const char* name;
    unsigned flags;
    bool compressible = false;
    bool environmentRecord = true;
    int environmentMaterial = kArgonRow;
    // Copied to fluidFractionReset. With 0, flag 2 must leave fluidFraction as it was.
    uint8_t fractionByte = 1;
    bool cylindrical = false;
    double radius = 0;
    double gridMinY = 0.2;
    // The box moves off the axis after the centres were laid out, so the
    // stored centres still reach it.
    bool moveBoxOffAxis = false;
    // What the reset must use, worked out by hand from the material table.
    double density = kEnvironmentDensity;
    // Density of the material row, as opposed to the record's own density above. It matters in
    // compressible runs, where the two values end up in different fields.
    double materialDensity = kArgon;
    // True when radialMetric must follow the radius instead of being 1. In the rows below that
    // takes the cylindrical option, a positive radius and a box wholly off the axis: 0.5 - 0.3 =
    // 0.2 qualifies, 0.5 - 0.5 = 0 does not.
    bool metric = false;
};

// The flags run alone and combined, because flags 2 and 4 both write density and their order could
// show. The later rows each take one branch: fraction byte off, no Environment record,
// compressible, a material without density, and the cylindrical limits.
const Scenario kScenarios[] = {
    {.name = "flag 1", .flags = 1},
    {.name = "flag 2", .flags = 2},
    {.name = "flag 4", .flags = 4},
    {.name = "flag 8", .flags = 8},
    {.name = "flags 3", .flags = 3},
    {.name = "flags 7", .flags = 7},
    {.name = "flags 15", .flags = 15},
    {.name = "flag 2, fluid-fraction byte off", .flags = 2, .fractionByte = 0},
    {.name = "flags 15, fluid-fraction byte off", .flags = 15, .fractionByte = 0},
    {.name = "flag 2 without an Environment record", .flags = 2, .environmentRecord = false,
     .density = kHelium, .materialDensity = kHelium},
    {.name = "flag 4 without an Environment record", .flags = 4, .environmentRecord = false,
     .density = kHelium, .materialDensity = kHelium},
    {.name = "flag 2 compressible", .flags = 2, .compressible = true},
    {.name = "flag 4 compressible", .flags = 4, .compressible = true},
    {.name = "flags 7 compressible", .flags = 7, .compressible = true},
    {.name = "flags 15 compressible without an Environment record", .flags = 15,
     .compressible = true, .environmentRecord = false, .density = kHelium,
     .materialDensity = kHelium},
    {.name = "flag 4 compressible, Environment material without density", .flags = 4,
     .compressible = true, .environmentMaterial = 0, .materialDensity = 0},
    {.name = "flag 2 cylindrical", .flags = 2, .cylindrical = true, .radius = 0.5,
     .metric = true},
    {.name = "flags 7 cylindrical, box below y = 0 but off the axis", .flags = 7,
     .cylindrical = true, .radius = 0.5, .gridMinY = -0.3, .metric = true},
    {.name = "flag 2 cylindrical with radius 0", .flags = 2, .cylindrical = true, .radius = 0},
    {.name = "flag 2 cylindrical with a negative radius", .flags = 2, .cylindrical = true,
     .radius = -0.5, .gridMinY = 0.7},
    {.name = "flag 2 cylindrical, a row of centres on the axis", .flags = 2,
     .cylindrical = true, .radius = 0.5, .gridMinY = -0.5},
    {.name = "flags 15 cylindrical, centres beyond the axis", .flags = 15,
     .cylindrical = true, .radius = 0.5, .gridMinY = -1.0},
    {.name = "flag 2 cylindrical, stored centres beyond the axis", .flags = 2,
     .cylindrical = true, .radius = 0.5, .gridMinY = -1.0, .moveBoxOffAxis = true},
    {.name = "flag 2 with a radius but the option off", .flags = 2, .radius = 0.5},
};

// Regions 0 to 2 with the Environment (1) made distinguishable from the
// primary fluid's row.
void AddRegions(Model& m, bool environmentRecord, int environmentMaterial) {
    // All three records are created even when the Environment is to be absent, so the two
    // assignments below can write through the pointer. The record is dropped afterwards.
    for (int r = 0; r < 3; ++r) m.regions[size_t(r)] = std::make_unique<RegionRecord>();
    m.regionCount = 3;
    m.regions[1]->density = kEnvironmentDensity;
    m.regions[1]->materialRow = environmentMaterial;
    // regionCount stays 3 here, so the reset meets an empty slot inside the counted range and has
    // to fall back to the primary fluid, whose density is 0.1785.
    if (!environmentRecord) m.regions[1].reset();
}

// Builds a model with an allocated, laid-out grid; counts, spacing and origin are set before the
// two calls that build it. The checks are EXPECT_TRUE because the ASSERT macros of GoogleTest
// return without a value, which a function returning a pointer does not allow.
std::unique_ptr<Model> MakeGridModel(double gridMinY) {
    auto m = std::make_unique<Model>();
    m->meshNumber = {1, 2, 3};
    m->cellCount = kCounts;
    m->cellSize = kSpacing;
    m->gridMin = {-0.4, gridMinY, 0.05};
    m->primaryFluid = kPrimaryFluid;
    m->boundarySettings.initialTemperature = kInitialTemperature;
    EXPECT_TRUE(AllocateCellGrid(*m));
    EXPECT_TRUE(InitializeLattice(*m));
    return m;
}

// Every byte of every cell but its centre, which the reset reads.
void PoisonCells(Model& m) {
    GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        // The centre is saved around the fill because the expected radial metric is computed from
        // it. With poison there, neither the reset nor the expectation would have a usable y.
        Vec3 centre = cells.data[n].centre;
        std::memset(&cells.data[n], kPoison, sizeof(FluidCell));
        cells.data[n].centre = centre;
    }
}

// The grid is laid out with the scenario's own gridMinY before anything else is changed. That lets
// moveBoxOffAxis shift the origin to 0.2 while the stored centres keep the layout from -1.0.
std::unique_ptr<Model> MakeScenarioModel(const Scenario& s) {
    auto m = MakeGridModel(s.gridMinY);
    AddRegions(*m, s.environmentRecord, s.environmentMaterial);
    m->compressible = s.compressible;
    m->cylindrical = s.cylindrical;
    m->cylinderRadius = s.radius;
    m->boundarySettings.fluidFractionReset = s.fractionByte;
    if (s.moveBoxOffAxis) m->gridMin[1] = 0.2;
    // A nonzero count, so that clearing it under flag 8 and keeping it under the other flags can
    // be told apart.
    m->interfaceNodeCount = 4;
    // Poisoning follows the whole setup, so nothing the setup wrote into a cell, apart from the
    // centre, can be mistaken for work of the reset.
    PoisonCells(*m);
    return m;
}

// The cell as the reset must leave it, from the cell before it.
void ExpectFlag1(FluidCell& c) {
    for (uint8_t& f : c.interfaceCrossing) f = 0;
    c.pressureObjectSurface = 0;
    // Index of the Environment in the region table.
    c.regionId = 1;
    for (uint8_t& f : c.periodicFace) f = 0;
}

void ExpectFlag2(const Scenario& s, FluidCell& c) {
    // When the byte is 0 the field keeps its poison, so a reset that clears it regardless is
    // caught.
    if (s.fractionByte) c.fluidFraction = 0;
    // The metric is the cell's distance from the axis relative to the radius. With radius 0.5 and
    // a centre at y = 0.2 it is 0.7 / 0.5 = 1.4. It has to be set before the spans below, which
    // use it.
    c.radialMetric = s.metric ? (s.radius + c.centre[1]) / s.radius : 1.0;
    c.density = s.density;
    c.yPlus = 1.0;
    c.turbulentEnergyStart = c.dissipationRateStart = 0;
    c.densityOld = s.density;
    c.materialRow = 0;
    c.solid = 1;
    c.nearWall = 0;
    // One span per face, two faces per axis. Only the x pair is stretched by the metric: at 1.4
    // the six values are 0.14, 0.14, 0.2, 0.2, 0.3 and 0.3.
    const double spans[6] = {c.radialMetric * kSpacing[0], c.radialMetric * kSpacing[0],
                             kSpacing[1], kSpacing[1], kSpacing[2], kSpacing[2]};
    for (int d = 0; d < 6; ++d) c.complementDistance[d] = spans[d];
    for (uint8_t& f : c.wideStencil) f = 1;
    c.hitNormal = {};
    c.diffusionIncrement = {};
    // Comes after densityOld was set, so in a compressible run the two differ: with the Argon row
    // density becomes 1.784 while densityOld stays at 1.7.
    if (s.compressible) c.density = s.materialDensity;
    // These fields exist once per layer, and each layer gets the same values. The cut distances
    // start at the full span, like complementDistance above.
    for (int m = 0; m < kLayers; ++m) {
        for (int d = 0; d < 6; ++d) c.cutDistance[m][d] = spans[d];
        for (int32_t& n : c.hitCount[m]) n = 0;
        c.cutCell[m] = 0;
        for (uint8_t& f : c.faceCrossed[m]) f = 0;
        c.surfacePointCount[m] = 0;
    }
}

void ExpectFlag4(const Scenario& s, double gasConstant, FluidCell& c) {
    c.patchVelocity = {};
    c.cellKind = 0;
    c.travelledDistance = 0;
    // Undoes what flag 2 may have put here. The material density comes back below only when it is
    // positive.
    c.density = s.density;
    for (uint8_t& f : c.outflowFace) f = 0;
    c.openingFlag = 0;
    c.bodyAcceleration = {};
    for (auto& h : c.history) h[0] = h[1] = 0;
    c.temperature = c.temperatureOld = kInitialTemperature;
    c.velocity = c.previousVelocity = {};
    c.frictionVelocity = c.energyRhs = c.densityResidual = 0;
    c.momentumRhs = {};
    c.wallHeatTransfer = c.poissonRhs = c.effectiveViscosity = c.eddyViscosity = 0;
    c.momentum = c.boundaryPressure = {};
    // There are three outcomes. Incompressible runs get zero pressure. Compressible runs with a
    // material density get an ideal-gas pressure. Compressible runs whose material density is 0
    // keep density at 1.7, and their pressure must stay untouched, poison included.
    if (!s.compressible) {
        c.pressure = 0;
    } else if (s.materialDensity > 0) {
        c.density = s.materialDensity;
        // The pressure takes the record's density, not the material density just stored. With a
        // gas constant of 287 that is 1.7 * 287 * 310 = 151249, where c.density would give about
        // 158722.
        c.pressure = s.density * gasConstant * c.temperature;
    }
    // Turbulence restarts from small nonzero values, unlike turbulentEnergyStart and
    // dissipationRateStart, which flag 2 sets to 0.
    c.turbulentEnergy = c.turbulentEnergyNew = 0.1;
    c.dissipationRate = c.dissipationRateNew = 1.0;
}

// Covers the cell part of flag 8 only; the marker count it also clears belongs to the model and is
// checked in the test.
void ExpectFlag8(FluidCell& c) {
    c.secondFluidCell = 0;
    c.periodicMismatch = 0;
    for (Vec3& n : c.surfaceNormal) n = {};
}

// Takes the cell by value, so the copy from before the reset stays intact and fields that no flag
// names carry over unchanged. The steps run in ascending flag order, and where flags 2 and 4 write
// the same field, flag 4 decides.
FluidCell ExpectedCell(const Scenario& s, double gasConstant, FluidCell c) {
    if (s.flags & 1) ExpectFlag1(c);
    if (s.flags & 2) ExpectFlag2(s, c);
    if (s.flags & 4) ExpectFlag4(s, gasConstant, c);
    if (s.flags & 8) ExpectFlag8(c);
    return c;
}

TEST(ResetCellListing, NamesEveryFieldOfTheCell) {
    // An empty string means the table leaves no gap in the struct. The cell comparisons below
    // depend on this, since they can report only listed fields.
    EXPECT_EQ(test_support::ListingGap(kCellFields, sizeof(FluidCell), alignof(FluidCell)), "");
}

TEST(ResetModelCells, EachFlagSetsItsFieldsAndLeavesEveryOtherByte) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        auto m = MakeScenarioModel(s);
        GridView<FluidCell> cells = m->fluidGrid.view();
        // A deep copy, taken before the call. The view points at the model's own cells, so it
        // shows the new values afterwards.
        const std::vector<FluidCell> before(cells.data, cells.data + cells.size());

        ResetModel(*m, s.flags);

        int reported = 0;
        for (int i = 0; i < cells.nx; ++i)
            for (int j = 0; j < cells.ny; ++j)
                for (int k = 0; k < cells.nz; ++k) {
                    const FluidCell expected =
                        ExpectedCell(s, m->gasConstant, before[cells.Offset(i, j, k)]);
                    std::vector<std::string> wrong = DifferingFields(cells(i, j, k), expected, kCellFields);
                    // The counter rises for each differing cell, but only the first three are
                    // printed. A broken pass over 720 cells thus gives a short log, while the
                    // check after the loops still shows the full number.
                    if (!wrong.empty() && reported++ < 3)
                        ADD_FAILURE() << "cell (" << i << ", " << j << ", " << k
                                      << ") differs in " << JoinNames(wrong);
                }
        EXPECT_EQ(reported, 0) << "cells that differ";
        EXPECT_EQ(m->interfaceNodeCount, (s.flags & 8) ? 0 : 4) << "marker count";
        EXPECT_TRUE(m->gridAllocated);
    }
}

TEST(ResetModelCells, CompressibleThermalResetGivesIdealGasPressure) {
    auto m = MakeGridModel(0.2);
    AddRegions(*m, true, 2);  // Air, 1.2 kg/m3
    // The record gets the same density as its material row, so the expected pressure does not
    // depend on which of the two is used. The scenarios above separate them.
    m->regions[1]->density = 1.2;
    m->boundarySettings.initialTemperature = 300;
    m->compressible = true;
    ResetModel(*m, kResetThermalState);
    // The last cell on each axis, so a pass that stops short fails here.
    const FluidCell& c = m->fluidGrid(7, 8, 9);
    EXPECT_DOUBLE_EQ(c.pressure, 1.2 * 287.0 * 300.0);  // 103320 Pa
    EXPECT_DOUBLE_EQ(c.temperature, 300.0);
    EXPECT_DOUBLE_EQ(c.density, 1.2);
}

// Ray hits and surface points live beside the cells; only flag 2 drops them,
// together with the pressure gradients.
TEST(ResetModelCells, OnlyFlowFieldResetClearsHitsAndPressureGradients) {
    const unsigned flagSets[] = {1, 2, 4, 8, 3, 7, 15};
    for (unsigned flags : flagSets) {
        SCOPED_TRACE(flags);
        auto m = MakeGridModel(0.2);
        FlowGrid& grid = m->fluidGrid;
        const GridView<FluidCell> cells = grid.view();
        // One cell per layer: an inner one, the first and the last. Distinct cells show whether a
        // layer's records are mixed up with another's.
        const size_t marked[kLayers] = {cells.Offset(1, 2, 3), cells.Offset(0, 0, 0),
                                        cells.Offset(7, 8, 9)};
        for (int layer = 0; layer < kLayers; ++layer) {
            // Asking for write access creates the record, which is why each layer's count must be
            // 1 before the reset.
            CellHits* hits = grid.HitsForWrite(marked[layer], layer);
            ASSERT_NE(hits, nullptr);
            hits->rayHits[1][4] = {1, 2, 3};
            hits->surfacePoints[2] = {4, 5, 6};
        }
        GridStorage<PressureGradient>& gradient = m->pressureGradientGrid;
        for (size_t n = 0; n < gradient.size(); ++n) gradient.data()[n] = {7, 8, 9};

        ResetModel(*m, flags);

        const bool cleared = flags & kResetFlowFields;
        for (int layer = 0; layer < kLayers; ++layer) {
            const CellHits* hits = std::as_const(grid).Hits(marked[layer], layer);
            // Count and look-up are checked before the write access below, which would itself add
            // a record to this layer.
            EXPECT_EQ(grid.hitRecordCount(layer), cleared ? 0u : 1u) << "layer " << layer;
            if (cleared) {
                EXPECT_EQ(hits, nullptr) << "layer " << layer;
                // A new record starts empty, not with the dropped values.
                CellHits* fresh = grid.HitsForWrite(marked[layer], layer);
                ASSERT_NE(fresh, nullptr);
                EXPECT_EQ(fresh->surfacePoints[2], Vec3{});
                EXPECT_EQ(fresh->rayHits[1][4], Vec3{});
            } else {
                ASSERT_NE(hits, nullptr) << "layer " << layer;
                EXPECT_EQ(hits->rayHits[1][4], (Vec3{1, 2, 3}));
                EXPECT_EQ(hits->surfacePoints[2], (Vec3{4, 5, 6}));
            }
        }
        size_t kept = 0;
        for (size_t n = 0; n < gradient.size(); ++n) kept += gradient.data()[n] == Vec3{7, 8, 9};
        EXPECT_EQ(kept, cleared ? 0 : gradient.size());
        if (cleared) {
            // A count of 0 above shows only that the old value is gone; this sample shows that
            // zero replaced it.
            EXPECT_EQ(gradient(7, 8, 9), Vec3{});
        }
    }
}

// The pass walks the grid that exists, whatever the counts say now.
TEST(ResetModelCells, WalksTheAllocatedGridWhenTheCountsHaveChanged) {
    // One set is larger than the 8 x 9 x 10 grid on each axis, the other smaller. A pass that
    // trusted cellCount would run past the storage with the first and reach only 5 * 4 * 3 = 60
    // cells with the second.
    const CellCounts newCounts[] = {{12, 11, 13}, {5, 4, 3}};
    for (const CellCounts& counts : newCounts) {
        auto m = MakeGridModel(0.2);
        PoisonCells(*m);
        m->cellCount = counts;
        ResetModel(*m, 15);
        ASSERT_EQ(m->fluidGrid.counts(), kCounts);
        GridView<FluidCell> cells = m->fluidGrid.view();
        // Counts cells showing one result from each of flags 1, 2 and 4: regionId, solid and
        // turbulentEnergy in that order. Poisoned cells match none of them, so a skipped cell
        // lowers the count.
        size_t reset = 0;
        for (size_t n = 0; n < cells.size(); ++n)
            reset += cells.data[n].regionId == 1 && cells.data[n].solid == 1 &&
                     cells.data[n].turbulentEnergy == 0.1;
        EXPECT_EQ(reset, size_t(8 * 9 * 10));
    }
}

TEST(ResetModelCells, CellFlagsWithoutAGridOnlyReleaseTheMarkers) {
    const unsigned flagSets[] = {1, 2, 4, 8, 3, 7, 15};
    // With nonzero counts but no storage, a reset that judged by the counts would touch cells that
    // do not exist.
    const CellCounts countSets[] = {{0, 0, 0}, kCounts};  // never allocated
    for (const CellCounts& counts : countSets)
        for (unsigned flags : flagSets) {
            SCOPED_TRACE(flags);
            auto m = std::make_unique<Model>();
            m->cellCount = counts;
            m->interfaceNodeCount = 6;
            m->stepCount = 11;
            m->time = 2.5;
            ResetModel(*m, flags);
            EXPECT_FALSE(m->gridAllocated);
            EXPECT_FALSE(m->fluidGrid.allocated());
            EXPECT_FALSE(m->pressureGradientGrid.allocated());
            EXPECT_EQ(m->interfaceNodeCount, (flags & 8) ? 0 : 6);
            // Step count, time and freshGeometry belong to the release stage, so the cell flags
            // must leave them as they are.
            EXPECT_EQ(m->stepCount, 11);
            EXPECT_EQ(m->time, 2.5);
            EXPECT_TRUE(m->freshGeometry);
        }
}

// The starting state for one release: whether grids exist, and the two switches whose handling is
// checked afterwards.
struct ReleaseCase {
    const char* name;
    bool grids;
    bool plasma;
    bool freshGeometry;
};

TEST(ResetModelRelease, ReleasesEveryGridAndKeepsTheMaterialCounts) {
    const ReleaseCase cases[] = {
        {"grids, plasma off, fresh geometry", true, false, true},
        {"grids, plasma on, fresh geometry", true, true, true},
        {"grids, plasma off", true, false, false},
        {"no grids, plasma on", false, true, false},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.grids ? MakeGridModel(0.2) : std::make_unique<Model>();
        AddRegions(*m, true, kArgonRow);
        m->regions[2]->density = 3;
        if (c.grids) {
            ASSERT_TRUE(AllocFieldGrid(*m));
            // Leaves a hit record in layer 1, so the count of 0 after the release proves that the
            // records went with the grid.
            ASSERT_NE(m->fluidGrid.HitsForWrite(5, 1), nullptr);
        }
        m->plasma = c.plasma;
        m->freshGeometry = c.freshGeometry;
        m->fluidMaterialCount = 15;
        m->solidMaterialCount = 11;

        ResetModel(*m, kResetRelease);

        EXPECT_FALSE(m->gridAllocated);
        EXPECT_FALSE(m->fluidGrid.allocated());
        EXPECT_EQ(m->fluidGrid.hitRecordCount(1), 0u);
        EXPECT_FALSE(m->pressureGradientGrid.allocated());
        EXPECT_FALSE(m->fieldGrid.allocated());
        EXPECT_FALSE(m->fieldGridAllocated);
        EXPECT_EQ(m->plasma, c.plasma);
        EXPECT_EQ(m->fluidMaterialCount, 15);
        EXPECT_EQ(m->solidMaterialCount, 11);
        // The release flips this switch. Starting from true it ends false, with the region table
        // cut to a count of 1; starting from false it ends true and the regions stay.
        EXPECT_EQ(m->freshGeometry, !c.freshGeometry);
        EXPECT_EQ(m->regionCount, c.freshGeometry ? 1 : 3);
        EXPECT_EQ(m->regions[2] != nullptr, !c.freshGeometry);
        // The Environment record survives even when regionCount drops to 1, so the count alone
        // does not tell which slots are filled. Only slot 2 is freed.
        EXPECT_NE(m->regions[1], nullptr);
    }
}

// One field after the reset, held as a double whatever its type.
struct Default {
    // A template, so bools, integers and doubles fit in one table; a bool is compared as 0 or 1.
    template <class A>
    Default(const char* f, A a, double e) : field(f), actual(double(a)), expected(e) {}
    const char* field;
    double actual, expected;
};

TEST(ResetModelRelease, RestoresTheRunDefaultsOverChangedValues) {
    for (bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh geometry" : "geometry kept");
        auto m = std::make_unique<Model>();
        AddRegions(*m, true, kArgonRow);
        m->freshGeometry = fresh;
        m->panel.currentRegion = 2;
        for (int r = 0; r < 3; ++r) m->regions[size_t(r)]->force = {1, 2, 3};
        // From here on, each field in the table of defaults is first given some other value, so a
        // field the release forgets cannot pass by already holding its default. Flags whose
        // default is true, such as hasPressure and replayPaused, are therefore set to false.
        m->geometryReady = m->panel.fieldGridReady = m->panel.regionsCreated = true;
        m->timeIncrement = 0.003;
        m->baseTimeIncrement = 0.5;
        m->artificialFriction = 4;
        m->primaryFluid = 7;
        m->secondFluid = 8;
        m->stepCount = 99;
        m->time = 3;
        m->iterationNumber = 5;
        m->surfaceTension = 1;
        m->arrowScale.fill(2);
        m->resultTab = 3;
        m->interfaceNodeCount = 12;
        m->saveInterval = 9;
        m->restartCount = 4;
        m->surfaceTensionOn = 1;
        m->boundarySettings.fluidFractionReset = 0;
        m->lastPressureMax = 8;
        m->timeSinceSave = 0.7;
        m->showInterfaces = false;
        m->movingGeometry = m->hasVelocity = m->hasTemperature = true;
        m->hasPressure = false;
        m->secondFluidSurfacesApplied = m->hasMhd = m->hasForce = m->hasElectronics = true;
        m->running = m->resultsLoaded = m->projectFileExists = true;
        m->replayPaused = false;
        m->geometryPresent = m->framesFromFile = true;

        ResetModel(*m, kResetRelease);

        const Model& r = *m;
        const Default defaults[] = {
            {"geometryReady", r.geometryReady, 0}, {"fieldGridReady", r.panel.fieldGridReady, 0},
            {"regionsCreated", r.panel.regionsCreated, 0},
            {"baseTimeIncrement", r.baseTimeIncrement, 0.003},
            {"artificialFriction", r.artificialFriction, 1.0},
            {"primaryFluid", r.primaryFluid, 2}, {"secondFluid", r.secondFluid, 1},
            {"stepCount", r.stepCount, 0}, {"time", r.time, 0},
            {"iterationNumber", r.iterationNumber, 30},
            {"surfaceTension", r.surfaceTension, 0.07275}, {"resultTab", r.resultTab, 0},
            {"interfaceNodeCount", r.interfaceNodeCount, 0},
            {"saveInterval", r.saveInterval, 0.01}, {"restartCount", r.restartCount, 0},
            {"surfaceTensionOn", r.surfaceTensionOn, 0},
            {"fluidFractionReset", r.boundarySettings.fluidFractionReset, 1},
            {"lastPressureMax", r.lastPressureMax, 0}, {"timeSinceSave", r.timeSinceSave, 0},
            {"showInterfaces", r.showInterfaces, 1}, {"movingGeometry", r.movingGeometry, 0},
            {"hasVelocity", r.hasVelocity, 0}, {"hasTemperature", r.hasTemperature, 0},
            {"hasPressure", r.hasPressure, 1},
            {"secondFluidSurfacesApplied", r.secondFluidSurfacesApplied, 0},
            {"hasMhd", r.hasMhd, 0}, {"hasForce", r.hasForce, 0},
            {"hasElectronics", r.hasElectronics, 0}, {"running", r.running, 0},
            {"resultsLoaded", r.resultsLoaded, 0}, {"projectFileExists", r.projectFileExists, 0},
            {"replayPaused", r.replayPaused, 1}, {"geometryPresent", r.geometryPresent, 0},
            {"framesFromFile", r.framesFromFile, 0},
        };
        for (const Default& d : defaults) EXPECT_EQ(d.actual, d.expected) << d.field;
        for (double s : r.arrowScale) EXPECT_EQ(s, 0.01);

        // The force is cleared on the region selected after the release: the
        // fresh-geometry stage selects region 0.
        const int selected = fresh ? 0 : 2;
        EXPECT_EQ(r.panel.currentRegion, selected);
        // With fresh geometry the loop stops at region 1, because region 2 has been freed and
        // reading it would dereference null. Region 0 then has zero force and region 1 keeps {1,
        // 2, 3}; with the geometry kept, region 2 is the cleared one.
        for (int n = 0; n < (fresh ? 2 : 3); ++n)
            EXPECT_EQ(r.regions[size_t(n)]->force, n == selected ? Vec3{} : (Vec3{1, 2, 3}))
                << "region " << n;
    }
}

TEST(ResetForMeshImport, SetsTheFiniteElementDefaultsAndReleasesTheGrids) {
    auto m = MakeGridModel(0.2);
    AddRegions(*m, true, kArgonRow);
    ASSERT_TRUE(AllocFieldGrid(*m));
    m->sigmaK = 3;
    m->sigmaEpsilon = 3;
    m->resultsLoaded = m->movingGeometry = true;
    m->hasPressure = false;
    m->plasma = m->hasMhd = m->hasForce = m->hasElectronics = true;
    m->timeIncrement = 0.5;
    m->turbulenceModel = 1;
    m->stepsToInput = 3;
    m->adaptCounter = 4;
    m->diffusionSolver = 1;
    m->pressureContour = m->temperatureContour = m->vorticityContour = m->densityContour = true;
    m->streamlinesShown = m->streamlinesOnSection = true;
    m->automaticMesh = true;
    m->automaticMeshNumber = 9;
    m->newResultFile = m->largeDeformation = m->compressible = true;
    m->solveVelocity = true;
    // Set against its default like the fields around it, but the other way round: the import turns
    // the temperature solution on and the velocity solution off.
    m->solveTemperature = false;
    m->geometryReady = m->boundarySet = true;
    m->twoFluid = m->hasRotation = m->hasVelocity = m->hasTemperature = true;
    m->thermalRadiation = true;
    // Not the import's business.
    m->stepCount = 17;
    m->primaryFluid = 9;
    // A full release would turn this to true and also restore stepCount and primaryFluid to 0 and
    // 2. The import must do neither, so the last rows of the table expect the values set here.
    m->freshGeometry = false;

    ResetForMeshImport(*m);

    const Model& r = *m;
    const Default expected[] = {
        {"sigmaK", r.sigmaK, 1.0}, {"sigmaEpsilon", r.sigmaEpsilon, 1.3},
        {"resultsLoaded", r.resultsLoaded, 0}, {"movingGeometry", r.movingGeometry, 0},
        {"hasPressure", r.hasPressure, 1}, {"plasma", r.plasma, 0}, {"hasMhd", r.hasMhd, 0},
        {"hasForce", r.hasForce, 0}, {"hasElectronics", r.hasElectronics, 0},
        {"timeIncrement", r.timeIncrement, 0.0001}, {"turbulenceModel", r.turbulenceModel, 0},
        {"stepsToInput", r.stepsToInput, 1000}, {"gridAllocated", r.gridAllocated, 0},
        {"fieldGridAllocated", r.fieldGridAllocated, 0}, {"adaptCounter", r.adaptCounter, 0},
        {"diffusionSolver", r.diffusionSolver, 0}, {"pressureContour", r.pressureContour, 0},
        {"temperatureContour", r.temperatureContour, 0},
        {"vorticityContour", r.vorticityContour, 0}, {"densityContour", r.densityContour, 0},
        {"streamlinesShown", r.streamlinesShown, 0},
        {"streamlinesOnSection", r.streamlinesOnSection, 0},
        {"automaticMesh", r.automaticMesh, 0}, {"automaticMeshNumber", r.automaticMeshNumber, 64},
        {"newResultFile", r.newResultFile, 0}, {"largeDeformation", r.largeDeformation, 0},
        {"compressible", r.compressible, 0}, {"solveVelocity", r.solveVelocity, 0},
        {"solveTemperature", r.solveTemperature, 1}, {"geometryReady", r.geometryReady, 0},
        {"boundarySet", r.boundarySet, 0}, {"regionCount", r.regionCount, 1},
        {"twoFluid", r.twoFluid, 0}, {"hasRotation", r.hasRotation, 0},
        {"hasVelocity", r.hasVelocity, 0}, {"hasTemperature", r.hasTemperature, 0},
        {"thermalRadiation", r.thermalRadiation, 0},
        {"stepCount", r.stepCount, 17}, {"primaryFluid", r.primaryFluid, 9},
        {"freshGeometry", r.freshGeometry, 0},
    };
    for (const Default& d : expected) EXPECT_EQ(d.actual, d.expected) << d.field;
    // The flags in the table say only that the grids are marked as gone; these checks confirm that
    // the storage itself was released.
    EXPECT_FALSE(r.fluidGrid.allocated());
    EXPECT_FALSE(r.pressureGradientGrid.allocated());
    EXPECT_FALSE(r.fieldGrid.allocated());
}

TEST(CenterDomainBox, CentresTheBoxOnTheOriginAndTakesTheForcing) {
    auto m = std::make_unique<Model>();
    // Each side goes to minus and plus half the extent: 2.0 gives -1.0 to 1.0 and 0.5 gives -0.25
    // to 0.25. The zero extent in z must give a flat box at 0. The halves are exact in binary, so
    // exact comparison works.
    m->geometryExtent = {2.0, 0.5, 0.0};
    // The old box and amplitude are nonzero and off-centre, so a result that was shifted or added
    // to, instead of replaced, would fail.
    m->domainMin = {5, 5, 5};
    m->domainMax = {6, 6, 6};
    m->boundarySettings.acceleration = {0, -9.81, 0.25};
    m->forcingAmplitude = {1, 1, 1};
    CenterDomainBox(*m);
    EXPECT_EQ(m->domainMin, (Vec3{-1.0, -0.25, 0.0}));
    EXPECT_EQ(m->domainMax, (Vec3{1.0, 0.25, 0.0}));
    EXPECT_EQ(m->forcingAmplitude, (Vec3{0, -9.81, 0.25}));
}

}  // namespace
}  // namespace norvanta
