// Fluid project files: a model saved, given frames and opened again comes
// back field for field, and replay walks the stored frames.
#include <gtest/gtest.h>

#include "tests/files/project_files_support.h"

namespace norvanta {
namespace {

using namespace project_test;

// The record the scene tree would create for region r >= 2 of a fluid model
// whose primary fluid is row 2.
RegionRecord SceneTreeDefault(const Model& m, int r) {
    // Built in the same order as a real record, with the properties read from row 2 of the model's
    // own table, so the expectation follows whatever materials the fixture holds. Region 2 gets
    // the name "Item1".
    RegionRecord region{};
    SetRecordName(region.name, "Item" + std::to_string(r - 1));
    region.temperature = 300;
    region.materialRow = 2;
    const MaterialRecord& air = m.materials[2];
    region.cp = air.cp;
    region.thermalDiffusivity = air.thermalDiffusivity;
    region.density = air.density;
    region.viscosity = air.viscosity;
    region.conductivity = air.conductivity;
    return region;
}

// One row of the frame table. It drives both sides of the test: the model is filled from it before
// each write, and the opened frame is compared with it afterwards.
struct StoredFrame {
    int step;
    double time, friction, timeIncrement, kernelRadius;
    int listed, counted;  // markers in the list, and the count the model claims
    int regionId;
    // The smaller number wins: 5 listed with 3 counted stores 3, and 4 listed with 6 counted
    // stores 4.
    int stored() const { return std::min(listed, counted); }
};

// Rebuilds each expected marker from the frame number, its place in the list and the region, so
// the stored order matters too. The comparison is exact, with no tolerance, which is why the
// expected numbers pass through F32 first. ASSERT_EQ returns only from this helper; after a wrong
// size the calling test goes on.
void ExpectMarkers(const InterfaceNodeList& markers, int f, const StoredFrame& s, int secondFluid) {
    ASSERT_EQ(markers.size(), size_t(s.stored())) << "frame " << f;
    int n = 0;
    for (const InterfaceNode& node : markers) {
        // The index is raised after use, so the first node in the list is compared with marker 0.
        const InterfaceNode written = Marker(f, n++, s.regionId);
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(node.position[c], F32(written.position[c])) << f;
        EXPECT_EQ(node.weight, F32(written.weight)) << f;
        EXPECT_EQ(node.regionId, s.regionId) << f;
        EXPECT_EQ(node.fluidMaterial, secondFluid) << f;
    }
}

TEST(FluidProjectFile, RoundTripKeepsEveryStoredFieldAndReplaysTheFrames) {
    TempDir dir;
    const std::string path = dir.File("fluid.dsf");
    auto source = MakeFluidModel(FluidSetup{});  // six regions, region 2 without a record
    const StoredFrame frames[] = {
        {0, 0.0, 1.0, 2.5e-4, 0.011, 2, 2, 3},
        {10, 0.01, 0.8, 2.5e-4, 0.012, 5, 3, 4},  // only the counted markers are stored
        {20, 0.02, 0.7, 2.5e-4, 0.013, 0, 0, 3},
        {30, 0.03, 0.6, 1.25e-4, 0.014, 4, 6, 5},  // only the markers in the list
    };
    Data data;
    // The model has to hold the complete state of frame f before the write, because saving stores
    // the first frame along with the settings and each append stores one more.
    for (int f = 0; f < 4; ++f) {
        const StoredFrame& s = frames[f];
        FillCells(*source, f);
        SetMarkers(*source, f, s.listed, s.counted, s.regionId);
        source->stepCount = s.step;
        source->time = s.time;
        source->artificialFriction = s.friction;
        source->timeIncrement = s.timeIncrement;
        source->kernelRadius = s.kernelRadius;
        if (f == 0) {
            ASSERT_TRUE(data.SaveDsf(*source, path));
            EXPECT_TRUE(source->solveVelocity);
            EXPECT_TRUE(source->projectFileExists);
            EXPECT_EQ(source->projectPath, path);
            EXPECT_EQ(source->regions[2].get(), nullptr) << "saving creates no record";
        } else {
            // The position passed in is the one the previous write left in the model. The new
            // frame takes the place of the old end tag, and a new tag follows it.
            ASSERT_TRUE(data.AppendDsfFrame(*source, source->endTagPos));
        }
        // The end tag takes four bytes and is the last thing in the file, so its position plus 4
        // is the file size after each write.
        EXPECT_EQ(std::filesystem::file_size(path), uint64_t(source->endTagPos) + 4) << f;
    }
    // The region without a record still counts towards the six.
    EXPECT_EQ(source->regionCount, 6);

    auto opened = std::make_unique<Model>();
    Data reader;
    // Cleared so that the 2.0 expected below can only come from reading the file.
    reader.formatVersion = 0;
    Status s = reader.OpenDsf(*opened, path);
    ASSERT_TRUE(s) << s.reason();
    EXPECT_EQ(reader.formatVersion, 2.0);

    // Settings: the last frame's increment and friction, the stored
    // increment as the base; the grid derived from the mesh numbers.
    ExpectSharedSettings(*opened, *source);
    EXPECT_TRUE(opened->solveVelocity);
    EXPECT_EQ(opened->baseTimeIncrement, F32(2.5e-4));
    EXPECT_EQ(opened->timeIncrement, F32(1.25e-4));
    EXPECT_EQ(opened->artificialFriction, F32(0.6));
    EXPECT_EQ(opened->meshNumber, source->meshNumber);
    EXPECT_EQ(opened->cellCount, (std::array<int32_t, 3>{8, 9, 10}));
    for (size_t a = 0; a < 3; ++a) {
        EXPECT_EQ(opened->cellSize[a], F32(source->cellSize[a]));
        EXPECT_EQ(opened->cellSize2[a], 2 * F32(source->cellSize[a]));
        EXPECT_EQ(opened->cellSize4[a], 4 * F32(source->cellSize[a]));
        EXPECT_EQ(opened->cellSize12[a], 12 * F32(source->cellSize[a]));
    }
    EXPECT_EQ(opened->arrowScale, (std::array<double, 5>{F32(0.1), F32(0.2), F32(0.3), F32(0.4), F32(0.5)}))
        << "six regions store six values; the first five are the arrow scales";

    // Region 2 had no record when the file was written, so it is compared with the default record
    // and the others with the source.
    ExpectRegionsAsStored(*opened, *source, 2, SceneTreeDefault(*source, 2));
    EXPECT_TRUE(opened->secondFluidSurfacesApplied) << "region 3 applies surfaces of the second fluid";
    // Stops the test here if there is no mesh, since the next lines dereference the pointer.
    ASSERT_NE(opened->mesh, nullptr);
    EXPECT_EQ(opened->mesh->facetCount, 3);
    ExpectSameElements(opened->mesh->facets, source->mesh->facets);

    // Replay state.
    EXPECT_TRUE(opened->resultsLoaded);
    EXPECT_TRUE(opened->framesFromFile);
    EXPECT_FALSE(opened->replayPaused);
    EXPECT_TRUE(opened->projectFileExists);
    EXPECT_TRUE(opened->geometryPresent);
    EXPECT_TRUE(opened->boundarySet);
    EXPECT_TRUE(opened->meshSet);
    EXPECT_TRUE(opened->gridAllocated);
    EXPECT_FALSE(opened->freshGeometry);
    EXPECT_EQ(opened->analysisKind, AnalysisKind::Fluid);
    // The last stored step is 30, so this shows that opening does not leave the model at the end
    // of the run, although friction and time increment do come from the last frame.
    EXPECT_EQ(opened->stepCount, 0);
    EXPECT_EQ(opened->projectPath, path);
    EXPECT_EQ(opened->endTagPos, source->endTagPos);

    // An ASSERT, because the loops below index four frames.
    ASSERT_EQ(opened->frames.size(), 4u);
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const ResultFrame& frame = opened->frames[size_t(f)];
        EXPECT_EQ(frame.step, frames[f].step);
        EXPECT_EQ(frame.time, F32(frames[f].time));
        EXPECT_EQ(frame.kernelRadius, F32(frames[f].kernelRadius));
        EXPECT_FALSE(frame.hasFieldData);
        EXPECT_EQ(frame.counts, opened->cellCount);
        // 8 * 9 * 10 cells, matching the counts checked above.
        ASSERT_EQ(frame.cells.size(), 720u);
        ExpectFrameCells(frame.cells, f);
        ExpectMarkers(frame.interfaceNodes, f, frames[f], source->secondFluid);
    }

