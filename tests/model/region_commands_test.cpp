// The scene tree's object and control commands on the model: their refusals,
// the renumbering after a delete and the control flags they leave.
#include "model/region_commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace norvanta {
namespace {

using K = ControlKind;

// A model of `count` regions with their default records.
std::unique_ptr<Model> ModelWithRegions(int count, AnalysisKind kind = AnalysisKind::Fluid) {
    // Kind and count are set before CreateRegionRecords because the default records depend on
    // them: the count gives the slots to fill, the kind decides between fluid and solid material.
    // ASSERT cannot be used in a function that returns a value, hence the EXPECT.
    auto model = std::make_unique<Model>();
    model->analysisKind = kind;
    model->regionCount = count;
    EXPECT_TRUE(CreateRegionRecords(*model));
    return model;
}

// The six model flags that RecomputeControlFlags rewrites. They are all bool and filled by
// position, so the order here, in FlagsOf and in the tables' brace lists must match; a swap would
// still compile.
struct Flags {
    bool temperature, force, electronics, plasma, rotation, velocity;
};

Flags FlagsOf(const Model& m) {
    return {m.hasTemperature, m.hasForce, m.hasElectronics, m.plasma, m.hasRotation, m.hasVelocity};
}

void ExpectFlags(const Flags& got, const Flags& want, const char* what) {
    EXPECT_EQ(got.temperature, want.temperature) << what;
    EXPECT_EQ(got.force, want.force) << what;
    EXPECT_EQ(got.electronics, want.electronics) << what;
    EXPECT_EQ(got.plasma, want.plasma) << what;
    EXPECT_EQ(got.rotation, want.rotation) << what;
    EXPECT_EQ(got.velocity, want.velocity) << what;
}

TEST(CreateRegionRecords, DefaultsOfEveryIndexAndTheFirstSolidRowOfAnEngineeringModel) {
    Model fluid;
    fluid.regionCount = 3;
    // primaryFluid is a row of the material table. Regions 1 and 2 are made of it, here row 4 with
    // density 0.09, while region 0 is a solid.
    fluid.primaryFluid = 4;
    ASSERT_TRUE(CreateRegionRecords(fluid));
    EXPECT_EQ(RecordName(Region(fluid, 0)->name), "Enclosure");
    EXPECT_EQ(Region(fluid, 0)->isSolid, 1);
    EXPECT_DOUBLE_EQ(Region(fluid, 0)->cp, 4.2e-6);
    EXPECT_EQ(RecordName(Region(fluid, 1)->name), "Environment");
    // Item numbers lag the index by one in these default names: slots 0 and 1 hold the Enclosure
    // and the Environment, and region 2 is Item1.
    EXPECT_EQ(RecordName(Region(fluid, 2)->name), "Item1");
    EXPECT_EQ(Region(fluid, 2)->materialRow, 4);
    EXPECT_DOUBLE_EQ(Region(fluid, 1)->density, fluid.materials[4].density);

    // One fluid more pushes the solids down a row.
    Model fem;
    fem.analysisKind = AnalysisKind::FiniteElement;
    fem.fluidMaterialCount = 14;
    // Moves the solids to match the new count, so the first one sits in row 14 + 2 = 16. Without
    // the refill that row would still hold the second solid, Stainless Steel.
    FillDefaultMaterials(fem);
    fem.regionCount = 2;
    ASSERT_TRUE(CreateRegionRecords(fem));
    EXPECT_EQ(Region(fem, 1)->materialRow, 16);
    EXPECT_TRUE(fem.materials[16].isSolid);
    EXPECT_EQ(Region(fem, 1)->isSolid, 1);
    EXPECT_DOUBLE_EQ(Region(fem, 1)->density, fem.materials[16].density);
}

TEST(CreateRegionRecords, KeepsRecordsThatExist) {
    Model m;
    m.regionCount = 2;
    // Slot 1 is filled and renamed beforehand while slot 0 stays empty. Overwriting the existing
    // record would bring the name back to Environment.
    m.regions[1] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, 1));
    SetRecordName(m.regions[1]->name, "Air");
    ASSERT_TRUE(CreateRegionRecords(m));
    EXPECT_EQ(RecordName(Region(m, 1)->name), "Air");
    EXPECT_NE(Region(m, 0), nullptr);
}

