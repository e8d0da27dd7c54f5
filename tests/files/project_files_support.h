/*
 * Builds models with recognisable values, edits saved files at computed offsets, and compares what
 * is read back with what was written. A test can save such a model, describe the file with a
 * layout made from the same dimensions, and patch or cut it between Apply and Undo. The layout's
 * flags and counts must match the saved model, because later offsets are summed from them. Frame
 * data is a formula of frame and cell number, so the checking helpers recompute it instead of
 * keeping a copy. Take and ExpectSame go before and after an open that is refused.
 */
#pragma once
// Shared by the project-file tests: models that set every stored field to a
// value other than its default, the documented byte layout of the two files
// as hand-written offsets, file patching, and a snapshot of the model state
// a refused open must leave alone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/data.h"
#include "model/bytes.h"
#include "model/lattice.h"

namespace norvanta::project_test {

// A private directory per test process, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "norvanta-project-XXXXXX").string();
        // mkdtemp overwrites the trailing X characters in the string's own buffer, so pattern
        // holds the real directory name afterwards. A failure is only recorded, because the ASSERT
        // macros cannot be used in a constructor.
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a temporary directory";
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Two owners of one path would both remove it, the first while the other still needs it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
    // Opening at the end makes tellg report the file size. It returns -1 when the open failed, and
    // the clamp to 0 turns that into an empty string instead of a huge allocation. The failure is
    // recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_TRUE(in) << path;
    std::string bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The number of bytes written follows from the type of value: a plain 1 replaces four bytes,
// uint8_t(1) replaces one. The range must lie inside the buffer, which does not grow. A range
// failure ends this helper but not the calling test.
template <class T>
void Patch(std::string& bytes, size_t offset, T value) {
    ASSERT_LE(offset + sizeof(T), bytes.size());
    StoreLE(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
}

// T cannot be deduced here, so the caller names the stored type. EXPECT does not stop the
// function, hence the second range test: without it the load would read past the buffer.
template <class T>
T Peek(const std::string& bytes, size_t offset) {
    EXPECT_LE(offset + sizeof(T), bytes.size());
    if (offset + sizeof(T) > bytes.size()) return T{};
    return LoadLE<T>(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

// Gives the value a double has after being stored as f32. 0.5 is unchanged but 0.05 is not, so
// checks of such fields can demand exact equality with F32(source) instead of using a tolerance.
inline double F32(double v) { return double(float(v)); }

// An edit of a file on disk: bytes replaced at offsets, then optionally the
// file cut to a size. Applied in place and undone, so that a table of edits
// of one large file costs no copies of it.
struct FileEdit {
    std::vector<std::pair<size_t, std::string>> patches;
    // SIZE_MAX stands for no cut, which also lets operator+ take the minimum without a special
    // case.
    size_t cut = SIZE_MAX;
};

// Only builds the edit in memory; as with Patch, the type of value decides how many bytes are
// replaced.
template <class T>
FileEdit Set(size_t offset, T value) {
    std::string bytes(sizeof(T), '\0');
    StoreLE(reinterpret_cast<uint8_t*>(bytes.data()), value);
    return FileEdit{{{offset, bytes}}};
}

inline FileEdit CutAt(size_t size) { return FileEdit{{}, size}; }

// The patches of b are applied after those of a, so b wins where they overlap. Of two cuts the
// shorter file wins: CutAt(100) + CutAt(40) cuts at 40.
inline FileEdit operator+(FileEdit a, const FileEdit& b) {
    a.patches.insert(a.patches.end(), b.patches.begin(), b.patches.end());
    a.cut = std::min(a.cut, b.cut);
    return a;
}

inline void WriteAt(const std::string& path, size_t offset, std::string_view bytes) {
    // Mode r+b updates an existing file without truncating it, so the bytes around the patch
    // survive.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr) << path;
    const bool written = std::fseek(f, long(offset), SEEK_SET) == 0 &&
                         std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
    // Closing before the ASSERT also keeps the handle from leaking when the write failed.
    EXPECT_EQ(std::fclose(f), 0);
    ASSERT_TRUE(written) << path;
}

// The file at path holds base; Apply edits it, Undo restores base.
inline void Apply(const std::string& path, const FileEdit& e) {
    for (const auto& [offset, bytes] : e.patches) WriteAt(path, offset, bytes);
    if (e.cut != SIZE_MAX) std::filesystem::resize_file(path, e.cut);
}

// base must be the content from before Apply, and the edit must lie within it. A cut beyond its
// end makes substr throw, and a patch reaching past the end would leave the file too long, since
// only bytes of base are written back. Writing from the cut onwards restores the length.
// Overlapping patches need no special order here, because each range is restored from base and not
// from what the patch replaced.
inline void Undo(const std::string& path, const std::string& base, const FileEdit& e) {
    if (e.cut != SIZE_MAX) WriteAt(path, e.cut, std::string_view(base).substr(e.cut));
    for (const auto& patch : e.patches)
        WriteAt(path, patch.first, std::string_view(base).substr(patch.first, patch.second.size()));
}

// ---------------------------------------------------------------------------
// Documented layout. Settings items in stored order: 4 option bytes, the
// 592-byte boundary block, 7 flag bytes (plasma last), the two plasma counts
// when plasma is set, 3 flag bytes, the 40,001,208-byte selection block, then
// turbulence model i32, save interval f32, surface-tension flag u8, surface
// tension f32, two-fluid u8, large deformation u8 when two-fluid, second
// fluid, steps to input, fluid and solid counts (i32 each), cylinder radius
// and time increment (f32 each); the fluid file goes on with three mesh
// numbers and four f32 triples, the engineering file with three triples.

constexpr size_t kSelectionBytes = 40001208;
// These sizes are literals, not sizeof expressions, so a struct that changes size makes the
// offsets disagree with the file instead of moving along with it.
constexpr size_t kRegionBytes = 6552;
constexpr size_t kMaterialBytes = 248;
constexpr size_t kElementBytes = 784;
constexpr size_t kMarkerBytes = 20;
constexpr size_t kNodeRecordBytes = 33;
constexpr size_t kCornerRecordBytes = 42;

// The optional fields shift everything stored after them: plasma adds 8 bytes and two-fluid adds
// 1. With body at 24 and neither set, the selection block starts at 630 and a fluid body is
// 40,001,912 bytes long.
struct SettingsLayout {
    size_t body;  // first byte of the settings body
    bool plasma;
    bool twoFluid;
    bool fluid;

    // 602 is 4 option bytes, 592 boundary bytes and the 6 flags stored before this one.
    size_t plasmaFlag() const { return body + 602; }
    // Meaningful only with plasma; without it, byte 603 is already the first of the three flags
    // that follow.
    size_t speciesCount() const { return body + 603; }
    size_t selection() const { return body + 606 + (plasma ? 8 : 0); }
    size_t groupMemberCount(int g) const { return selection() + 4 * size_t(g); }
    size_t groupCount() const { return selection() + 400; }
    // The block holds 100 member counts, the group count at 400, then 100,000 slots of 4 bytes for
    // each group. Slots not in use take up space too, so a position does not depend on the counts.
    // Member 5 of group 2 lies 404 + 4 * 200005 = 800424 bytes into the block.
    size_t groupMember(int g, int m) const { return selection() + 404 + 4 * (size_t(g) * 100000 + size_t(m)); }
    size_t afterSelection() const { return selection() + kSelectionBytes; }
    // The fields are packed without padding: 4 + 4 + 1 + 4 bytes come before this flag.
    size_t twoFluidFlag() const { return afterSelection() + 13; }
    size_t secondFluid() const { return afterSelection() + 14 + (twoFluid ? 1 : 0); }
    size_t fluidMaterialCount() const { return secondFluid() + 8; }
    size_t solidMaterialCount() const { return secondFluid() + 12; }
    size_t timeIncrement() const { return secondFluid() + 20; }
    // For fluid files only; in the engineering file the same bytes already belong to the first f32
    // triple.
    size_t meshNumber(int axis) const { return secondFluid() + 24 + 4 * size_t(axis); }
    // The fluid tail is 12 bytes of mesh numbers and 48 of triples, the engineering tail 36 bytes
    // of triples.
    size_t end() const { return secondFluid() + 24 + (fluid ? 12 + 48 : 36); }
    size_t bodyBytes() const { return end() - body; }
};

// Sections after the settings, shared by both files.
struct RegionsLayout {
    size_t countTag;
    int regionCount;
    size_t count() const { return countTag + 4; }
    size_t arrow(int r) const { return countTag + 8 + 4 * size_t(r); }
    size_t regionsTag() const { return arrow(regionCount); }
    size_t region(int r) const { return regionsTag() + 4 + size_t(r) * kRegionBytes; }
    // region(regionCount) is the position just past the last record, which is where the materials
    // begin.
    size_t material(int m) const { return region(regionCount) + size_t(m) * kMaterialBytes; }
    size_t end() const { return material(100); }
};

struct DsfLayout {
    SettingsLayout settings;
    RegionsLayout regions;
    int facets;
    size_t cells;
    size_t cellBytes;
    std::vector<size_t> frameStarts;  // position of each frame's header tag
    size_t endTag;

    // This is the position of the 4 bytes that precede each element, so the element itself starts
    // 4 bytes later and the stride is 788. The engineering file stores its facets without that
    // prefix.
    size_t facet(int f) const { return regions.end() + size_t(f) * (4 + kElementBytes); }
    size_t frameTimeIncrement(int f) const { return frameStarts[size_t(f)] + 16; }
    size_t frameCells(int f) const { return frameStarts[size_t(f)] + 24; }
    // The marker section follows the cells directly: a 4-byte tag, 8 bytes that begin with the
    // marker count, then the records.
    size_t frameMarkersTag(int f) const { return frameCells(f) + cells * cellBytes; }
    size_t frameMarkerCount(int f) const { return frameMarkersTag(f) + 4; }
    size_t frameMarker(int f, int m) const { return frameMarkersTag(f) + 12 + size_t(m) * kMarkerBytes; }
};

inline DsfLayout MakeDsfLayout(bool plasma, bool twoFluid, int species, int regionCount, int facets,
                               std::array<int32_t, 3> meshNumber, const std::vector<int>& markersPerFrame) {
    // The settings body of this file starts at 24. cells begins at 1 because the loop below
    // multiplies into it.
    DsfLayout l{SettingsLayout{24, plasma, twoFluid, true}, {}, facets, 1, 0, {}, 0};
    // Has to be set before l.facet is called, which starts from regions.end().
    l.regions = RegionsLayout{l.settings.end(), regionCount};
    // Mesh numbers {1, 2, 3} give 8 * 9 * 10 = 720 cells.
    for (int32_t n : meshNumber) l.cells *= size_t(n + 7);
    // A plasma cell grows by one 4-byte value per species, so 2 species make 64 bytes.
    l.cellBytes = plasma ? 56 + 4 * size_t(species) : 32;
    size_t at = l.facet(facets);
    for (int markers : markersPerFrame) {
        l.frameStarts.push_back(at);
        // Frames vary in length with their markers, so the starts are accumulated and not computed
        // from an index. With 720 cells of 32 bytes and 2 markers a frame takes 24 + 23040 + 12 +
        // 40 = 23116 bytes.
        at += 4 + 16 + 4 + l.cells * l.cellBytes + 4 + 8 + size_t(markers) * kMarkerBytes;
    }
    l.endTag = at;
    return l;
}

struct FemLayout {
    SettingsLayout settings;
    RegionsLayout regions;
    int facets, nodes, tetrahedra;
    size_t meshCounts() const { return regions.end(); }
    // The 12 bytes skipped are the mesh counts. Facets and tetrahedra share one record size and
    // follow each other without a gap.
    size_t facet(int f) const { return meshCounts() + 12 + size_t(f) * kElementBytes; }
    size_t tetrahedron(int t) const { return facet(facets) + size_t(t) * kElementBytes; }
    size_t node(int n) const { return tetrahedron(tetrahedra) + size_t(n) * kNodeRecordBytes; }
    // Four corner records per tetrahedron, in tetrahedron order: corner 2 of tetrahedron 1 is
    // record 6, 252 bytes past the nodes.
    size_t corner(int t, int c) const { return node(nodes) + (size_t(t) * 4 + size_t(c)) * kCornerRecordBytes; }
    size_t endTag() const { return corner(tetrahedra, 0); }
};

inline FemLayout MakeFemLayout(bool plasma, bool twoFluid, int regionCount, int facets, int nodes, int tetrahedra) {
    // The settings body starts at 28 here, 4 bytes later than in the fluid file.
    FemLayout l{SettingsLayout{28, plasma, twoFluid, false}, {}, facets, nodes, tetrahedra};
    l.regions = RegionsLayout{l.settings.end(), regionCount};
    return l;
}

// ---------------------------------------------------------------------------
// Models whose stored fields all differ from their defaults.

inline constexpr std::array<ColorRef, 4> kColourRefs = {0x00112233, 0x00A0B0C0, 0x00010203, 0x00FFEEDD};

// The selection groups name faces below faceCount, the faces of the file.
inline void SetStoredSettings(Model& m, uint32_t faceCount) {
    m.compressible = true;
    m.largeEddySimulation = true;
    m.solveVelocity = false;  // Save of a fluid project switches it on
    m.solveTemperature = false;
    BoundarySettings& b = m.boundarySettings;
    b.reserved280 = 5;
    b.flowRateMode = 1;
    b.vectorMode = 1;
    b.fluidFractionReset = 0;
    b.cylindricalize = 1;
    b.initialVelocity = {1.5, -2.25, 3.125};
    b.initialTemperature = 310.5;
    b.inflowRate = 12.75;
    b.patchVelocity = {0.1, 0.2, 0.3};
    b.inflowTemperature = 295.25;
    b.acceleration = {0.0, -9.81, 0.5};
    b.externalElectricField = {1e3, 2e3, 3e3};
    b.externalMagneticField = {4, 5, 6};
    b.cylinderRadius = 0.125;
    b.forcingFrequency = {1, 2, 3};
    b.electronMobility = {1e-9, 2e-9, 0.5, 0.25};
    b.ionMobility = {0.003, 0.03, 0.02, 7.5};
    m.hasVelocity = true;
    m.hasRotation = true;
    m.hasTemperature = true;
    m.hasPressure = false;
    m.cylindrical = true;
    m.hasMhd = true;
    m.hasForce = false;
    m.hasElectronics = true;
    SelectionGroups& s = *m.selectionGroups;
    s.groupCount = faceCount > 0 ? 3 : 0;
    s.groupMemberCount[0] = 2;
    s.groupMemberCount[1] = 0;
    s.groupMemberCount[2] = 5;
    // The bound is <=, so one slot past each count is filled as well, even slot 0 of the empty
    // group 1; the block is compared as raw memory, where such slots count too. With 3 faces, slot
    // 5 of group 2 gets 2036 % 3 = 2. The test for zero faces avoids a division by zero.
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k <= s.groupMemberCount[size_t(g)]; ++k)
            s.groupMembers[size_t(g)][size_t(k)] = faceCount > 0 ? uint32_t(1000 * g + 7 * k + 1) % faceCount : 0;
    s.groupMembers[99][99999] = 99999;  // beyond the groups in use: stored raw all the same
    s.groupArea[0] = 0.5;
    s.groupArea[1] = 1.25;
    s.groupArea[2] = 2e-3;
    m.turbulenceModel = 1;
    m.saveInterval = 0.025;
    m.surfaceTensionOn = 1;
    m.surfaceTension = 0.05;
    m.largeDeformation = true;
    m.secondFluid = 3;
    m.stepsToInput = 250;
    m.fluidMaterialCount = 14;
    m.solidMaterialCount = 12;
    m.cylinderRadius = 50;  // far from the grid, so the cylindrical lattice is valid
    m.timeIncrement = 2.5e-4;
    m.geometryExtent = {0.3, 0.2, 0.1};
    // MakeGrid derives the cell sizes from this box, so the settings have to be stored before the
    // grid is made.
    m.gridMin = {-0.25, -0.2, -0.15};
    m.gridMax = {0.1, 0.2, 0.15};
    m.colourRefs = kColourRefs;
    m.arrowScale = {0.1, 0.2, 0.3, 0.4, 0.5};
}

// Distinct values in every field of a region record, reserved bytes too,
// which a record read from a file keeps.
inline RegionRecord MakeRegion(int r, int materialRow) {
    RegionRecord region{};
    auto* bytes = reinterpret_cast<uint8_t*>(&region);
    // The pattern depends on both position and region, so a shifted or swapped record shows up:
    // byte 2 of region 1 is 14 + 13 + 1 = 28. Fields not assigned below keep these bytes and need
    // not be sensible numbers, which is why records are compared with memcmp.
    for (size_t b = 0; b < sizeof region; ++b) bytes[b] = uint8_t(b * 7 + size_t(r) * 13 + 1);
    // The byte pattern would leave arbitrary values in these switches.
    region.isSolid = 0;
    region.geometryApplied = 0;
    region.moveGeometry = 0;
    region.rotationControl = 0;
    region.velocityControl = 0;
    region.mhdControl = 0;
    region.temperature = 280.0 + r;
    region.density = 1.5 + r;
    region.speciesConcentration[0] = 1e-3 * (r + 1);
    region.speciesMolarMass[1] = 16 + r;
    region.velocity = {0.5 * r, -0.25, 4.0};
    region.voltage = 100.0 * r;
    SetRecordName(region.name, "Region " + std::to_string(r));
    region.ownIndex = uint32_t(r);
    region.materialRow = materialRow;
    return region;
}

// Stores a copy and replaces any record already there. regionCount is not touched; the caller sets
// it.
inline void SetRegion(Model& m, int r, const RegionRecord& region) {
    m.regions[size_t(r)] = std::make_unique<RegionRecord>(region);
}

// The remaining rows keep what the Model started with, so a comparison covers both altered and
// default rows.
inline void SetMaterials(Model& m) {
    SetRecordName(m.materials[5].name, "Renamed fluid");
    m.materials[5].layer = 2;
    m.materials[5].used = 1;
    MaterialRecord& extra = m.materials[40];
    SetRecordName(extra.name, "Extra row");
    extra.isSolid = 1;
    extra.cp = 777.5;
    extra.youngModulus = 1.5e9;
    extra.conductivity = 42;
    extra.reserved112[3] = 9;
}

// Every byte set; what the file cannot keep is cleared.
inline MeshElement MakeElement(int seed) {
    MeshElement e;
    auto* bytes = reinterpret_cast<uint8_t*>(&e);
    // Padding is written as well, so two elements made from the same seed are equal under memcmp.
    for (size_t b = 0; b < sizeof e; ++b) bytes[b] = uint8_t(b * 11 + size_t(seed) * 29 + 3);
    e.links = {};
    for (size_t v = 0; v < 4; ++v)
        for (size_t c = 0; c < 3; ++c) e.vertices[v][c] = 0.01 * double(seed) + 0.1 * double(v) - 0.05 * double(c);
    e.stress = {1, 2, 3, 4, 5, 6, 7, 8, double(seed)};
    e.vonMises = 1.5e6 + seed;
    // From here on the element is described as a facet; MakeFemModel overwrites the nodes and the
    // tetrahedron mark for its own elements.
    e.surfaceType = 100;
    e.ownerRegion = 1;
    e.nodes = {0, 0, 0, 0};
    e.isTetrahedron = 0;
    return e;
}

// The grid of a small fluid model; cell counts are mesh number + 7.
inline void MakeGrid(Model& m, std::array<int32_t, 3> meshNumber) {
    m.meshNumber = meshNumber;
    for (size_t a = 0; a < 3; ++a) {
        m.cellCount[a] = meshNumber[a] + 7;
        // The cell count includes both ends of the box, hence one interval fewer: mesh number 1
        // gives 8 cells, and 0.35 / 7 = 0.05.
        m.cellSize[a] = (m.gridMax[a] - m.gridMin[a]) / double(m.cellCount[a] - 1);
    }
    ASSERT_TRUE(AllocateCellGrid(m));
    ASSERT_TRUE(InitializeLattice(m));
}

// Frame values per cell n of frame f, distinct per field and frame.
struct CellValues {
    double u, v, w, p, t, k, e, rho;
};
// Frame 1, cell 5 gives x = 1005, so u = 1005.5 and p = 104340. The ranges of x for different
// frames stay apart while a frame has at most 1000 cells; the default grid has 720.
inline CellValues FrameValues(int f, size_t n) {
    const double x = double(n) + 1000.0 * f;
    return {0.5 + x, -0.25 - x, 0.125 * x, 101325.0 + 3.0 * x, 300.0 + 0.01 * x,
            0.1 + 1e-3 * x, 1.0 + 2e-3 * x, 1.2 + 1e-4 * x};
}
// Writes the unrounded doubles; the rounding happens when a frame is stored.
inline void FillCells(Model& m, int f) {
    GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        const CellValues v = FrameValues(f, n);
        FluidCell& c = cells.data[n];
        c.velocity = {v.u, v.v, v.w};
        c.pressure = v.p;
        c.temperature = v.t;
        c.turbulentEnergy = v.k;
        c.dissipationRate = v.e;
        c.density = v.rho;
    }
}
// Loops over the cells it is given, so an empty vector passes and the caller must check the size
// itself. It stops at the first difference, to avoid one message per cell.
inline void ExpectFrameCells(const std::vector<FrameCell>& cells, int f) {
    for (size_t n = 0; n < cells.size(); ++n) {
        const CellValues v = FrameValues(f, n);
        const FrameCell& c = cells[n];
        const bool same = c.velocity[0] == float(v.u) && c.velocity[1] == float(v.v) &&
                          c.velocity[2] == float(v.w) && c.pressure == float(v.p) &&
                          c.temperature == float(v.t) && c.turbulentEnergy == float(v.k) &&
                          c.dissipationRate == float(v.e) && c.density == float(v.rho);
        if (!same) {
            ADD_FAILURE() << "frame " << f << " cell " << n << " differs";
            return;
        }
    }
}
// The flow grid holds frame f's values.
inline bool GridHoldsFrame(const Model& m, int f) {
    GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        const CellValues v = FrameValues(f, n);
        const FluidCell& c = cells.data[n];
        if (c.velocity[0] != F32(v.u) || c.velocity[1] != F32(v.v) || c.velocity[2] != F32(v.w) ||
            c.pressure != F32(v.p) || c.temperature != F32(v.t) || c.turbulentEnergy != F32(v.k) ||
            c.dissipationRate != F32(v.e) || c.density != F32(v.rho))
            return false;
    }
    return true;
}

// Marker 2 of frame 1 sits at {1.02, -0.04, 1.5} with weight 1.5, so both the index and the frame
// can be told from the result.
inline InterfaceNode Marker(int f, int n, int regionId) {
    InterfaceNode node;
    node.position = {0.01 * n + f, -0.02 * n, 0.5 + f};
    node.weight = 1.0 + 0.25 * n;
    node.regionId = regionId;
    node.velocity = {9, 9, 9};  // not stored
    node.fluidMaterial = 77;    // not stored: the reader sets the second fluid
    return node;
}

// The length of the list and the count are set separately, so a test can make them disagree.
inline void SetMarkers(Model& m, int f, int listed, int counted, int regionId) {
    m.interfaceNodes.clear();
    for (int n = 0; n < listed; ++n) m.interfaceNodes.push_back(Marker(f, n, regionId));
    m.interfaceNodeCount = counted;
}

// ---------------------------------------------------------------------------
// The state a refused open must not change.

struct Snapshot {
    int32_t regionCount;
    std::vector<std::vector<uint8_t>> regions;  // empty: no record
    std::vector<uint8_t> materials;
    // Kept for its address only, which reveals a mesh that was replaced by an equal one; the
    // contents are copied into the vectors below.
    const FemMesh* mesh;
    std::vector<uint8_t> meshElements;
    std::vector<Vec3> nodeCoordinates;
    std::vector<double> nodePotentials;
    size_t frameCount;
    std::vector<int32_t> frameSteps;
    std::vector<double> frameTimes;
    std::vector<uint8_t> frameCells;
    std::array<int32_t, 3> meshNumber, cellCount;
    Vec3 cellSize, gridMin, gridMax;
    double timeIncrement, baseTimeIncrement, artificialFriction, time;
    bool plasma, twoFluid, compressible, resultsLoaded, projectFileExists, framesFromFile;
    bool geometryPresent, boundarySet, meshSet, gridAllocated, fieldGridAllocated, freshGeometry;
    int32_t speciesCount, secondFluid, fluidMaterialCount, solidMaterialCount, stepCount;
    int32_t groupCount, firstGroupSeed, currentRegion;
    std::array<double, 5> arrowScale;
    DisplayQuantity displayQuantity;
    AnalysisKind analysisKind;
    int32_t interfaceNodeCount;
    std::vector<Vec3> markerPositions;
    std::array<ColorRef, 4> colourRefs;
    std::array<double, 12> colours;
    std::string projectPath;
    std::vector<double> cellPressures;
};

// T must be plain data without owning pointers. Raw bytes also let NaN patterns compare equal when
// untouched, which == on doubles would not.
template <class T>
void AppendBytes(std::vector<uint8_t>& out, const T& value) {
    const auto* b = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), b, b + sizeof value);
}