    // Replay walks the frames in order; with two fluids each frame's markers,
    // kernel radius and step come with it.
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE("replay of frame " + std::to_string(f));
        // The time is taken from the stored frame and not from the table. As a float 0.01 becomes
        // about 0.0099999998, so asking for the double 0.01 would lie just past frame 1.
        const double t = opened->frames[size_t(f)].time;
        EXPECT_EQ(LoadFrameAtTime(*opened, t), t);
        EXPECT_EQ(opened->currentFrame, size_t(f));
        EXPECT_TRUE(GridHoldsFrame(*opened, f));
        ExpectMarkers(opened->interfaceNodes, f, frames[f], source->secondFluid);
        EXPECT_EQ(opened->interfaceNodeCount, frames[f].stored());
        EXPECT_EQ(opened->kernelRadius, F32(frames[f].kernelRadius));
        // The deposit radius has no column of its own in the table; replay sets it to the frame's
        // kernel radius.
        EXPECT_EQ(opened->depositRadius, F32(frames[f].kernelRadius));
        EXPECT_EQ(opened->stepCount, frames[f].step);
    }
    // The model's markers are a copy: moving them leaves the stored frame.
    opened->interfaceNodes.front().position[0] = 99.0;
    // Frame 3 is the one loaded last and holds min(4, 6) = 4 markers, so there was a first marker
    // to move. If the model shared the list with the frame, the 99.0 would show up here.
    ExpectMarkers(opened->frames[3].interfaceNodes, 3, frames[3], source->secondFluid);
    EXPECT_EQ(LoadFrameAtTime(*opened, 0.015), F32(0.02)) << "the first frame at or after t";
    EXPECT_EQ(opened->currentFrame, 2u);
    EXPECT_EQ(LoadFrameAtTime(*opened, -1.0), 0.0) << "t below the first frame gives the first";
    EXPECT_TRUE(GridHoldsFrame(*opened, 0));
    EXPECT_EQ(LoadFrameAtTime(*opened, 0.5), -1.0) << "past the last frame";
    // The index goes to the last frame even though the grid still holds frame 0, so after a result
    // of -1 currentFrame does not tell what the grid contains.
    EXPECT_EQ(opened->currentFrame, 3u);
    EXPECT_TRUE(GridHoldsFrame(*opened, 0)) << "past the last frame nothing is loaded";

