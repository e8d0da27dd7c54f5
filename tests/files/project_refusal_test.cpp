// Truncated and hostile project files: refused whole, leaving the model as a
// failed open leaves it, or cut after the last complete section.
#include <gtest/gtest.h>

#include <limits>

#include "model/reset.h"
#include "tests/files/project_files_support.h"

namespace norvanta {
namespace {

using namespace project_test;

// Writes a valid project, changes chosen bytes of it on disk, opens the result and checks what the
// model holds afterwards. The layout structs supply the byte offsets of the edits, and the tests
// first check them against tags or known values in most of the files. Refusals are judged by
// snapshots taken before and after the open, while cut files are judged by the frames kept and by
// endTagPos. Where several edits share one file, Apply and Undo must stay paired so that each case
// starts from the valid bytes.
constexpr std::array<int32_t, 3> kBaseMesh = {1, 1, 1};  // 512 cells
constexpr int kBaseRegions = 4;
// The middle frame has no markers, so the frames differ in length and the third one's offset
// depends on the counts before it.
const std::vector<int> kBaseMarkers = {2, 0, 3};
// These times are exact in binary, so they can be looked up and compared with plain equality.
constexpr double kBaseTimes[] = {0.0, 0.25, 0.5};

// A two-fluid project of four regions, one facet and three frames whose
// markers number 2, 0 and 3; frame f holds FrameValues(f).
std::string MakeBaseDsf(const std::string& path, DsfLayout& layout) {
    FluidSetup setup;
    setup.regionCount = kBaseRegions;
    setup.missingRegion = -1;
    setup.facets = 1;
    setup.meshNumber = kBaseMesh;
    auto model = MakeFluidModel(setup);
    Data data;
    for (int f = 0; f < 3; ++f) {
        // Cells, markers, time and step must be set before the write, because saving a new file
        // already stores frame 0.
        FillCells(*model, f);
        SetMarkers(*model, f, kBaseMarkers[size_t(f)], kBaseMarkers[size_t(f)], 3);
        model->time = kBaseTimes[f];
        model->stepCount = 10 * f;
        // The first pass creates the file; the others write at endTagPos, where the previous write
        // left its end tag, so the new frame takes that tag's place.
        Status s = f == 0 ? data.SaveDsf(*model, path) : data.AppendDsfFrame(*model, model->endTagPos);
        EXPECT_TRUE(s) << s.reason();
    }
    // The layout is computed from the counts alone, not read from the file, so these arguments
    // must agree with the setup above.
    layout = MakeDsfLayout(false, true, 0, kBaseRegions, 1, kBaseMesh, kBaseMarkers);
    return ReadAll(path);
}

// The writer put every section where the documented layout says.
void ExpectDsfTags(const std::string& bytes, const DsfLayout& l) {
    // The tag follows the 20-byte header. Checking the tags first matters because an edit at a
    // wrong offset could be refused for a reason other than the one the case names.
    EXPECT_EQ(Peek<int32_t>(bytes, 20), 0);
    EXPECT_EQ(Peek<int32_t>(bytes, l.regions.countTag), 2);
    EXPECT_EQ(Peek<int32_t>(bytes, l.regions.regionsTag()), 3);
    for (int f = 0; f < l.facets; ++f) EXPECT_EQ(Peek<int32_t>(bytes, l.facet(f)), 4);
    for (size_t f = 0; f < l.frameStarts.size(); ++f) {
        EXPECT_EQ(Peek<int32_t>(bytes, l.frameStarts[f]), 5) << f;
        // A frame opens with its own tag in a 20-byte header; the cells and then the markers
        // follow, each behind a tag.
        EXPECT_EQ(Peek<int32_t>(bytes, l.frameStarts[f] + 20), 8) << f;
        EXPECT_EQ(Peek<int32_t>(bytes, l.frameMarkersTag(int(f))), 12) << f;
    }
    EXPECT_EQ(Peek<int32_t>(bytes, l.endTag), 11);
    EXPECT_EQ(bytes.size(), l.endTag + 4);
}

// A model unlike any project here, without a grid: a refused open changes
// only the project path and the drawing colours.
std::unique_ptr<Model> MakeVictim() {
    auto m = std::make_unique<Model>();
    // The fields get values unlike the defaults, so that a refused open which cleared or overwrote
    // one of them would show in the snapshot.
    m->regionCount = 2;
    SetRegion(*m, 0, MakeRegion(50, 0));
    SetRegion(*m, 1, MakeRegion(51, 6));
    m->materials[9].density = 3.5;
    m->mesh = std::make_unique<FemMesh>();
    m->mesh->facets.push_back(MakeElement(60));
    m->mesh->facetCount = 1;
    m->mesh->nodeCoordinates = {{1, 2, 3}};
    m->mesh->nodes.resize(1);
    m->mesh->nodes[0].potential = 12;
    ResultFrame frame;
    frame.step = 70;
    frame.time = 1.5;
    frame.cells.resize(2);
    frame.cells[1].pressure = 8;
    m->frames.push_back(frame);
    m->resultsLoaded = true;
    m->meshNumber = {9, 9, 9};
    m->cellCount = {16, 16, 16};
    m->timeIncrement = 1e-3;
    m->plasma = true;
    m->speciesCount = 6;
    m->selectionGroups->groupCount = 1;
    m->selectionGroups->groupMembers[0][0] = 17;
    m->arrowScale = {1, 2, 3, 4, 5};
    m->colourRefs = {0x00ABCDEF, 0x00102030, 0x00405060, 0x00708090};
    m->projectPath = "earlier.dsf";
    m->panel.currentRegion = 1;
    m->interfaceNodes.push_back(Marker(0, 0, 1));
    m->interfaceNodeCount = 1;
    return m;
}

using Opener = Status (Data::*)(Model&, const std::string&);

// One edit that must make the open fail. Offsets refer to the unedited base file.
struct Refusal {
    const char* name;
    FileEdit edit;
};

// Opens each edit of the project at path (which holds base) over the victim
// and expects a refusal that leaves the victim as a failed open does.
void ExpectRefused(const std::string& path, const std::string& base, Opener open,
                   const std::vector<Refusal>& cases) {
    // One victim serves all the cases. The expected state is taken anew each time, so a case is
    // compared with what the victim held just before its own open.
    auto victim = MakeVictim();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(path, c.edit);
        // An earlier case has already refreshed the colours, so they are spoiled again each time;
        // otherwise an open that left them alone would pass.
        for (Rgb& colour : victim->colours) colour = {0.7, 0.7, 0.7};  // stale until the open
        // Must come after the colours are spoiled and before the open. The two fields that a
        // failed open does change are then replaced by hand.
        Snapshot expected = Take(*victim);
        expected.projectPath = path;
        expected.colours = ColoursOf(expected.colourRefs);
        // Calling through a member pointer lets the same checks serve both OpenDsf and OpenFem.
        Status s = (Data().*open)(*victim, path);
        EXPECT_FALSE(s) << "opened";
        EXPECT_FALSE(s.reason().empty());
        ExpectSame(Take(*victim), expected);
        // Restores the base bytes, so the next case fails because of its own edit and not a
        // leftover one.
        Undo(path, base, c.edit);
    }
}

// Every ordered comparison with NaN is false, so a test such as "increment <= 0" does not catch
// it. It needs cases of its own beside the zero increment.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ProjectRefusal, FluidFileWithACountOrRowOutOfRangeIsRefused) {
    TempDir dir;
    DsfLayout l;
    const std::string path = dir.File("base.dsf");
    const std::string base = MakeBaseDsf(path, l);
    ExpectDsfTags(base, l);
    const SettingsLayout& st = l.settings;
    const RegionsLayout& rg = l.regions;
    // Most values lie just past a limit that is accepted further down. Two material rows lie
    // outside the two counts, so 60 and 38 fill rows 0 to 99 while 60 and 39 need 101. Edits
    // joined with + are made together, which that case needs because 60 fluid materials alone
    // still fit. The member count is stored less one, so 100000 means 100001 members.
    ExpectRefused(path, base, &Data::OpenDsf, {
        {"region count 0", Set<int32_t>(rg.count(), 0)},
        {"region count 101", Set<int32_t>(rg.count(), 101)},
        {"material counts over 100 rows",
         Set<int32_t>(st.fluidMaterialCount(), 60) + Set<int32_t>(st.solidMaterialCount(), 39)},
        {"second fluid beyond the table", Set<int32_t>(st.secondFluid(), 100)},
        {"negative mesh number", Set<int32_t>(st.meshNumber(1), -1)},
        {"selection-group count 101", Set<int32_t>(st.groupCount(), 101)},
        {"member ordinal 100000", Set<uint32_t>(st.groupMember(2, 5), 100000)},
        {"member ordinal = facet count", Set<uint32_t>(st.groupMember(0, 0), uint32_t(l.facets))},
        {"100001 members in a group", Set<int32_t>(st.groupMemberCount(0), 100000)},
        {"time increment 0", Set<float>(st.timeIncrement(), 0.0f)},
        {"time increment NaN", Set<float>(st.timeIncrement(), kNaN)},
        {"frame time increment NaN", Set<float>(l.frameTimeIncrement(2), kNaN)},
        {"material layer 3", Set<int32_t>(rg.material(7) + 104, 3)},
        {"region material row 100", Set<int32_t>(rg.region(1) + 268, 100)},
        {"marker region id = region count", Set<int32_t>(l.frameMarker(0, 1) + 16, kBaseRegions)},
        {"cut inside the settings", CutAt(st.groupMember(0, 0) + 1000)},
    });