TEST(AddObject, FluidAndSolidChoicesAndTheLimit) {
    auto m = ModelWithRegions(2);
    m->primaryFluid = 3;
    // The last argument is a choice from the list of solids, with -1 for none. In a fluid model
    // the object is then made of primaryFluid, here row 3.
    ASSERT_TRUE(AddObject(*m, 1, -1));
    const RegionRecord& fluid = *Region(*m, 2);
    EXPECT_EQ(RecordName(fluid.name), "Item1");
    EXPECT_EQ(fluid.creationNumber, 1u);
    EXPECT_EQ(fluid.materialRow, 3);
    EXPECT_EQ(fluid.isSolid, 0);
    EXPECT_DOUBLE_EQ(fluid.density, m->materials[3].density);
    EXPECT_DOUBLE_EQ(fluid.temperature, 300);
    EXPECT_DOUBLE_EQ(fluid.permittivity, 8.854187816999858e-12);
    EXPECT_NEAR(fluid.permeability, 1.2566370614e-6, 1e-15);

    // The second solid of the list, chosen while the Environment is current.
    m->panel.solidSelected = true;
    m->panel.currentRegion = 1;
    ASSERT_TRUE(AddObject(*m, 2, 1));
    const RegionRecord& solid = *Region(*m, 3);
    // The choice counts from 0 and the solids begin at fluidMaterialCount + 2, so choice 1 is row
    // 13 + 2 + 1 = 16. The record takes that row's values while its materialRow stays 0. Both
    // steels have density 7800, so it is the used mark that tells row 16 from row 15.
    const MaterialRecord& row = m->materials[size_t(m->fluidMaterialCount + 3)];
    EXPECT_EQ(solid.materialRow, 0);
    EXPECT_EQ(solid.isSolid, 1);
    EXPECT_DOUBLE_EQ(solid.density, row.density);
    EXPECT_EQ(row.used, 1);

    while (m->regionCount < kMaxRegions) ASSERT_TRUE(AddObject(*m, m->regionCount, -1));
    const Status refused = AddObject(*m, 99, -1);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.reason(), "At most 100 objects.");
    EXPECT_EQ(m->regionCount, kMaxRegions);
}

// With the same -1, an engineering model gives the object the first solid row and stores it in
// materialRow. The row follows the current fluid count, 14 + 2 = 16, not the 13 the model was
// built with.
TEST(AddObject, EngineeringObjectTakesTheFirstSolidRowAfterAFluidWasAdded) {
    auto m = ModelWithRegions(2, AnalysisKind::FiniteElement);
    m->fluidMaterialCount = 14;
    FillDefaultMaterials(*m);
    ASSERT_TRUE(AddObject(*m, 1, -1));
    EXPECT_EQ(Region(*m, 2)->materialRow, 16);
    EXPECT_EQ(Region(*m, 2)->isSolid, 1);
}

// One add and the state it meets. The two Elsewhere fields put a control on region 3, and
// environmentPlasma turns on the MHD control of region 1.
struct AddCase {
    const char* what;
    int region;
    std::vector<K> before;  // on the same region
    bool electronicsElsewhere, forceElsewhere, environmentPlasma;
    K add;
    ControlAdd result;
};