inline Snapshot Take(const Model& m) {
    // Value-initialised, so the parts skipped below, such as a missing mesh or grid, compare as
    // null or empty.
    Snapshot s{};
    s.regionCount = m.regionCount;
    for (const auto& r : m.regions) {
        // Each slot gets an entry, so indices match region numbers and an empty entry marks a slot
        // without a record.
        s.regions.emplace_back();
        if (r) AppendBytes(s.regions.back(), *r);
    }
    for (const MaterialRecord& row : m.materials) AppendBytes(s.materials, row);
    s.mesh = m.mesh.get();
    if (m.mesh) {
        for (const MeshElement& e : m.mesh->facets) AppendBytes(s.meshElements, e);
        for (const MeshElement& e : m.mesh->tetrahedra) AppendBytes(s.meshElements, e);
        s.nodeCoordinates = m.mesh->nodeCoordinates;
        for (const FemNode& n : m.mesh->nodes) s.nodePotentials.push_back(n.potential);
    }
    s.frameCount = m.frames.size();
    for (const ResultFrame& f : m.frames) {
        s.frameSteps.push_back(f.step);
        s.frameTimes.push_back(f.time);
        for (const FrameCell& c : f.cells) AppendBytes(s.frameCells, c);
    }
    s.meshNumber = m.meshNumber;
    s.cellCount = m.cellCount;
    s.cellSize = m.cellSize;
    s.gridMin = m.gridMin;
    s.gridMax = m.gridMax;
    s.timeIncrement = m.timeIncrement;
    s.baseTimeIncrement = m.baseTimeIncrement;
    s.artificialFriction = m.artificialFriction;
    s.time = m.time;
    s.plasma = m.plasma;
    s.twoFluid = m.twoFluid;
    s.compressible = m.compressible;
    s.resultsLoaded = m.resultsLoaded;
    s.projectFileExists = m.projectFileExists;
    s.framesFromFile = m.framesFromFile;
    s.geometryPresent = m.geometryPresent;
    s.boundarySet = m.boundarySet;
    s.meshSet = m.meshSet;
    s.gridAllocated = m.gridAllocated;
    s.fieldGridAllocated = m.fieldGridAllocated;
    s.freshGeometry = m.freshGeometry;
    s.speciesCount = m.speciesCount;
    s.secondFluid = m.secondFluid;
    s.fluidMaterialCount = m.fluidMaterialCount;
    s.solidMaterialCount = m.solidMaterialCount;
    s.stepCount = m.stepCount;
    s.groupCount = m.selectionGroups->groupCount;
    // One member stands for the whole 40 MB block, which would be costly to copy for each
    // snapshot.
    s.firstGroupSeed = int32_t(m.selectionGroups->groupMembers[0][0]);
    s.currentRegion = m.panel.currentRegion;
    s.arrowScale = m.arrowScale;
    s.displayQuantity = m.displayQuantity;
    s.analysisKind = m.analysisKind;
    s.interfaceNodeCount = m.interfaceNodeCount;
    for (const InterfaceNode& n : m.interfaceNodes) s.markerPositions.push_back(n.position);
    s.colourRefs = m.colourRefs;
    for (size_t c = 0; c < 4; ++c) {
        s.colours[3 * c] = m.colours[c].red;
        s.colours[3 * c + 1] = m.colours[c].green;
        s.colours[3 * c + 2] = m.colours[c].blue;
    }
    s.projectPath = m.projectPath;
    // The grid is read only when it is allocated. Pressure alone represents the flow cells.
    if (m.gridAllocated) {
        GridView<FluidCell> cells = m.fluidGrid.view();
        for (size_t n = 0; n < cells.size(); ++n) s.cellPressures.push_back(cells.data[n].pressure);
    }
    return s;
}

