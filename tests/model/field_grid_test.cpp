/*
 * Checks how the field grid is allocated, reset, seeded from region records and released.
 * MakeModel builds a small model whose flow cells carry a known pattern of region ids, and
 * ExpectedCell restates the reset and seed rules independently of the code under test. The main
 * path is to allocate, fill the grid with a poison byte, copy it, call InitFieldGrid, and let
 * ExpectCells compare each cell with what the rules make of its copy. That comparison goes field
 * by field, so a write to a field that should have stayed is caught as well as a missing one.
 */
#include "model/field_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "model/lattice.h"
#include "model/model.h"
#include "model/reset.h"
#include "tests/model/field_diff.h"

namespace norvanta {
namespace {

using test_support::DifferingFields;
using test_support::FieldSpan;
using test_support::JoinNames;

#define FIELD(member) NORVANTA_FIELD_SPAN(FieldCell, member)

// Must name every member of FieldCell, since DifferingFields sees nothing outside this list. The
// order is free because ListingGap sorts by offset; the FieldCellListing test fails when a member
// is left out.
const FieldSpan kFieldCellFields[] = {
    FIELD(potential), FIELD(conductivity), FIELD(electronDensity), FIELD(electronDensityOld),
    FIELD(ionDensity), FIELD(ionDensityOld), FIELD(townsendCoefficient),
    FIELD(recombinationCoefficient), FIELD(electronMobility), FIELD(ionMobility),
    FIELD(electronDiffusion), FIELD(ionDiffusion), FIELD(electronTemperature),
    FIELD(concentration), FIELD(concentrationOld), FIELD(concentrationOlder),
    FIELD(electricField), FIELD(magneticField), FIELD(vectorPotential), FIELD(currentDensity),
    FIELD(electronVelocity),
};

// The three counts differ, so swapped axes give a wrong size or offset. They make 8 * 9 * 10 = 720
// cells.
constexpr CellCounts kCounts = {8, 9, 10};
constexpr int kSpecies = 3;
constexpr double kVoltage = 42;
constexpr Vec3 kCurrentDensity = {1, -2, 3};

// Region ids laid over the cells so that each axis changes them: 4 is
// counted but has no record, 50 is beyond the region count.
constexpr int kRegionIds[] = {0, 1, 2, 3, 4, 5, 50};
// The weights 1, 2 and 3 make a step along any axis change the id. Cell (1, 1, 1) has index 6 and
// so id 50; cell (7, 8, 9) has 50 % 7 = 1 and so id 1.
int RegionIdAt(int i, int j, int k) { return kRegionIds[(i + 2 * j + 3 * k) % 7]; }

// Concentration of species s in region r, distinct everywhere.
double Concentration(int r, int s) { return r + 0.01 * (s + 1); }

// Gives a model with flow cells and regions but no field grid; a test calls AllocFieldGrid itself.
// Counts and sizes are set before the allocation that uses them. EXPECT is used because ASSERT
// needs a function returning void.
std::unique_ptr<Model> MakeModel() {
    auto m = std::make_unique<Model>();
    m->cellCount = kCounts;
    m->cellSize = {0.1, 0.2, 0.3};
    m->plasma = true;
    m->speciesCount = kSpecies;
    EXPECT_TRUE(AllocateCellGrid(*m));
    EXPECT_TRUE(InitializeLattice(*m));
    // Id 4 is passed over, so a seed meets an id below the region count with nothing behind it.
    for (int r : {0, 1, 2, 3, 5}) {
        auto& region = m->regions[size_t(r)];
        region = std::make_unique<RegionRecord>();
        region->voltage = 100 + r;  // seen only where the MHD control is on
        region->currentDensity = {9, 9, 9};
        for (int s = 0; s < kRegionSpeciesSlots; ++s) region->speciesConcentration[s] = Concentration(r, s);
    }
    // Region 3 alone has the control on, so its voltage and current density are the ones a seed
    // may copy. The 100 + r and {9, 9, 9} of the others would show up if they leaked into a cell.
    m->regions[3]->mhdControl = 1;
    m->regions[3]->voltage = kVoltage;
    m->regions[3]->currentDensity = kCurrentDensity;
    m->regionCount = 6;
    GridView<FluidCell> cells = m->fluidGrid.view();
    for (int i = 0; i < cells.nx; ++i)
        for (int j = 0; j < cells.ny; ++j)
            for (int k = 0; k < cells.nz; ++k) cells(i, j, k).regionId = RegionIdAt(i, j, k);
    return m;
}

// Needs an allocated grid. The byte is not zero, so a field that was cleared can be told from one
// that was never touched.
void PoisonFieldCells(Model& m) {
    std::memset(m.fieldGrid.data(), 0x5A, m.fieldGrid.size() * sizeof(FieldCell));
}

// The cell as InitFieldGrid must leave it, from the cell before it.
FieldCell ExpectedCell(const Model& m, unsigned flags, int regionId, FieldCell c) {
    // The reset comes before the seed, as both flags may be set at once; the other way round would
    // wipe the voltage just seeded. Mobilities, electron temperature and the three concentration
    // arrays are not cleared and keep their earlier bytes.
    if (flags & kFieldReset) {
        c.potential = c.conductivity = c.electronDensity = c.ionDensity = 0;
        c.townsendCoefficient = c.recombinationCoefficient = 0;
        c.electronDiffusion = c.ionDiffusion = 0;
        c.electricField = c.magneticField = c.vectorPotential = c.currentDensity = {};
        c.electronVelocity = {};
        c.electronDensityOld = c.ionDensityOld = 0;
    }
    if (flags & kFieldSeed) {
        if (regionId == 3) {
            c.potential = kVoltage;
            c.currentDensity = kCurrentDensity;
        }
        // False for 4 and 50, whose cells keep their species concentrations.
        const bool hasRecord = regionId < 2 || regionId == 2 || regionId == 3 || regionId == 5;
        // Region 0 borrows the values of region 1, so species 2 there becomes 1 + 0.01 * 3 = 1.03,
        // not 0.03.
        const int source = regionId < 2 ? 1 : regionId;
        if (hasRecord)
            for (int s = 0; s < m.speciesCount; ++s)
                c.concentration[s] = c.concentrationOld[s] = c.concentrationOlder[s] =
                    Concentration(source, s);
        // Applies to every seeded cell, with or without a region record. The older array is not
        // set in this slot and must keep its bytes.
        c.concentration[kNoSpecies] = c.concentrationOld[kNoSpecies] = 1.0;
    }
    return c;
}

// The copy must come from the same grid with the same counts, since it is indexed by the grid's
// own offsets.
void ExpectCells(const Model& m, unsigned flags, const std::vector<FieldCell>& before) {
    const GridView<FieldCell> field = m.fieldGrid.view();
    int reported = 0;
    for (int i = 0; i < field.nx; ++i)
        for (int j = 0; j < field.ny; ++j)
            for (int k = 0; k < field.nz; ++k) {
                const int id = RegionIdAt(i, j, k);
                const FieldCell expected = ExpectedCell(m, flags, id, before[field.Offset(i, j, k)]);
                std::vector<std::string> wrong = DifferingFields(field(i, j, k), expected, kFieldCellFields);
                // The counter rises for each differing cell but only the first three are
                // described, so a broken rule does not print hundreds of messages. The final check
                // still gives the full number.
                if (!wrong.empty() && reported++ < 3)
                    ADD_FAILURE() << "cell (" << i << ", " << j << ", " << k << ") of region " << id
                                  << " differs in " << JoinNames(wrong);
            }
    EXPECT_EQ(reported, 0) << "cells that differ";
}

TEST(FieldCellListing, NamesEveryFieldOfTheCell) {
    EXPECT_EQ(test_support::ListingGap(kFieldCellFields, sizeof(FieldCell), alignof(FieldCell)), "");
}

TEST(AllocFieldGrid, AllocatesOnceForTheCellCounts) {
    auto m = MakeModel();
    ASSERT_TRUE(AllocFieldGrid(*m));
    EXPECT_TRUE(m->fieldGridAllocated);
    EXPECT_EQ(m->fieldGrid.counts(), kCounts);
    const FieldCell* first = m->fieldGrid.data();
    // Marks the last cell, so the second call is shown to keep the contents as well as the
    // address.
    m->fieldGrid(7, 8, 9).potential = 3;

    ASSERT_TRUE(AllocFieldGrid(*m));
    EXPECT_EQ(m->fieldGrid.data(), first);
    EXPECT_EQ(m->fieldGrid(7, 8, 9).potential, 3);
}

TEST(AllocFieldGrid, RefusedSizeLeavesTheGridUnallocated) {
    // The first product is near 2 to the 65 and overflows 64 bits, the second has a negative
    // count, and the third fits 64 bits but asks for 2 to the 43 cells.
    const CellCounts refused[] = {{INT32_MAX, INT32_MAX, 8}, {8, -1, 10}, {1 << 20, 1 << 20, 8}};
    for (const CellCounts& counts : refused) {
        auto m = std::make_unique<Model>();
        m->cellCount = counts;
        EXPECT_FALSE(AllocFieldGrid(*m));
        EXPECT_FALSE(m->fieldGridAllocated);
        EXPECT_FALSE(m->fieldGrid.allocated());
        EXPECT_FALSE(InitFieldGrid(*m, kFieldReset | kFieldSeed));
    }
}

TEST(InitFieldGrid, FlagsResetAndSeedEveryCell) {
    const unsigned flagSets[] = {kFieldReset, kFieldSeed, kFieldReset | kFieldSeed};
    for (unsigned flags : flagSets) {
        SCOPED_TRACE(flags);
        auto m = MakeModel();
        ASSERT_TRUE(AllocFieldGrid(*m));
        PoisonFieldCells(*m);
        // Taken after the poisoning and before the call, so it holds exactly what InitFieldGrid
        // started from.
        const std::vector<FieldCell> before(m->fieldGrid.data(), m->fieldGrid.data() + m->fieldGrid.size());

        ASSERT_TRUE(InitFieldGrid(*m, flags));

        ExpectCells(*m, flags, before);
        EXPECT_TRUE(m->fieldGridAllocated);
    }
}

TEST(InitFieldGrid, ResetThenSeedLeavesRegionsWithoutMhdUncharged) {
    auto m = MakeModel();
    ASSERT_TRUE(AllocFieldGrid(*m));
    PoisonFieldCells(*m);
    ASSERT_TRUE(InitFieldGrid(*m, kFieldReset | kFieldSeed));
    const GridView<FieldCell> field = m->fieldGrid.view();
    for (int i = 0; i < field.nx; ++i)
        for (int j = 0; j < field.ny; ++j)
            for (int k = 0; k < field.nz; ++k) {
                const FieldCell& c = field(i, j, k);
                const bool mhd = RegionIdAt(i, j, k) == 3;
                EXPECT_EQ(c.potential, mhd ? kVoltage : 0.0);
                EXPECT_EQ(c.currentDensity, mhd ? kCurrentDensity : Vec3{});
            }
    // Outside every region and in the Environment: the Environment's values.
    EXPECT_EQ(field(0, 0, 0).concentration[2], Concentration(1, 2));  // region 0
    EXPECT_EQ(field(1, 0, 0).concentration[2], Concentration(1, 2));  // region 1
    // Region 5 has its own record, so its cells get 5 + 0.01 * 2 = 5.02 and not the values of
    // region 1.
    EXPECT_EQ(field(5, 0, 0).concentrationOlder[1], Concentration(5, 1));
}

TEST(InitFieldGrid, WithoutSpeciesOnlyTheNoSpeciesSlotIsSet) {
    auto m = MakeModel();
    m->speciesCount = 0;
    ASSERT_TRUE(AllocFieldGrid(*m));
    PoisonFieldCells(*m);
    const std::vector<FieldCell> before(m->fieldGrid.data(), m->fieldGrid.data() + m->fieldGrid.size());
    ASSERT_TRUE(InitFieldGrid(*m, kFieldSeed));
    ExpectCells(*m, kFieldSeed, before);
    const FieldCell& c = m->fieldGrid(2, 3, 4);
    EXPECT_EQ(c.concentration[kNoSpecies], 1.0);
    EXPECT_EQ(c.concentrationOld[kNoSpecies], 1.0);
    // Compares bytes to show that slot 0 still holds the poison when there are no species to seed.
    EXPECT_EQ(std::memcmp(&c.concentration[0], &before[m->fieldGrid.view().Offset(2, 3, 4)].concentration[0],
                          sizeof(double)),
              0);
}

// MakeModel leaves the field grid unallocated, so each flag set, release included, must return
// false and must not allocate.
TEST(InitFieldGrid, UnallocatedGridIsLeftAlone) {
    const unsigned flagSets[] = {kFieldReset, kFieldSeed, kFieldReset | kFieldSeed, kFieldRelease};
    for (unsigned flags : flagSets) {
        auto m = MakeModel();
        EXPECT_FALSE(InitFieldGrid(*m, flags));
        EXPECT_FALSE(m->fieldGridAllocated);
        EXPECT_FALSE(m->fieldGrid.allocated());
    }
}

TEST(InitFieldGrid, ReleaseThenAllocateMakesAGridOfTheCurrentCounts) {
    auto m = MakeModel();
    ASSERT_TRUE(AllocFieldGrid(*m));
    ASSERT_TRUE(InitFieldGrid(*m, kFieldReset | kFieldSeed));
    ASSERT_TRUE(InitFieldGrid(*m, kFieldRelease));
    EXPECT_FALSE(m->fieldGridAllocated);
    EXPECT_FALSE(m->fieldGrid.allocated());

    // The first axis grows from 8 to 11 while the others shrink, so index 10 exists only in a
    // block made from the new counts.
    const CellCounts counts = {11, 8, 9};
    m->cellCount = counts;
    ASSERT_TRUE(AllocFieldGrid(*m));
    EXPECT_TRUE(m->fieldGridAllocated);
    EXPECT_EQ(m->fieldGrid.counts(), counts);
    m->fieldGrid(10, 7, 8).potential = 1;  // the far corner is inside the new block
    // The flow grid still has the old counts: seeding must not read its
    // cells by the field grid's indices.
    EXPECT_TRUE(InitFieldGrid(*m, kFieldReset | kFieldSeed));
    // Index 10 lies outside the flow grid's 8 cells along that axis, yet the slot that needs no
    // region is still filled.
    EXPECT_EQ(m->fieldGrid(10, 7, 8).concentration[kNoSpecies], 1.0);
}

TEST(InitFieldGrid, RegionIdsWithoutRecordsAreSkipped) {
    auto m = MakeModel();
    // The record of region 3 still exists with its control on, so a potential of 0 there proves
    // that the count is checked and not just the presence of a record.
    m->regionCount = 3;  // regions 3 and 5 are no longer counted, 50 never was
    ASSERT_TRUE(AllocFieldGrid(*m));
    PoisonFieldCells(*m);
    ASSERT_TRUE(InitFieldGrid(*m, kFieldReset | kFieldSeed));
    const GridView<FieldCell> field = m->fieldGrid.view();
    for (int i = 0; i < field.nx; ++i)
        for (int j = 0; j < field.ny; ++j)
            for (int k = 0; k < field.nz; ++k) {
                const int id = RegionIdAt(i, j, k);
                if (id < 3) continue;
                const FieldCell& c = field(i, j, k);
                EXPECT_EQ(c.potential, 0) << "region " << id;
                EXPECT_EQ(c.concentration[kNoSpecies], 1.0);
            }
}

}  // namespace
}  // namespace norvanta