    // The limits themselves are accepted, and the version is not checked.
    const FileEdit limits = Set<float>(0, 7.25f) + Set<int32_t>(st.groupCount(), 100) +
                            Set<int32_t>(st.groupMemberCount(99), 99999) +  // 100,000 members
                            Set<uint32_t>(st.groupMember(99, 99999), uint32_t(l.facets - 1)) +
                            Set<int32_t>(st.fluidMaterialCount(), 60) +
                            Set<int32_t>(st.solidMaterialCount(), 38) +     // rows 0..99
                            Set<int32_t>(st.secondFluid(), 99) +
                            Set<int32_t>(l.frameMarker(2, 2) + 16, kBaseRegions - 1);
    // All the limits go into one file, so a single open has to accept them together.
    Apply(path, limits);
    auto model = std::make_unique<Model>();
    Data data;
    Status s = data.OpenDsf(*model, path);
    ASSERT_TRUE(s) << s.reason();
    // The header's version is reported as it was read, and 7.25 is exact in a float.
    EXPECT_EQ(data.formatVersion, 7.25);
    EXPECT_EQ(model->selectionGroups->groupCount, 100);
    EXPECT_EQ(model->selectionGroups->groupMemberCount[99], 99999);
    // Index 99999 is the last member of the last group, so reading it back shows that the whole
    // table was taken in.
    EXPECT_EQ(model->selectionGroups->groupMembers[99][99999], uint32_t(l.facets - 1));
    EXPECT_EQ(model->fluidMaterialCount, 60);
    EXPECT_EQ(model->secondFluid, 99);
    EXPECT_FALSE(model->secondFluidSurfacesApplied) << "region 3 applies surfaces of another fluid now";
    ASSERT_EQ(model->frames.size(), 3u);
    // The edit went to the third marker of the third frame, which is the last one, so back() finds
    // it. Ids run from 0, making 3 the highest for four regions.
    EXPECT_EQ(model->frames[2].interfaceNodes.back().regionId, kBaseRegions - 1);
}