// Prints the field's name with a mismatch; undefined again after its one user.
#define NORVANTA_SAME(field) EXPECT_EQ(actual.field, expected.field) << #field
inline void ExpectSame(const Snapshot& actual, const Snapshot& expected) {
    NORVANTA_SAME(regionCount);
    // Expects both snapshots to have the same number of region slots. Large byte vectors are
    // compared inside EXPECT_TRUE, so a failure prints a short label and not their contents.
    for (size_t r = 0; r < expected.regions.size(); ++r)
        EXPECT_TRUE(actual.regions[r] == expected.regions[r]) << "region " << r;
    EXPECT_TRUE(actual.materials == expected.materials) << "materials";
    NORVANTA_SAME(mesh);
    EXPECT_TRUE(actual.meshElements == expected.meshElements) << "mesh elements";
    NORVANTA_SAME(nodeCoordinates);
    NORVANTA_SAME(nodePotentials);
    NORVANTA_SAME(frameCount);
    NORVANTA_SAME(frameSteps);
    NORVANTA_SAME(frameTimes);
    EXPECT_TRUE(actual.frameCells == expected.frameCells) << "frame cells";
    NORVANTA_SAME(meshNumber);
    NORVANTA_SAME(cellCount);
    NORVANTA_SAME(cellSize);
    NORVANTA_SAME(gridMin);
    NORVANTA_SAME(gridMax);
    NORVANTA_SAME(timeIncrement);
    NORVANTA_SAME(baseTimeIncrement);
    NORVANTA_SAME(artificialFriction);
    NORVANTA_SAME(time);
    NORVANTA_SAME(plasma);
    NORVANTA_SAME(twoFluid);
    NORVANTA_SAME(compressible);
    NORVANTA_SAME(resultsLoaded);
    NORVANTA_SAME(projectFileExists);
    NORVANTA_SAME(framesFromFile);
    NORVANTA_SAME(geometryPresent);
    NORVANTA_SAME(boundarySet);
    NORVANTA_SAME(meshSet);
    NORVANTA_SAME(gridAllocated);
    NORVANTA_SAME(fieldGridAllocated);
    NORVANTA_SAME(freshGeometry);
    NORVANTA_SAME(speciesCount);
    NORVANTA_SAME(secondFluid);
    NORVANTA_SAME(fluidMaterialCount);
    NORVANTA_SAME(solidMaterialCount);
    NORVANTA_SAME(stepCount);
    NORVANTA_SAME(groupCount);
    NORVANTA_SAME(firstGroupSeed);
    NORVANTA_SAME(currentRegion);
    NORVANTA_SAME(arrowScale);
    NORVANTA_SAME(displayQuantity);
    NORVANTA_SAME(analysisKind);
    NORVANTA_SAME(interfaceNodeCount);
    NORVANTA_SAME(markerPositions);
    NORVANTA_SAME(colourRefs);
    NORVANTA_SAME(colours);
    NORVANTA_SAME(projectPath);
    EXPECT_TRUE(actual.cellPressures == expected.cellPressures) << "cell pressures";
}
#undef NORVANTA_SAME

