/*
 * Stores fluid projects as a header followed by tagged sections, reads them back and adds frames
 * to a stored one. Saving builds the bytes in memory through WriteDsf and hands them over in one
 * call; opening runs ParseDsf into a DsfContents, and CommitDsf moves that into the model once the
 * checks have passed. WriteFrame and ReadFrameCells list the cell values separately, so a change
 * to one needs the same change in the other. endTagPos, set by saving, opening and appending,
 * marks where the next frame can go, over the end tag.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "files/byte_io.h"
#include "files/project_sections.h"
#include "files/data.h"
#include "files/file_bytes.h"
#include "files/view_setup.h"
#include "model/lattice.h"
#include "model/reset.h"

namespace norvanta {
namespace {

// One marker is four floats, three for the position and one for the weight, and a 32-bit region
// number: 4 * 4 + 4 = 20. It must match what WriteFrame writes, because ReadMarkers uses it to
// test a count against the bytes left.
constexpr size_t kMarkerBytes = 20;

// The fluid file's settings: the shared ones, then the grid.
template <class IO, class M>
void TransferSettings(IO& io, M& m) {
    TransferSharedSettings(io, m);
    io.Ints(m.meshNumber);
    TransferBox(io, m);
    io.Floats(m.cellSize);
}

constexpr auto kTransfer = [](auto& io, auto& m) { TransferSettings(io, m); };

Status CheckSettings(const Model& m) {
    // The limit leaves room for the 7 that DeriveFromSettings adds: a mesh number of INT32_MAX - 7
    // gives a cell count of exactly INT32_MAX, and one more would overflow. Zero passes and gives
    // 7 cells along that axis.
    for (int32_t n : m.meshNumber)
        if (n < 0 || n > INT32_MAX - 7) return Status::Fail("a stored mesh number is negative or too large");
    return CheckSharedSettings(m);
}

// What the stored mesh numbers and sizes imply.
void DeriveFromSettings(Model& m) {
    // CommitDsf calls this before it copies the time increment of the frames, so the base keeps
    // the increment of the settings section.
    m.baseTimeIncrement = m.timeIncrement;
    for (size_t a = 0; a < 3; ++a) {
        // A mesh number of 10 gives 17 cells with indices 0 to 16. ParseDsf needs these counts
        // before the first frame, because a frame does not store its own size.
        m.cellCount[a] = m.meshNumber[a] + 7;
        m.sectionBounds[a].last = m.cellCount[a] - 1;
        m.cellSize2[a] = 2 * m.cellSize[a];
        m.cellSize4[a] = 4 * m.cellSize[a];
        m.cellSize12[a] = 12 * m.cellSize[a];
        m.halfExtent[a] = (m.gridMax[a] - m.gridMin[a]) / 2;
    }
}

void WriteHeader(ByteWriter& w, const Data& data, const Model& model) {
    w.Put(float(data.formatVersion));
    for (ColorRef c : model.colourRefs) w.Put(c);
}

void WriteFrame(ByteWriter& w, const Model& model) {
    w.Put(int32_t(kTagFrameHeader));
    w.Put(model.stepCount);
    w.F32(model.time);
    w.F32(model.artificialFriction);
    w.F32(model.timeIncrement);

    w.Put(int32_t(kTagFrameCells));
    const GridView<FluidCell> cells = model.fluidGrid.view();
    // The layout follows the values WriteDsf or CommitDsf fixed for this project, not the current
    // plasma switch. A frame appended after the switch has changed still has the record size that
    // the stored settings promise to the reader.
    const bool fieldData = model.projectFieldData;
    const int species = model.projectSpeciesCount;
    const bool fieldGrid = model.fieldGridAllocated && model.fieldGrid.counts() == model.fluidGrid.counts();
    const GridView<FieldCell> field = model.fieldGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        const FluidCell& c = cells.data[n];
        for (double v : c.velocity) w.F32(v);
        w.F32(c.pressure);
        w.F32(c.temperature);
        w.F32(c.turbulentEnergy);
        w.F32(c.dissipationRate);
        w.F32(c.density);
        if (!fieldData) continue;
        // A default cell fills the record when the field grid is not allocated or its counts
        // differ from the fluid grid's. Leaving the values out would shift each later cell to a
        // wrong offset.
        static const FieldCell kNoField{};
        const FieldCell& f = fieldGrid ? field.data[n] : kNoField;
        w.F32(f.potential);
        for (double v : f.vectorPotential) w.F32(v);
        w.F32(f.electronDensity);
        w.F32(f.ionDensity);
        for (int s = 0; s < species; ++s) w.F32(f.concentration[s]);
    }

    w.Put(int32_t(kTagInterfaceNodes));
    // The count stands before the markers but is known only after the loop, which ends with the
    // list or at interfaceNodeCount markers, whichever comes first. A list of 5 with a count of 3
    // writes 3 markers, and that 3 then replaces the zero put here.
    const size_t countAt = w.size();
    w.Put(int32_t(0));
    w.F32(model.kernelRadius);
    int32_t written = 0;
    for (const InterfaceNode& node : model.interfaceNodes) {
        if (written == model.interfaceNodeCount) break;
        for (double v : node.position) w.F32(v);
        w.F32(node.weight);
        w.Put(node.regionId);
        ++written;
    }
    StoreLE(w.bytes().data() + countAt, written);
}

Status WriteDsf(const Data& data, Model& model) {
    model.projectFieldData = model.plasma;
    model.projectSpeciesCount = model.plasma ? std::clamp(model.speciesCount, 0, 99) : 0;
    ByteWriter w;
    try {
        WriteHeader(w, data, model);
        w.Put(int32_t(kTagSettings));
        SettingsOut out{w};
        const Model& stored = model;
        TransferSettings(out, stored);
        WriteRegionCount(w, model);
        w.Put(int32_t(kTagRegions));
        WriteRegionsAndMaterials(w, model);
        if (model.mesh)
            for (const MeshElement& facet : model.mesh->facets) {
                w.Put(int32_t(kTagFacet));
                EncodeMeshElement(facet, w.Reserve(MeshElement::kImageSize).first<MeshElement::kImageSize>());
            }
        const int64_t endTag = int64_t(w.size());
        if (model.gridAllocated) WriteFrame(w, model);
        const int64_t frameEnd = int64_t(w.size());
        w.Put(int32_t(kTagEnd));
        if (Status s = WriteNewFile(model.projectPath, w.bytes()); !s) return s;
        model.projectFileExists = true;
        model.endTagPos = model.gridAllocated ? frameEnd : endTag;
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory to save the project");
    }
    return Status::Ok();
}

// A fluid project read in full and checked, before anything reaches the model.
struct DsfContents : StoredProject {
    float version = 0;
    std::vector<MeshElement> facets;
    std::vector<ResultFrame> frames;
    // Starts true so that a file with no frames has nothing to drop at the end of ParseDsf.
    bool lastFrameHasMarkers = true;
    int64_t endTagPos = 0;
};

Status CheckFrameTimeIncrement(double timeIncrement) {
    if (!std::isfinite(timeIncrement) || timeIncrement <= 0)
        return Status::Fail("a frame holds a time increment that is not a finite positive number");
    return Status::Ok();
}

// Reads one frame's cells; false when the file ends inside them.
bool ReadFrameCells(ByteReader& r, ResultFrame& frame) {
    const std::optional<uint64_t> cells = CellTotal(frame.counts);
    // Eight floats make 32 bytes; field data adds six floats and one per species, so two species
    // give 56 + 8 = 64. The test below divides the bytes left, which cannot overflow as a product
    // could, and it precedes the resizes so that a huge count in a short file allocates nothing.
    // For 17 * 17 * 17 = 4913 cells without field data, 157216 bytes must be left.
    const uint64_t cellBytes = frame.hasFieldData ? 56 + 4 * uint64_t(frame.speciesCount) : 32;
    if (!cells || *cells > r.left() / cellBytes) return false;
    frame.cells.resize(size_t(*cells));
    if (frame.hasFieldData) {
        frame.fieldCells.resize(size_t(*cells));
        frame.concentrations.resize(size_t(*cells) * size_t(frame.speciesCount));
    }
    for (size_t n = 0; n < frame.cells.size(); ++n) {
        FrameCell& c = frame.cells[n];
        for (float& v : c.velocity) v = r.Get<float>();
        c.pressure = r.Get<float>();
        c.temperature = r.Get<float>();
        c.turbulentEnergy = r.Get<float>();
        c.dissipationRate = r.Get<float>();
        c.density = r.Get<float>();
        if (!frame.hasFieldData) continue;
        FrameFieldCell& f = frame.fieldCells[n];
        f.potential = r.Get<float>();
        for (float& v : f.vectorPotential) v = r.Get<float>();
        f.electronDensity = r.Get<float>();
        f.ionDensity = r.Get<float>();
        // Concentrations lie in one flat array, cell after cell: with 3 species, cell 2 has
        // entries 6 to 8.
        float* concentration = frame.concentrations.data() + n * size_t(frame.speciesCount);
        for (int s = 0; s < frame.speciesCount; ++s) concentration[s] = r.Get<float>();
    }
    return r.ok();
}

// Reads a frame's markers; false when the file ends inside them.
Status ReadMarkers(ByteReader& r, const Model& settings, int32_t regionCount, ResultFrame& frame, bool& cut) {
    const int32_t count = r.Get<int32_t>();
    const double kernelRadius = r.Get<float>();
    // A negative count, or one larger than the bytes left can hold, is taken as a file cut short
    // and not as an error: the Status is Ok and `cut` tells ParseDsf to stop. Past this test the
    // whole list is known to fit.
    if (!r.ok() || count < 0 || size_t(count) > r.left() / kMarkerBytes) {
        cut = true;
        return Status::Ok();
    }
    for (int32_t n = 0; n < count; ++n) {
        InterfaceNode node;
        for (double& v : node.position) v = r.Get<float>();
        node.weight = r.Get<float>();
        node.regionId = r.Get<int32_t>();
        node.fluidMaterial = settings.secondFluid;
        // Region 0 is accepted even when the region count is zero; otherwise the number must lie
        // below the count.
        if (node.regionId < 0 || node.regionId >= std::max(regionCount, 1))
            return Status::Fail("an interface marker names region " + std::to_string(node.regionId) +
                                ", which the project does not have");
        frame.interfaceNodes.push_back(node);
    }
    frame.kernelRadius = kernelRadius;
    return Status::Ok();
}

Status ParseDsf(std::string_view bytes, DsfContents& file) {
    ByteReader r(bytes);
    file.version = r.Get<float>();
    for (ColorRef& c : file.colourRefs) c = r.Get<uint32_t>();
    if (!r.ok()) return Status::Fail("the file is too short to be a project file");
    // A section cut short is dropped, and so is a frame without all three of
    // its sections; endTagPos then names where the dropped part began, so
    // that a continued run writes its frames after what was kept.
    bool cut = false;
    int64_t lastFrameStart = 0;
    while (r.left() >= 4) {
        const int64_t tagPosition = int64_t(r.position());
        // Noted before the tag is read, so that a section that turns out to be cut short leaves
        // its own start here. A tag with no branch below is passed over, and reading goes on four
        // bytes later.
        file.endTagPos = tagPosition;
        const int32_t tag = r.Get<int32_t>();
        if (tag == kTagEnd) return Status::Ok();
        if (tag == kTagSettings) {
            if (Status s = ReadSettings(r, file, kTransfer, CheckSettings); !s) return s;
            DeriveFromSettings(*file.settings);
        } else if (tag == kTagRegionCount) {
            if (Status s = ReadRegionCount(r, file.stored); !s) return s;
        } else if (tag == kTagRegions) {
            if (Status s = ReadRegionsAndMaterials(r, file.stored); !s) return s;
        } else if (tag == kTagFacet) {
            const uint8_t* image = r.Take(MeshElement::kImageSize);
            if (!image) {
                cut = true;
                break;
            }
            MeshElement facet;
            if (Status s = DecodeMeshElement(std::span<const uint8_t, MeshElement::kImageSize>(image, MeshElement::kImageSize), std::nullopt, facet); !s)
                return s;
            file.facets.push_back(facet);
        } else if (tag == kTagFrameHeader) {
            if (!file.settingsSeen) return Status::Fail("a frame comes before the settings");
            ResultFrame frame;
            frame.step = r.Get<int32_t>();
            frame.time = r.Get<float>();
            const double friction = r.Get<float>();
            const double timeIncrement = r.Get<float>();
            if (!r.ok()) {
                cut = true;
                break;
            }
            if (Status s = CheckFrameTimeIncrement(timeIncrement); !s) return s;
            Model& settings = *file.settings;
            settings.artificialFriction = friction;
            settings.timeIncrement = timeIncrement;
            frame.counts = settings.cellCount;
            frame.hasFieldData = settings.plasma;
            frame.speciesCount = settings.plasma ? settings.speciesCount : 0;
            if (r.left() < 4) {
                cut = true;
                break;
            }
            if (r.Get<int32_t>() != kTagFrameCells) return Status::Fail("a frame header is not followed by its cells");
            if (!ReadFrameCells(r, frame)) {
                cut = true;
                break;
            }
            // The frame joins the list before its markers are read, because the marker branch
            // works on the last frame. lastFrameStart remembers where its header began in case the
            // markers never come.
            file.frames.push_back(std::move(frame));
            file.lastFrameHasMarkers = false;
            lastFrameStart = tagPosition;
        } else if (tag == kTagFrameCells) {
            return Status::Fail("frame cells come without their frame header");
        } else if (tag == kTagInterfaceNodes) {
            if (file.frames.empty() || file.lastFrameHasMarkers)
                return Status::Fail("interface markers come without their frame");
            if (Status s = ReadMarkers(r, *file.settings, file.stored.regionCount, file.frames.back(), cut); !s) return s;
            if (cut) break;
            file.lastFrameHasMarkers = true;
        }
    }
    // Reached when no end tag was found. Without a cut, the next frame goes right after the last
    // thing read. With a frame header at 5000 and its markers cut at 9000, endTagPos is still 9000
    // here and becomes 5000 once the frame is dropped.
    if (!cut) file.endTagPos = int64_t(r.position());
    if (!file.lastFrameHasMarkers) {
        file.frames.pop_back();
        file.endTagPos = lastFrameStart;
    }
    return Status::Ok();
}

void CommitDsf(const Data& data, Model& model, DsfContents& file, std::string_view bytes) {
    model.newResultFile = false;
    model.freshGeometry = true;
    // This looks at the flags of the model being replaced, so it has to run before boundarySet and
    // meshSet are raised for the new project. freshGeometry is up while the resets run and goes
    // down again below.
    if (model.boundarySet && model.meshSet)
        ResetModel(model, kResetGeometryFlags | kResetFlowFields | kResetThermalState | kResetNormalsAndMarkers);
    ResetModel(model, kResetRelease);
    model.projectFileExists = true;
    model.geometryReady = false;
    model.time = 0;
    model.framesFromFile = true;
    model.resultsLoaded = !file.frames.empty();
    model.replayPaused = false;
    model.analysisKind = AnalysisKind::Fluid;
    model.freshGeometry = false;
    model.mesh = std::make_unique<FemMesh>();
    model.view.geometryLoaded = true;

    model.colourRefs = file.colourRefs;
    CommitSettings(bytes, file, model, kTransfer);
    DeriveFromSettings(model);
    model.artificialFriction = file.settings->artificialFriction;
    model.timeIncrement = file.settings->timeIncrement;
    model.projectFieldData = model.plasma;
    model.projectSpeciesCount = model.plasma ? model.speciesCount : 0;
    LoadTablesForPlasma(data, model);

    CommitRegions(model, file.stored);
    const std::vector<RegionRecord>& regions = file.stored.regions;
    model.secondFluidSurfacesApplied =
        model.twoFluid && std::any_of(regions.begin(), regions.end(), [&](const RegionRecord& r) {
            return r.geometryApplied && r.materialRow == model.secondFluid;
        });
    model.mesh->facets = std::move(file.facets);
    model.mesh->facetCount = int32_t(model.mesh->facets.size());
    model.frames = std::move(file.frames);
    model.endTagPos = file.endTagPos;

    model.boundarySet = true;
    CenterDomainBox(model);
    model.meshSet = true;
    model.stepCount = 0;
    model.panel.regionsCreated = true;
    if (!model.frames.empty()) model.interfaceNodes = model.frames.front().interfaceNodes;
    model.interfaceNodeCount = int32_t(model.interfaceNodes.size());
    model.currentFrame = 0;
    model.geometryPresent = true;
}

}  // namespace

std::string RestartPath(const std::string& projectPath) {
    // The lower-case copy serves the comparison alone, so the rest of the name keeps its case:
    // "Run.DSF" gives "Run_restart.dsf" and "run.dat" gives "run.dat_restart.dsf".
    std::string lower = projectPath;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".dsf") == 0)
        return projectPath.substr(0, projectPath.size() - 4) + "_restart.dsf";
    return projectPath + "_restart.dsf";
}

Status Data::SaveDsf(Model& model, const std::string& path) {
    model.projectPath = path;
    model.solveVelocity = true;
    return WriteDsf(*this, model);
}

Status Data::SaveDsfRestart(Model& model) {
    if (!model.projectFileExists) return Status::Ok();
    model.projectPath = RestartPath(model.projectPath);
    return WriteDsf(*this, model);
}

Status Data::OpenDsf(Model& model, const std::string& path) {
    std::string bytes;
    DsfContents file;
    Status read = ReadProject(model, path, bytes, [&](std::string_view b) { return ParseDsf(b, file); });
    // Each test runs only while `read` is good, so the first failure keeps its message, and
    // file.settings is not used before a settings section is known to exist.
    if (read && !file.settingsSeen) read = Status::Fail("the file has no settings section");
    if (read && file.stored.regions.empty()) read = Status::Fail("the file has no regions section");
    if (read) read = CheckSelectionGroupFaces(*file.settings->selectionGroups, file.facets.size());
    if (read) {
        formatVersion = file.version;
        CommitDsf(*this, model, file, bytes);
        PlaceLightsOnBox(model);
        // By now the model holds the new project, so a failure here marks its results as not
        // loaded and passes the status on.
        if (Status grids = SetUpGridsAfterMesh(model); !grids) {
            model.resultsLoaded = false;
            read = grids;
        }
    }
    SetColoursFromRefs(model);
    return read;
}

Status Data::AppendDsfFrame(Model& model, int64_t position) {
    if (!model.projectFileExists || !model.gridAllocated) return Status::Ok();
    ByteWriter w;
    try {
        WriteFrame(w, model);
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory to store a frame");
    }
    std::FILE* file = std::fopen(model.projectPath.c_str(), "rb+");
    if (!file) return Status::Fail("cannot open " + model.projectPath + " to append a frame");
    bool written = std::fseek(file, long(position), SEEK_SET) == 0 &&
                   std::fwrite(w.bytes().data(), 1, w.size(), file) == w.size();
    const int32_t end = kTagEnd;
    uint8_t tag[4];
    StoreLE(tag, end);
    written = written && std::fwrite(tag, 1, 4, file) == 4;
    // fclose stands on the left so that the file is closed even after a failed write. Its own
    // result counts too, because buffered bytes may reach the disk only at this point.
    written = std::fclose(file) == 0 && written;
    if (!written) return Status::Fail("cannot append a frame to " + model.projectPath);
    // With position 5000 and a frame of 1200 bytes this becomes 6200, where the new end tag
    // begins. A failed append returns earlier and keeps the old value.
    model.endTagPos = position + int64_t(w.size());
    return Status::Ok();
}

}  // namespace norvanta