TEST(ProjectRefusal, SpeciesCountOutsideTheTableIsRefused) {
    TempDir dir;
    FluidSetup setup;
    setup.twoFluid = false;
    setup.plasma = true;
    setup.species = 2;
    setup.regionCount = 3;
    setup.missingRegion = -1;
    setup.facets = 0;
    setup.meshNumber = {0, 1, 2};  // a thin body's automatic mesh stores 0
    setup.grid = false;            // no frame: the species count shapes no cells
    auto model = MakeFluidModel(setup);
    const std::string path = dir.File("plasma.dsf");
    ASSERT_TRUE(Data().SaveDsf(*model, path));
    const std::string base = ReadAll(path);
    // The settings body starts at 24, after the 20-byte header and a 4-byte tag.
    const SettingsLayout st{24, true, false, true};
    ASSERT_EQ(Peek<int32_t>(base, st.speciesCount()), 2);
    // The 2 read here is the tag ahead of the region count; the count itself is 3.
    ASSERT_EQ(Peek<int32_t>(base, st.end()), 2) << "the region count follows the settings";

    // The accepted range is 0 to 99. The top of it is opened below, once this call has put the
    // base bytes back.
    ExpectRefused(path, base, &Data::OpenDsf,
                  {{"100 species", Set<int32_t>(st.speciesCount(), 100)},
                   {"negative species count", Set<int32_t>(st.speciesCount(), -1)}});

    Apply(path, Set<int32_t>(st.speciesCount(), 99));
    auto opened = std::make_unique<Model>();
    Status s = Data().OpenDsf(*opened, path);
    ASSERT_TRUE(s) << s.reason();
    EXPECT_EQ(opened->speciesCount, 99);
    EXPECT_EQ(opened->meshNumber, (std::array<int32_t, 3>{0, 1, 2}));
    // Seven is added on each axis, so even a mesh number of 0 gives 7 cells.
    EXPECT_EQ(opened->cellCount, (std::array<int32_t, 3>{7, 8, 9}));
    // The project was saved without a grid, so it is the open that allocates one, and the field
    // grid too because plasma is on.
    EXPECT_TRUE(opened->gridAllocated);
    EXPECT_TRUE(opened->fieldGridAllocated);
    EXPECT_FALSE(opened->resultsLoaded) << "a project without frames opens without replay";
    EXPECT_TRUE(opened->frames.empty());
}