// What any open does to the drawing colours: each COLORREF byte / 256, red
// the low byte.
inline std::array<double, 12> ColoursOf(const std::array<ColorRef, 4>& refs) {
    std::array<double, 12> out{};
    for (size_t c = 0; c < 4; ++c)
        for (size_t b = 0; b < 3; ++b) out[3 * c + b] = double((refs[c] >> (8 * b)) & 0xFF) / 256.0;
    return out;
}

// ---------------------------------------------------------------------------
// Whole models.

struct FluidSetup {
    bool twoFluid = true;
    bool plasma = false;
    int32_t species = 0;
    int32_t regionCount = 6;
    // The slot stays null while regionCount still includes it, so saving has to deal with a gap.
    int missingRegion = 2;  // counted but without a record; -1 for none
    int facets = 3;
    std::array<int32_t, 3> meshNumber = {1, 2, 3};
    bool grid = true;
};

// Region 3, when there is one, moves and carries the second fluid's applied
// surfaces.
inline std::unique_ptr<Model> MakeFluidModel(const FluidSetup& s) {
    auto m = std::make_unique<Model>();
    SetStoredSettings(*m, uint32_t(s.facets));
    m->twoFluid = s.twoFluid;
    m->plasma = s.plasma;
    m->speciesCount = s.species;
    m->reactionCount = s.plasma ? 4 : 0;
    m->regionCount = s.regionCount;
    for (int r = 0; r < s.regionCount; ++r) {
        if (r == s.missingRegion) continue;
        // Region 0 uses material row 0 and is the one solid; region 1 uses row 2 and the others
        // row 4.
        RegionRecord region = MakeRegion(r, r == 0 ? 0 : r == 1 ? 2 : 4);
        region.isSolid = r == 0;
        if (r == 3) {
            region.rotationControl = 1;
            region.moveGeometry = 1;
            region.geometryApplied = 1;
            region.materialRow = m->secondFluid;
        }
        SetRegion(*m, r, region);
    }
    SetMaterials(*m);
    m->mesh = std::make_unique<FemMesh>();
    for (int f = 0; f < s.facets; ++f) m->mesh->facets.push_back(MakeElement(f));
    // The counts are held apart from the vectors and have to be kept equal to them by hand.
    m->mesh->facetCount = s.facets;
    if (s.grid) {
        MakeGrid(*m, s.meshNumber);
    } else {
        // Without a grid the dimensions are still filled in, but no cells are allocated.
        m->meshNumber = s.meshNumber;
        for (size_t a = 0; a < 3; ++a) {
            m->cellCount[a] = s.meshNumber[a] + 7;
            m->cellSize[a] = 0.05;
        }
    }
    return m;
}