TEST(AddControl, RefusalTable) {
    // A region that holds two of Temperature, Pressure and Density refuses the third. Force and
    // Displacement are refused once another region has Electronics, and Electronics once another
    // has Force. MHD on an object needs the Environment's first. AddedWithoutItem is a success:
    // the region's flag is set, but the caller can tell it from a plain Added.
    const AddCase cases[] = {
        {"first Temperature", 2, {}, false, false, false, K::Temperature, ControlAdd::Added},
        {"Temperature twice", 2, {K::Temperature}, false, false, false, K::Temperature, ControlAdd::Refused},
        {"Temperature on Pressure+Density", 2, {K::Pressure, K::Density}, false, false, false, K::Temperature,
         ControlAdd::Refused},
        {"Pressure on Temperature+Density", 2, {K::Temperature, K::Density}, false, false, false, K::Pressure,
         ControlAdd::Refused},
        {"Density on Temperature+Pressure", 2, {K::Temperature, K::Pressure}, false, false, false, K::Density,
         ControlAdd::Refused},
        {"Density beside Temperature", 2, {K::Temperature}, false, false, false, K::Density, ControlAdd::Added},
        {"Force against Electronics", 2, {}, true, false, false, K::Force, ControlAdd::Refused},
        {"Displacement against Electronics", 2, {}, true, false, false, K::Displacement, ControlAdd::Refused},
        {"Electronics against Force", 2, {}, false, true, false, K::Electronics, ControlAdd::Refused},
        {"Force alone", 2, {}, false, false, false, K::Force, ControlAdd::Added},
        {"MHD before the Environment's", 2, {}, false, false, false, K::Mhd, ControlAdd::EnvironmentNotPlasma},
        {"MHD after the Environment's", 2, {}, false, false, true, K::Mhd, ControlAdd::Added},
        {"MHD on the Environment", 1, {}, false, false, false, K::Mhd, ControlAdd::AddedWithoutItem},
        {"Force on the Environment", 1, {}, false, false, false, K::Force, ControlAdd::AddedWithoutItem},
        {"Rotation on the Environment", 1, {}, false, false, false, K::Rotation, ControlAdd::Added},
        {"anything on the Enclosure", 0, {}, false, false, false, K::Velocity, ControlAdd::Refused},
        {"past the table", 4, {}, false, false, false, K::Velocity, ControlAdd::Refused},
    };
    for (const AddCase& c : cases) {
        auto m = ModelWithRegions(4);
        RegionRecord* region = Region(*m, c.region);
        // The flags are written directly, so the setup itself cannot be refused. Region 4 is one
        // past the four that exist; its pointer is null, and both this step and the flag check are
        // skipped.
        if (region)
            for (K k : c.before) ControlFlag(*region, k) = 1;
        // Uses AddControl instead of writing the flag, so that the model sees the same effects as
        // from a real add.
        if (c.electronicsElsewhere) {
            ASSERT_EQ(AddControl(*m, 3, K::Electronics), ControlAdd::Added);
        }
        if (c.forceElsewhere) {
            ASSERT_EQ(AddControl(*m, 3, K::Force), ControlAdd::Added);
        }
        if (c.environmentPlasma) Region(*m, 1)->mhdControl = 1;
        const ControlAdd got = AddControl(*m, c.region, c.add);
        EXPECT_EQ(got, c.result) << c.what;
        if (region) {
            const bool set = got == ControlAdd::Added || got == ControlAdd::AddedWithoutItem;
            // A refusal must leave the flag as it was, which need not be clear: in the
            // "Temperature twice" case it was 1 before and stays 1.
            EXPECT_EQ(ControlFlag(*region, c.add) != 0, set || std::count(c.before.begin(), c.before.end(), c.add))
                << c.what;
        }
    }
}

TEST(AddControl, ModelFlagsAndTheEnvironmentsSilentControls) {
    auto m = ModelWithRegions(3);
    // The Environment's own flag is set, but the model's hasElectronics stays off, as in the
    // recompute table below.
    EXPECT_EQ(AddControl(*m, 1, K::Electronics), ControlAdd::AddedWithoutItem);
    EXPECT_FALSE(m->hasElectronics);
    EXPECT_EQ(AddControl(*m, 2, K::Rotation), ControlAdd::Added);
    EXPECT_TRUE(m->hasRotation);
    EXPECT_FALSE(m->hasForce);
    EXPECT_EQ(Region(*m, 2)->ownIndex, 2u);

    auto fem = ModelWithRegions(3, AnalysisKind::FiniteElement);
    EXPECT_EQ(AddControl(*fem, 2, K::Rotation), ControlAdd::Added);
    EXPECT_TRUE(fem->hasForce);
}

struct RecomputeCase {
    const char* what;
    AnalysisKind kind;
    bool environmentMhd;
    std::vector<std::pair<int, K>> controls;
    Flags want;  // temperature, force, electronics, plasma, rotation, velocity
};