TEST(ProjectRefusal, EngineeringFileWithABadCountOrNodeIsRefused) {
    TempDir dir;
    auto model = MakeFemModel();
    const std::string path = dir.File("base.fem");
    ASSERT_TRUE(Data().SaveFem(*model, path));
    const std::string base = ReadAll(path);
    // Three regions, no facets, five nodes and two tetrahedra. The checks below confirm that these
    // counts lead to the right offsets.
    const FemLayout l = MakeFemLayout(false, false, 3, 0, 5, 2);
    ASSERT_EQ(Peek<int32_t>(base, 24), 0);
    ASSERT_EQ(Peek<int32_t>(base, l.regions.countTag), 2);
    ASSERT_EQ(Peek<int32_t>(base, l.regions.regionsTag()), 3);
    ASSERT_EQ(Peek<int32_t>(base, l.meshCounts() + 4), 5);
    // Offset 8 is the third coordinate of the last node, a value that would be missed if the node
    // stride were wrong.
    ASSERT_EQ(Peek<float>(base, l.node(4) + 8), F32(0.035));
    // The last corner names node 4, the highest of five, so changing it to 5 below goes exactly
    // one past the end.
    ASSERT_EQ(Peek<uint32_t>(base, l.corner(1, 3) + 38), 4u);
    ASSERT_EQ(base.size(), l.endTag() + 4);

    // Display quantities run from 0 to 9 and node ordinals from 0 to 4. Node ordinals stand both
    // in the corner records and in the element record, and a bad one in either place is refused.
    // Unlike a fluid file cut in its frames, an engineering file cut in its mesh is not opened in
    // part.
    ExpectRefused(path, base, &Data::OpenFem, {
        {"display quantity 10", Set<int32_t>(4, 10)},
        {"negative display quantity", Set<int32_t>(4, -1)},
        {"node count beyond the file", Set<int32_t>(l.meshCounts() + 4, 1000000)},
        {"negative node count", Set<int32_t>(l.meshCounts() + 4, -1)},
        {"corner node = node count", Set<uint32_t>(l.corner(1, 3) + 38, 5)},
        {"element node = node count", Set<uint32_t>(l.tetrahedron(0) + 760 + 4, 5)},
        {"cut inside the corner records", CutAt(l.corner(1, 1))},
    });

    // The first word may hold anything; the other two edits are the highest values accepted.
    Apply(path, Set<uint32_t>(0, 0xDEADBEEF) + Set<int32_t>(4, 9) + Set<uint32_t>(l.corner(0, 0) + 38, 4));
    auto opened = std::make_unique<Model>();
    Status s = Data().OpenFem(*opened, path);
    ASSERT_TRUE(s) << s.reason();
    EXPECT_EQ(opened->displayQuantity, DisplayQuantity::VonMisesStress);
    // Only the corner record was changed, so the 4 shows that the element's node is taken from
    // there.
    EXPECT_EQ(opened->mesh->tetrahedra[0].nodes[0], 4u);
}