// Field values per cell n of frame f; species beyond the stored count get a
// value that must never reach a file.
inline void FillField(Model& m, int f) {
    GridView<FieldCell> field = m.fieldGrid.view();
    for (size_t n = 0; n < field.size(); ++n) {
        FieldCell& c = field.data[n];
        const double x = double(n) + 100.0 * f;
        c.potential = 10.0 + x;
        c.vectorPotential = {1e-3 * x, -2e-3 * x, 3e-3 * x};
        c.electronDensity = 1e10 + 1e6 * x;
        c.ionDensity = 2e10 + 1e6 * x;
        // Slots from 10 on get 99, far from the real values, so one that slips into a file is easy
        // to spot. A test must therefore store at most 10 species.
        for (int s = 0; s < kSpeciesSlots; ++s) c.concentration[s] = s < 10 ? 1e-4 * (s + 1) + 1e-7 * x : 99.0;
    }
}

inline std::unique_ptr<Model> MakeFemModel() {
    auto m = std::make_unique<Model>();
    // Two tetrahedra with four faces each give the 8 faces that the selection groups may name.
    SetStoredSettings(*m, 4 * 2);
    m->analysisKind = AnalysisKind::FiniteElement;
    m->displayQuantity = DisplayQuantity::Temperature;
    m->twoFluid = false;
    m->plasma = false;
    m->regionCount = 3;
    for (int r = 0; r < 3; ++r) {
        // The regions use material rows 0, 16 and 17.
        RegionRecord region = MakeRegion(r, r == 0 ? 0 : 15 + r);
        region.isSolid = 1;
        SetRegion(*m, r, region);
    }
    SetMaterials(*m);
    m->mesh = std::make_unique<FemMesh>();
    FemMesh& mesh = *m->mesh;
    const Vec3 points[5] = {{0, 0, 0}, {0.01, 0, 0}, {0, 0.02, 0}, {0, 0, 0.03}, {0.015, 0.025, 0.035}};
    for (int n = 0; n < 5; ++n) {
        // Coordinates and node records are parallel vectors, so both get one entry per pass.
        mesh.nodeCoordinates.push_back(points[n]);
        FemNode node{};
        node.potential = 300.0 + 1.5 * n;
        node.vonMises = 1e6 * (n + 1);
        node.displacement = {1e-6 * n, -2e-6 * n, 3e-6};
        node.fixed = uint8_t(n % 2);
        node.temperature = -1;  // not stored
        node.solution = 5;      // not stored
        mesh.nodes.push_back(node);
    }
    // The two tetrahedra share the face of nodes 1, 2 and 3.
    const std::array<uint32_t, 4> corners[2] = {{0, 1, 2, 3}, {1, 2, 3, 4}};
    for (int t = 0; t < 2; ++t) {
        MeshElement e = MakeElement(10 + t);
        e.nodes = corners[t];
        // The vertices repeat the coordinates of the corner nodes and must agree with them, so
        // they replace the ones MakeElement made up.
        for (size_t c = 0; c < 4; ++c) e.vertices[c] = points[corners[t][c]];
        e.isTetrahedron = 1;
        e.faceTypes = {200, 0, 3 + t, 0};
        mesh.tetrahedra.push_back(e);
    }
    mesh.nodeCount = 5;
    mesh.tetraCount = 2;
    mesh.facetCount = 0;
    return m;
}