    // A grid of other counts, or none, takes nothing from a frame.
    ASSERT_TRUE(opened->fluidGrid.Allocate({2, 3, 4}));
    GridView<FluidCell> other = opened->fluidGrid.view();
    // A marker value in each cell of the small grid: should the refused load write even one
    // pressure, the loop after it finds the cell.
    for (size_t n = 0; n < other.size(); ++n) other.data[n].pressure = -5.0;
    EXPECT_EQ(LoadFrameAtTime(*opened, opened->frames[1].time), -1.0);
    for (size_t n = 0; n < other.size(); ++n) ASSERT_EQ(other.data[n].pressure, -5.0) << n;
    // The last frame that loaded was frame 0, through t = -1.0. Its step is 0 and it has 2
    // markers, while frame 1 would have brought step 10 and 3 markers.
    EXPECT_EQ(opened->stepCount, 0) << "the markers and step stay those of the last frame loaded";
    EXPECT_EQ(opened->interfaceNodeCount, 2);
    opened->fluidGrid.Release();
    // The flag belongs to the model and not to the grid, so the test clears it together with the
    // release to describe a model without a grid.
    opened->gridAllocated = false;
    EXPECT_EQ(LoadFrameAtTime(*opened, opened->frames[1].time), -1.0);
    EXPECT_EQ(opened->interfaceNodeCount, 2);
}