// With a grid, a failed open first releases it as flag 16 does: compared
// with a twin model given just that.
TEST(ProjectRefusal, RefusedOpenOverAGridReleasesOnlyWhatAFailedOpenDoes) {
    TempDir dir;
    FluidSetup setup;
    setup.regionCount = 3;
    setup.missingRegion = -1;
    setup.facets = 1;
    setup.meshNumber = {0, 0, 0};
    auto model = MakeFluidModel(setup);
    const std::string path = dir.File("refused.dsf");
    ASSERT_TRUE(Data().SaveDsf(*model, path));
    // A negative second fluid makes the open fail. The file is not used again after that, so the
    // edit stays in place.
    Apply(path, Set<int32_t>(SettingsLayout{24, false, true, true}.secondFluid(), -3));

    auto victim = MakeFluidModel(setup);
    auto twin = MakeFluidModel(setup);
    // Both models were built from one setup and get the same changes, so the release is the only
    // thing that can set them apart before the open.
    for (Model* m : {victim.get(), twin.get()}) {
        m->frames.resize(2);
        m->resultsLoaded = true;
        m->colourRefs = {0x00ABCDEF, 0x00102030, 0x00405060, 0x00708090};
        m->panel.currentRegion = 1;
    }
    // The release comes before the snapshot; the path and colours that a failed open also sets are
    // then added to the expected state.
    ResetModel(*twin, kResetRelease);
    twin->projectPath = path;
    Snapshot expected = Take(*twin);
    expected.colours = ColoursOf(twin->colourRefs);
    // Without a grid at the start there would be nothing to release and the test would prove
    // nothing.
    ASSERT_TRUE(victim->gridAllocated);
    EXPECT_FALSE(Data().OpenDsf(*victim, path));
    ExpectSame(Take(*victim), expected);
    // Checked directly as well, because matching the twin would not show it if the reset itself
    // had kept the grid.
    EXPECT_FALSE(victim->gridAllocated);
    EXPECT_TRUE(victim->frames.empty());
}

// ---------------------------------------------------------------------------
// Cut files: the complete sections before the cut are read, the rest is
// dropped, and the end-tag position names where the dropped part began so
// that a continued run appends after what was kept.

struct Cut {
    const char* name;
    FileEdit edit;
    // The facet lies before the frames in the file, so each cut in the table keeps it.
    int facets;  // facets kept
    int frames;  // complete frames kept
    // Where the first dropped section began, not where the file was cut.
    size_t endTagPos;
};