TEST(RecomputeControlFlags, Table) {
    const auto fluid = AnalysisKind::Fluid, fem = AnalysisKind::FiniteElement;
    // Force and Electronics on the Environment do not count, yet Pressure there turns force on.
    // The Environment's MHD gives both temperature and plasma without another control. Rotation
    // adds force in an engineering model but not in a fluid one.
    const RecomputeCase cases[] = {
        {"nothing", fluid, false, {}, {false, false, false, false, false, false}},
        {"Temperature", fluid, false, {{2, K::Temperature}}, {true, false, false, false, false, false}},
        {"Element alone", fluid, true, {}, {true, false, false, true, false, false}},
        {"Pressure gives force", fluid, false, {{1, K::Pressure}}, {false, true, false, false, false, false}},
        {"Force", fluid, false, {{2, K::Force}}, {false, true, false, false, false, false}},
        {"Displacement", fem, false, {{3, K::Displacement}}, {false, true, false, false, false, false}},
        {"Force on the Environment counts not", fluid, false, {{1, K::Force}}, {false, false, false, false, false, false}},
        {"Electronics on an object", fem, false, {{2, K::Electronics}}, {false, false, true, false, false, false}},
        {"Electronics on the Environment", fem, false, {{1, K::Electronics}}, {false, false, false, false, false, false}},
        {"fluid Rotation", fluid, false, {{2, K::Rotation}}, {false, false, false, false, true, false}},
        {"engineering Rotation", fem, false, {{2, K::Rotation}}, {false, true, false, false, true, false}},
        {"Velocity", fluid, false, {{3, K::Velocity}}, {false, false, false, false, false, true}},
        {"engineering Environment MHD", fem, true, {}, {true, false, false, true, false, false}},
    };
    for (const RecomputeCase& c : cases) {
        auto m = ModelWithRegions(4, c.kind);
        // Stale flags that the recompute must clear or keep.
        m->hasForce = m->hasElectronics = m->plasma = m->hasTemperature = m->hasRotation = m->hasVelocity = true;
        // These two are outside the recompute and must stay on, while the six set above must be
        // cleared unless a control calls for them.
        m->hasPressure = m->hasMhd = true;
        Region(*m, 1)->mhdControl = c.environmentMhd;
        for (const auto& [r, k] : c.controls) ControlFlag(*Region(*m, r), k) = 1;
        RecomputeControlFlags(*m);
        ExpectFlags(FlagsOf(*m), c.want, c.what);
        EXPECT_TRUE(m->hasPressure && m->hasMhd) << c.what;
    }
}

TEST(DeleteControl, RefusedAfterAStepAndLeavesTheRecomputedFlags) {
    auto m = ModelWithRegions(4, AnalysisKind::FiniteElement);
    ASSERT_EQ(AddControl(*m, 2, K::Electronics), ControlAdd::Added);
    ASSERT_EQ(AddControl(*m, 3, K::Rotation), ControlAdd::Added);
    ASSERT_EQ(AddControl(*m, 3, K::Temperature), ControlAdd::Added);
    // One step taken is enough to lock the controls. The refused delete must leave the region's
    // flag set, and a count of 0 unlocks it again.
    m->stepCount = 1;
    EXPECT_FALSE(DeleteControl(*m, 3, K::Temperature));
    EXPECT_EQ(Region(*m, 3)->temperatureControl, 1);
    m->stepCount = 0;

    ASSERT_TRUE(DeleteControl(*m, 3, K::Temperature));
    // Force is on without a Force control because region 3 has an engineering Rotation.
    ExpectFlags(FlagsOf(*m), {false, true, true, false, true, false}, "Electronics stays");
    // An engineering Rotation leaves the region's Force control alone.
    Region(*m, 3)->forceControl = 1;
    ASSERT_TRUE(DeleteControl(*m, 3, K::Rotation));
    EXPECT_EQ(Region(*m, 3)->forceControl, 1);
    // Force now rests on region 3's Force control alone; without it this delete would have turned
    // the flag off.
    ExpectFlags(FlagsOf(*m), {false, true, true, false, false, false}, "after the last Rotation");
    ASSERT_TRUE(DeleteControl(*m, 2, K::Electronics));
    ExpectFlags(FlagsOf(*m), {false, true, false, false, false, false}, "after Electronics");
}

// Object r of five owns one facet and is referred to by one tetrahedron's
// face; the cells of every region tell their region.
std::unique_ptr<Model> FiveObjects() {
    auto m = ModelWithRegions(7);
    m->mesh = std::make_unique<FemMesh>();
    for (int r = 2; r < 7; ++r) {
        // AppendTriangle returns the new facet, so its owner is set in place. Facet i belongs to
        // region i + 2, an order the owner list in the renumbering test depends on.
        AppendTriangle(*m->mesh, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0).ownerRegion = r;
        Region(*m, r)->ownIndex = uint32_t(r);
    }
    EXPECT_TRUE(m->fluidGrid.Allocate({2, 2, 2}));
    // One id for each cell of the 2 x 2 x 2 grid. Region 4, the one the tests delete, has no cell.
    const int32_t regionIds[8] = {0, 1, 2, 3, 5, 6, 6, 2};
    for (int c = 0; c < 8; ++c) m->fluidGrid.view().data[c].regionId = regionIds[c];
    return m;
}