// The file is created with plasma on and three species. Both settings are then changed in the
// model between appends, and all three frames must still come back with field data for three
// species.
TEST(FluidProjectFile, PlasmaFramesKeepTheLayoutTheFileWasMadeWith) {
    TempDir dir;
    const std::string path = dir.File("plasma.dsf");
    FluidSetup setup;
    setup.twoFluid = false;
    setup.plasma = true;
    setup.species = 3;
    setup.regionCount = 3;
    setup.missingRegion = -1;
    setup.facets = 1;
    auto source = MakeFluidModel(setup);
    // The field grid must exist before FillField can write to it in the loop.
    ASSERT_TRUE(AllocFieldGrid(*source));
    Data data;
    // These times are exact in single precision, so the replay checks below can compare them
    // without F32.
    const double times[] = {0.0, 0.5, 1.0};
    for (int f = 0; f < 3; ++f) {
        FillCells(*source, f);
        FillField(*source, f);
        source->time = times[f];
        source->stepCount = 5 * f;
        if (f == 0) {
            ASSERT_TRUE(data.SaveDsf(*source, path));
            // What a later database load, or a step without the MHD region,
            // leaves in the model does not change the file's frame layout.
            source->speciesCount = 7;
        } else {
            // Only the last frame is appended with plasma off; the species count has been wrong
            // since the first save.
            if (f == 2) source->plasma = false;
            ASSERT_TRUE(data.AppendDsfFrame(*source, source->endTagPos));
        }
    }
    // Puts back the settings the file was made with, since the source serves as the expected model
    // from here on.
    source->speciesCount = 3;
    source->plasma = true;

    auto opened = std::make_unique<Model>();
    // A count that differs from the stored one, so the 3 expected below has to come from the file.
    opened->speciesCount = 20;
    Status s = Data().OpenDsf(*opened, path);
    ASSERT_TRUE(s) << s.reason();
    ExpectSharedSettings(*opened, *source);
    EXPECT_EQ(opened->speciesCount, 3);
    EXPECT_TRUE(opened->fieldGridAllocated) << "a plasma project gets its field grid";
    ExpectRegionsAsStored(*opened, *source, -1, RegionRecord{});

    ASSERT_EQ(opened->frames.size(), 3u);
    // A view into the source's grid, not a copy: each FillField call below changes what it shows.
    // After the writing loop the grid holds frame 2, so it must be refilled before each
    // comparison.
    GridView<FieldCell> written = source->fieldGrid.view();
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const ResultFrame& frame = opened->frames[size_t(f)];
        EXPECT_TRUE(frame.hasFieldData);
        EXPECT_EQ(frame.speciesCount, 3);
        EXPECT_EQ(frame.step, 5 * f);
        ExpectFrameCells(frame.cells, f);
        ASSERT_EQ(frame.fieldCells.size(), written.size());
        // The concentrations lie in one flat array, species after species within a cell. Species 1
        // of cell 2 is at 3 * 2 + 1 = 7.
        ASSERT_EQ(frame.concentrations.size(), 3 * written.size());
        FillField(*source, f);
        for (size_t n = 0; n < written.size(); ++n) {
            const FieldCell& w = written.data[n];
            const FrameFieldCell& r = frame.fieldCells[n];
            ASSERT_EQ(r.potential, float(w.potential)) << n;
            for (size_t c = 0; c < 3; ++c) ASSERT_EQ(r.vectorPotential[c], float(w.vectorPotential[c])) << n;
            ASSERT_EQ(r.electronDensity, float(w.electronDensity)) << n;
            ASSERT_EQ(r.ionDensity, float(w.ionDensity)) << n;
            for (size_t sp = 0; sp < 3; ++sp)
                ASSERT_EQ(frame.concentrations[3 * n + sp], float(w.concentration[sp])) << n;
        }
    }

    // Replay puts the field values, all three concentration levels of the
    // stored species, into the field grid; other species stay.
    GridView<FieldCell> field = opened->fieldGrid.view();
    // Index 3 is the first species beyond the three stored ones. The value set here must survive
    // the load.
    for (size_t n = 0; n < field.size(); ++n) field.data[n].concentration[3] = -8.0;
    EXPECT_EQ(LoadFrameAtTime(*opened, 0.5), 0.5);
    EXPECT_TRUE(GridHoldsFrame(*opened, 1));
    // The comparison loop above left the source at frame 2; the frame just loaded is frame 1.
    FillField(*source, 1);
    for (size_t n = 0; n < field.size(); ++n) {
        const FieldCell& w = written.data[n];
        const FieldCell& c = field.data[n];
        ASSERT_EQ(c.potential, F32(w.potential)) << n;
        ASSERT_EQ(c.vectorPotential[2], F32(w.vectorPotential[2])) << n;
        ASSERT_EQ(c.electronDensity, F32(w.electronDensity)) << n;
        ASSERT_EQ(c.ionDensity, F32(w.ionDensity)) << n;
        for (size_t sp = 0; sp < 3; ++sp) {
            ASSERT_EQ(c.concentration[sp], F32(w.concentration[sp])) << n;
            ASSERT_EQ(c.concentrationOld[sp], F32(w.concentration[sp])) << n;
            ASSERT_EQ(c.concentrationOlder[sp], F32(w.concentration[sp])) << n;
        }
        ASSERT_EQ(c.concentration[3], -8.0) << n;
    }

    // A field grid of other counts takes no field values; the flow grid
    // still takes the frame.
    ASSERT_TRUE(opened->fieldGrid.Allocate({3, 3, 3}, "test field grid"));
    // The view is taken again because the grid was allocated with new counts, and the old view
    // describes the former ones.
    field = opened->fieldGrid.view();
    for (size_t n = 0; n < field.size(); ++n) field.data[n].potential = -7.0;
    EXPECT_EQ(LoadFrameAtTime(*opened, 1.0), 1.0);
    EXPECT_TRUE(GridHoldsFrame(*opened, 2));
    for (size_t n = 0; n < field.size(); ++n) ASSERT_EQ(field.data[n].potential, -7.0) << n;
}