TEST(ProjectCut, OpensWithTheCompleteFramesBeforeTheCut) {
    TempDir dir;
    DsfLayout l;
    const std::string path = dir.File("base.dsf");
    const std::string base = MakeBaseDsf(path, l);
    ExpectDsfTags(base, l);
    const size_t* f = l.frameStarts.data();
    // A frame counts only when its header, cells and markers are all there. A marker count larger
    // than the file can hold is treated like a cut in that frame: frames 0 and 1 stay and f[2]
    // becomes the append position. With just the end tag gone, all three frames are kept.
    const Cut cuts[] = {
        {"inside the first frame header", CutAt(f[0] + 10), 1, 0, f[0]},
        {"just after the first frame header", CutAt(f[0] + 20), 1, 0, f[0]},
        {"inside the first frame's cells", CutAt(l.frameCells(0) + 100), 1, 0, f[0]},
        {"inside the first frame's markers", CutAt(l.frameMarker(0, 1) + 4), 1, 0, f[0]},
        {"inside the third frame's cells", CutAt(l.frameCells(2) + 7), 1, 2, f[2]},
        {"a marker count beyond the file", Set<int32_t>(l.frameMarkerCount(2), 1000000), 1, 2, f[2]},
        {"before the end tag", CutAt(l.endTag), 1, 3, l.endTag},
    };
    // Cut inside its one facet, the file's selection groups name a face it lacks.
    Apply(path, CutAt(l.facet(0) + 100));
    EXPECT_FALSE(Data().OpenDsf(*std::make_unique<Model>(), path));
    Undo(path, base, CutAt(l.facet(0) + 100));
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        Apply(path, c.edit);
        auto model = std::make_unique<Model>();
        Status s = Data().OpenDsf(*model, path);
        // The file is restored before any check, so neither the continue below nor a failed one
        // leaves the edit for the next case.
        Undo(path, base, c.edit);
        if (!s) {
            ADD_FAILURE() << "refused: " << s.reason();
            continue;
        }
        ASSERT_NE(model->mesh, nullptr);
        EXPECT_EQ(model->mesh->facetCount, c.facets);
        EXPECT_EQ(model->regionCount, kBaseRegions);
        EXPECT_EQ(model->frames.size(), size_t(c.frames));
        EXPECT_EQ(model->resultsLoaded, c.frames > 0) << "replay needs a complete frame";
        EXPECT_TRUE(model->gridAllocated);
        EXPECT_EQ(model->endTagPos, int64_t(c.endTagPos));
        // A wrong frame count has only been recorded as a failure so far, so the loop is bounded
        // by what the model really holds.
        const int kept = std::min(c.frames, int(model->frames.size()));
        for (int k = 0; k < kept; ++k) {
            const ResultFrame& frame = model->frames[size_t(k)];
            EXPECT_EQ(frame.step, 10 * k);
            ExpectFrameCells(frame.cells, k);
            EXPECT_EQ(frame.interfaceNodes.size(), size_t(kBaseMarkers[size_t(k)]));
        }
        if (kept > 0) {
            const double last = model->frames[size_t(kept - 1)].time;
            // A successful load returns the time of the frame loaded. The grid is then compared
            // with that frame's values, since a matching time alone does not show that the cells
            // were copied.
            EXPECT_EQ(LoadFrameAtTime(*model, last), last);
            EXPECT_TRUE(GridHoldsFrame(*model, kept - 1));
            EXPECT_EQ(model->interfaceNodeCount, kBaseMarkers[size_t(kept - 1)]);
        }
        // The last frame is at 0.5, so no frame matches 10.0 and the result is -1.0, as it also is
        // when no frames were kept.
        EXPECT_EQ(LoadFrameAtTime(*model, 10.0), -1.0);
    }

    // A run continued from a file cut inside its last frame appends after
    // the frames that were kept.
    const FileEdit cut = CutAt(l.frameMarker(2, 1) + 3);
    // This cut falls in the second marker of the third frame, so frames 0 and 1 remain and
    // endTagPos is the start of the third.
    Apply(path, cut);
    auto model = std::make_unique<Model>();
    Status s = Data().OpenDsf(*model, path);
    ASSERT_TRUE(s) << s.reason();
    ASSERT_EQ(model->frames.size(), 2u);
    // Pattern 5, step 55 and time 0.75 belong to no frame of the base file, so the appended frame
    // cannot be mistaken for the one that was dropped.
    FillCells(*model, 5);
    model->stepCount = 55;
    model->time = 0.75;
    SetMarkers(*model, 5, 1, 1, 2);
    ASSERT_TRUE(Data().AppendDsfFrame(*model, model->endTagPos));
    auto reopened = std::make_unique<Model>();
    s = Data().OpenDsf(*reopened, path);
    ASSERT_TRUE(s) << s.reason();
    ASSERT_EQ(reopened->frames.size(), 3u);
    EXPECT_EQ(reopened->frames[1].step, 10);
    EXPECT_EQ(reopened->frames[2].step, 55);
    EXPECT_EQ(reopened->frames[2].time, 0.75);
    ExpectFrameCells(reopened->frames[2].cells, 5);
    EXPECT_EQ(reopened->frames[2].interfaceNodes.size(), 1u);
    // The new end tag is the last four bytes, so nothing follows the appended frame.
    EXPECT_EQ(std::filesystem::file_size(path), uint64_t(reopened->endTagPos) + 4);
}

// A grid too large to allocate: the project opens without replay and
// nothing is loaded into a grid.
TEST(ProjectCut, FailedGridAllocationEndsTheOpenWithoutReplay) {
    TempDir dir;
    DsfLayout l;
    const std::string path = dir.File("huge.dsf");
    MakeBaseDsf(path, l);
    // Each axis becomes 3007 cells, about 27 billion in all; at 32 bytes a cell one frame would
    // need some 870 GB.
    for (int a = 0; a < 3; ++a) Apply(path, Set<int32_t>(l.settings.meshNumber(a), 3000));
    auto model = std::make_unique<Model>();
    Status s = Data().OpenDsf(*model, path);
    EXPECT_FALSE(s) << "the failed allocation is reported";
    EXPECT_FALSE(model->resultsLoaded);
    EXPECT_FALSE(model->gridAllocated);
    EXPECT_TRUE(model->frames.empty()) << "frames larger than the file are not read";
    // Although the open reports failure, this is not a refusal: the model has taken on the new
    // project's dimensions.
    EXPECT_EQ(model->cellCount, (std::array<int32_t, 3>{3007, 3007, 3007}));
    EXPECT_EQ(LoadFrameAtTime(*model, 0.0), -1.0);
}

}  // namespace
}  // namespace norvanta