TEST(DeleteObject, RefusedWhileAnElementRefersToTheRegion) {
    auto m = FiveObjects();
    // Facet owner, tetrahedron face and tetrahedron vertex are tried in turn, each after the
    // previous reference is cleared, so each refusal can be traced to one kind of reference.
    EXPECT_FALSE(DeleteObject(*m, 4));  // owns a facet
    for (MeshElement& e : m->mesh->facets)
        if (e.ownerRegion == 4) e.ownerRegion = 0;
    MeshElement tetrahedron{};
    tetrahedron.faceRegions = {0, 0, 4, 0};
    m->mesh->tetrahedra.push_back(tetrahedron);
    EXPECT_FALSE(DeleteObject(*m, 4));  // an applied tetrahedron face
    m->mesh->tetrahedra[0].faceRegions[2] = 0;
    m->mesh->tetrahedra[0].vertexRegions = {4, 0, 0, 0};
    EXPECT_FALSE(DeleteObject(*m, 4));
    EXPECT_EQ(m->regionCount, 7);
    EXPECT_FALSE(DeleteObject(*m, 1));  // the Environment
}

TEST(DeleteObject, LaterRegionsMoveDownTogether) {
    auto m = FiveObjects();
    for (MeshElement& e : m->mesh->facets)
        if (e.ownerRegion == 4) e.ownerRegion = 0;
    MeshElement tetrahedron{};
    // The entries lie on both sides of the deleted index 4: 6 and 5 must drop by one, 3 must stay,
    // and the negative -100 must not be shifted.
    tetrahedron.faceRegions = {6, 5, 3, -100};
    tetrahedron.vertexRegions = {6, 2, 0, 5};
    tetrahedron.ownerRegion = 5;
    m->mesh->tetrahedra.push_back(tetrahedron);
    // Selects the region about to go. Index 4 is soon taken by the next object, so a selection
    // left in place would point at a different region; it must become -100.
    m->panel.currentRegion = 4;

    ASSERT_TRUE(DeleteObject(*m, 4));
    EXPECT_EQ(m->regionCount, 6);
    EXPECT_EQ(m->panel.currentRegion, -100);
    EXPECT_EQ(RecordName(Region(*m, 4)->name), "Item4");  // was index 5
    EXPECT_EQ(RecordName(Region(*m, 5)->name), "Item5");
    EXPECT_EQ(Region(*m, 6), nullptr);
    // Region already gives null for index 6 because the count is 6, so the slot is read as well to
    // see that it was emptied.
    EXPECT_EQ(m->regions[6], nullptr);
    EXPECT_EQ(Region(*m, 4)->ownIndex, 4u);
    EXPECT_EQ(Region(*m, 3)->ownIndex, 3u);

    std::vector<int> owners;
    for (const MeshElement& e : m->mesh->facets) owners.push_back(e.ownerRegion);
    // The owners were 2, 3, 0, 5, 6 before the delete: those above 4 drop by one, and the 0 is the
    // facet detached at the start.
    EXPECT_EQ(owners, (std::vector<int>{2, 3, 0, 4, 5}));
    const MeshElement& t = m->mesh->tetrahedra[0];
    EXPECT_EQ(t.ownerRegion, 4);
    EXPECT_EQ(t.faceRegions, (std::array<int32_t, 4>{5, 4, 3, -100}));
    EXPECT_EQ(t.vertexRegions, (std::array<int32_t, 4>{5, 2, 0, 4}));
    std::vector<int> cells;
    for (int c = 0; c < 8; ++c) cells.push_back(m->fluidGrid.view().data[c].regionId);
    // Cells are renumbered along with the mesh, so the last four go from 5, 6, 6, 2 to 4, 5, 5, 2.
    // An id left at 6 would lie past the new count.
    EXPECT_EQ(cells, (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 2}));
}

}  // namespace
}  // namespace norvanta