// A final ".dsf" in upper, lower or mixed case is dropped and "_restart.dsf" is added: "b.DsF"
// becomes "b" and then "b_restart.dsf". Anything else is kept whole, such as "a.dsf.bak", where
// the extension is not at the end, or "dsf", which has no dot. An existing "_restart" is not
// recognised, so it is repeated.
TEST(FluidProjectFile, RestartNameReplacesTheExtension) {
    const struct {
        const char* project;
        const char* restart;
    } cases[] = {
        {"C:\\run\\a.dsf", "C:\\run\\a_restart.dsf"},
        {"C:\\run\\a.DSF", "C:\\run\\a_restart.dsf"},
        {"b.DsF", "b_restart.dsf"},
        {"C:\\run\\a", "C:\\run\\a_restart.dsf"},
        {"a.dsf.bak", "a.dsf.bak_restart.dsf"},
        {"a_restart.dsf", "a_restart_restart.dsf"},
        {".dsf", "_restart.dsf"},
        {"dsf", "dsf_restart.dsf"},
        {"", "_restart.dsf"},
    };
    for (const auto& c : cases) EXPECT_EQ(RestartPath(c.project), c.restart) << c.project;
}

// A restart goes to a second file beside the project and moves the model's path and end tag
// position over to it, so later appends no longer touch the first file.
TEST(FluidProjectFile, RestartStartsANewFileThatLaterFramesFollow) {
    TempDir dir;
    FluidSetup setup;
    setup.twoFluid = false;
    setup.regionCount = 3;
    setup.missingRegion = -1;
    setup.facets = 0;
    setup.meshNumber = {0, 0, 1};
    auto model = MakeFluidModel(setup);
    Data data;

    // No project yet: nothing is written and the path stays.
    model->projectPath = dir.File("never.dsf");
    // A path in the model is not enough to make a project. Without a saved file the call still
    // reports success, so the caller can't tell from the status that nothing was written.
    ASSERT_TRUE(data.SaveDsfRestart(*model));
    EXPECT_EQ(model->projectPath, dir.File("never.dsf"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("never_restart.dsf")));

    const std::string path = dir.File("a.dsf"), restart = dir.File("a_restart.dsf");
    FillCells(*model, 0);
    ASSERT_TRUE(data.SaveDsf(*model, path));
    FillCells(*model, 1);
    model->stepCount = 4;
    ASSERT_TRUE(data.AppendDsfFrame(*model, model->endTagPos));
    // Taken after both frames are in, as the reference for the byte comparison after the restart.
    const std::string project = ReadAll(path);

    FillCells(*model, 2);
    model->stepCount = 9;
    ASSERT_TRUE(data.SaveDsfRestart(*model));
    EXPECT_EQ(model->projectPath, restart);
    FillCells(*model, 3);
    model->stepCount = 12;
    // The end tag position now refers to the restart file; one kept from before the restart would
    // point into the wrong file.
    ASSERT_TRUE(data.AppendDsfFrame(*model, model->endTagPos));
    EXPECT_EQ(ReadAll(path), project) << "the first project file is left as it was";

    // The restart file: the state at the restart as its first frame, then
    // the frame appended after it.
    const std::string bytes = ReadAll(restart);
    const DsfLayout l = MakeDsfLayout(false, false, 0, 3, 0, {0, 0, 1}, {0, 0});
    // An ASSERT, so that the reads below stay inside the file. The size also proves that just two
    // frames were written.
    ASSERT_EQ(bytes.size(), l.endTag + 4);
    EXPECT_EQ(Peek<int32_t>(bytes, l.endTag), 11);
    // The step lies four bytes into a frame. The steps 9 and 12 show that frames 0 and 4 of the
    // first file were not carried over.
    EXPECT_EQ(Peek<int32_t>(bytes, l.frameStarts[0] + 4), 9);
    EXPECT_EQ(Peek<int32_t>(bytes, l.frameStarts[1] + 4), 12);
    EXPECT_EQ(Peek<float>(bytes, l.frameCells(1) + 12), float(FrameValues(3, 0).p));
    EXPECT_EQ(model->endTagPos, int64_t(l.endTag));
}

}  // namespace
}  // namespace norvanta