// The settings both files store, read back: bytes and integers exactly,
// values written as f32 to their rounding.
inline void ExpectSharedSettings(const Model& opened, const Model& source) {
    EXPECT_EQ(opened.compressible, source.compressible);
    EXPECT_EQ(opened.largeEddySimulation, source.largeEddySimulation);
    EXPECT_EQ(opened.solveTemperature, source.solveTemperature);
    // The boundary block is stored as raw bytes, so its doubles come back exactly and need no F32.
    EXPECT_EQ(std::memcmp(&opened.boundarySettings, &source.boundarySettings, sizeof(BoundarySettings)), 0)
        << "boundary settings";
    EXPECT_EQ(opened.hasVelocity, source.hasVelocity);
    EXPECT_EQ(opened.hasRotation, source.hasRotation);
    EXPECT_EQ(opened.movingGeometry, source.movingGeometry);
    EXPECT_EQ(opened.hasTemperature, source.hasTemperature);
    EXPECT_EQ(opened.hasPressure, source.hasPressure);
    EXPECT_EQ(opened.cylindrical, source.cylindrical);
    EXPECT_EQ(opened.plasma, source.plasma);
    // The two counts are in the file only when plasma is set; otherwise there is nothing stored to
    // compare. The same holds for large deformation and two-fluid below.
    if (source.plasma) {
        EXPECT_EQ(opened.speciesCount, source.speciesCount);
        EXPECT_EQ(opened.reactionCount, source.reactionCount);
    }
    EXPECT_EQ(opened.hasMhd, source.hasMhd);
    EXPECT_EQ(opened.hasForce, source.hasForce);
    EXPECT_EQ(opened.hasElectronics, source.hasElectronics);
    EXPECT_EQ(std::memcmp(opened.selectionGroups.get(), source.selectionGroups.get(), sizeof(SelectionGroups)), 0)
        << "selection groups";
    EXPECT_EQ(opened.turbulenceModel, source.turbulenceModel);
    EXPECT_EQ(opened.saveInterval, F32(source.saveInterval));
    EXPECT_EQ(opened.surfaceTensionOn, source.surfaceTensionOn);
    EXPECT_EQ(opened.surfaceTension, F32(source.surfaceTension));
    EXPECT_EQ(opened.twoFluid, source.twoFluid);
    if (source.twoFluid) {
        EXPECT_EQ(opened.largeDeformation, source.largeDeformation);
    }
    EXPECT_EQ(opened.secondFluid, source.secondFluid);
    EXPECT_EQ(opened.stepsToInput, source.stepsToInput);
    EXPECT_EQ(opened.fluidMaterialCount, source.fluidMaterialCount);
    EXPECT_EQ(opened.solidMaterialCount, source.solidMaterialCount);
    EXPECT_EQ(opened.cylinderRadius, F32(source.cylinderRadius));
    for (size_t a = 0; a < 3; ++a) {
        EXPECT_EQ(opened.geometryExtent[a], F32(source.geometryExtent[a])) << a;
        EXPECT_EQ(opened.gridMin[a], F32(source.gridMin[a])) << a;
        EXPECT_EQ(opened.gridMax[a], F32(source.gridMax[a])) << a;
        // Each limit is rounded before the subtraction, because that is what a reader of the
        // stored floats has; rounding the difference instead could give another last bit.
        EXPECT_EQ(opened.halfExtent[a], (F32(source.gridMax[a]) - F32(source.gridMin[a])) / 2) << a;
        // The box the reader centres on the origin from the stored extents.
        EXPECT_EQ(opened.domainMin[a], -F32(source.geometryExtent[a]) / 2) << a;
        EXPECT_EQ(opened.domainMax[a], F32(source.geometryExtent[a]) / 2) << a;
        // The amplitude comes from the raw boundary block, so it matches without rounding.
        EXPECT_EQ(opened.forcingAmplitude[a], source.boundarySettings.acceleration[a]) << a;
        // The lights sit at the grid corners scaled by 1.5: a minimum of -0.25 puts the first at
        // -0.375.
        EXPECT_EQ(opened.view.lightPositions[0][a], float(1.5 * F32(source.gridMin[a]))) << a;
        EXPECT_EQ(opened.view.lightPositions[1][a], float(1.5 * F32(source.gridMax[a]))) << a;
    }
    EXPECT_EQ(opened.view.lightPositions[0][3], 1.0f);
    EXPECT_EQ(opened.colourRefs, source.colourRefs);
    for (size_t c = 0; c < 4; ++c) {
        const std::array<double, 12> expected = ColoursOf(source.colourRefs);
        EXPECT_EQ(opened.colours[c].red, expected[3 * c]) << c;
        EXPECT_EQ(opened.colours[c].green, expected[3 * c + 1]) << c;
        EXPECT_EQ(opened.colours[c].blue, expected[3 * c + 2]) << c;
    }
}

// Every record below the count, byte for byte; none beyond it.
inline void ExpectRegionsAsStored(const Model& opened, const Model& source, int defaultRegion,
                                  const RegionRecord& expectedDefault) {
    ASSERT_EQ(opened.regionCount, source.regionCount);
    for (int r = 0; r < kMaxRegions; ++r) {
        const RegionRecord* read = opened.regions[size_t(r)].get();
        if (r >= source.regionCount) {
            EXPECT_EQ(read, nullptr) << "region " << r;
            continue;
        }
        // Fatal, because the comparison below dereferences the record.
        ASSERT_NE(read, nullptr) << "region " << r;
        const RegionRecord& expected = r == defaultRegion ? expectedDefault : *source.regions[size_t(r)];
        EXPECT_EQ(std::memcmp(read, &expected, sizeof(RegionRecord)), 0) << "region " << r;
    }
    EXPECT_EQ(std::memcmp(opened.materials.data(), source.materials.data(), sizeof source.materials), 0)
        << "materials";
}

inline void ExpectSameElements(const std::vector<MeshElement>& read, const std::vector<MeshElement>& written) {
    // The sizes must agree before the loop indexes both vectors with one counter.
    ASSERT_EQ(read.size(), written.size());
    for (size_t e = 0; e < read.size(); ++e)
        EXPECT_EQ(std::memcmp(&read[e], &written[e], sizeof(MeshElement)), 0) << "element " << e;
}

}  // namespace norvanta::project_test
