#pragma once
// Pieces shared by the fluid and engineering project files: the section
// tags, the settings section in its stored order, the region and material
// sections, and safe creation of a new file.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/byte_io.h"
#include "files/data.h"
#include "model/model.h"

namespace norvanta {

enum SectionTag : int32_t {
    kTagSettings = 0,
    kTagRegionCount = 2,
    kTagRegions = 3,
    kTagFacet = 4,
    kTagFrameHeader = 5,
    kTagFrameCells = 8,
    kTagEnd = 11,
    kTagInterfaceNodes = 12,
};

// Writes the stored settings of a model.
struct SettingsOut {
    ByteWriter& w;
    void Byte(bool v) { w.U8(v); }
    void ByteInt(int32_t v) { w.U8(v != 0); }
    void Int(int32_t v) { w.Put(v); }
    void Float(double v) { w.F32(v); }
    void Floats(const Vec3& v) { for (double c : v) w.F32(c); }
    void Ints(const std::array<int32_t, 3>& v) { for (int32_t c : v) w.Put(c); }
    void Boundary(const BoundarySettings& b);
    void Selection(const std::unique_ptr<SelectionGroups>& s);
};

// Reads them back; the first fault is kept. A selection block decoded from
// the same bytes before can be taken over instead of decoded again.
struct SettingsIn {
    ByteReader& r;
    std::unique_ptr<SelectionGroups>* decodedSelection = nullptr;
    Status status = Status::Ok();
    void Byte(bool& v) { v = r.Get<uint8_t>() != 0; }
    void ByteInt(int32_t& v) { v = r.Get<uint8_t>() != 0; }
    void Int(int32_t& v) { v = r.Get<int32_t>(); }
    void Float(double& v) { v = r.Get<float>(); }
    void Floats(Vec3& v) { for (double& c : v) c = r.Get<float>(); }
    void Ints(std::array<int32_t, 3>& v) { for (int32_t& c : v) c = r.Get<int32_t>(); }
    void Boundary(BoundarySettings& b);
    void Selection(std::unique_ptr<SelectionGroups>& s);
};

// The settings both project files share, in their stored order, for either
// direction; the fluid file goes on with the grid, the engineering file with
// the box only.
template <class IO, class M>
void TransferSharedSettings(IO& io, M& m) {
    io.Byte(m.compressible);
    io.Byte(m.largeEddySimulation);
    io.Byte(m.solveVelocity);
    io.Byte(m.solveTemperature);
    io.Boundary(m.boundarySettings);
    io.Byte(m.hasVelocity);
    io.Byte(m.hasRotation);
    io.Byte(m.movingGeometry);
    io.Byte(m.hasTemperature);
    io.Byte(m.hasPressure);
    io.Byte(m.cylindrical);
    io.Byte(m.plasma);
    if (m.plasma) {
        io.Int(m.speciesCount);
        io.Int(m.reactionCount);
    }
    io.Byte(m.hasMhd);
    io.Byte(m.hasForce);
    io.Byte(m.hasElectronics);
    io.Selection(m.selectionGroups);
    io.Int(m.turbulenceModel);
    io.Float(m.saveInterval);
    io.ByteInt(m.surfaceTensionOn);
    io.Float(m.surfaceTension);
    io.Byte(m.twoFluid);
    if (m.twoFluid) io.Byte(m.largeDeformation);
    io.Int(m.secondFluid);
    io.Int(m.stepsToInput);
    io.Int(m.fluidMaterialCount);
    io.Int(m.solidMaterialCount);
    io.Float(m.cylinderRadius);
    io.Float(m.timeIncrement);
}

template <class IO, class M>
void TransferBox(IO& io, M& m) {
    io.Floats(m.geometryExtent);
    io.Floats(m.gridMin);
    io.Floats(m.gridMax);
}

// Checks the shared settings a reader must trust before using them.
Status CheckSharedSettings(const Model& m);

// Region count with the arrow scales, then the regions and the materials.
void WriteRegionCount(ByteWriter& w, const Model& model);
void WriteRegionsAndMaterials(ByteWriter& w, const Model& model);

struct StoredRegions {
    int32_t regionCount = 0;  // 0 until the count section is read
    std::vector<double> arrowScales;
    std::vector<RegionRecord> regions;
    std::array<MaterialRecord, kMaxMaterials> materials{};
};
Status ReadRegionCount(ByteReader& r, StoredRegions& stored);
Status ReadRegionsAndMaterials(ByteReader& r, StoredRegions& stored);
// Replaces the model's region table, arrow scales and materials.
void CommitRegions(Model& model, const StoredRegions& stored);

// Writes a whole new file beside the target and renames it over the target
// only when complete, so a failed save keeps what was there.
Status WriteNewFile(const std::string& path, std::string_view bytes);
inline Status WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteNewFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// What both project readers hold of a file before they commit it.
struct StoredProject {
    std::array<ColorRef, 4> colourRefs{};
    // The settings as read and checked, on a model of their own.
    std::unique_ptr<Model> settings = std::make_unique<Model>();
    size_t settingsOffset = 0;
    bool settingsSeen = false;
    StoredRegions stored;
};

// Reads a settings section laid out by transfer(io, model) into
// file.settings and checks it.
template <class Transfer, class Check>
Status ReadSettings(ByteReader& r, StoredProject& file, Transfer transfer, Check check) {
    file.settingsOffset = r.position();
    SettingsIn in{r};
    transfer(in, *file.settings);
    if (!r.ok()) return Status::Fail("the file ends inside its settings");
    if (!in.status) return in.status;
    if (Status s = check(*file.settings); !s) return s;
    file.settingsSeen = true;
    return Status::Ok();
}

// Writes the checked settings into the model from their bytes, taking over
// the selection block that reading decoded.
template <class Transfer>
void CommitSettings(std::string_view bytes, StoredProject& file, Model& model, Transfer transfer) {
    ByteReader r(bytes.substr(file.settingsOffset));
    SettingsIn in{r, &file.settings->selectionGroups};
    transfer(in, model);
}

// A plasma project needs the species tables; a failed load leaves the
// project open, as the tables can be loaded later.
void LoadTablesForPlasma(const Data& data, Model& model);

// The start every project open shares: refused while a calculation runs;
// a grid is released; the path is kept; the whole file is read and parsed
// into contents that the caller commits only when this succeeds.
Status ReadProject(Model& model, const std::string& path, std::string& bytes,
                   const std::function<Status(std::string_view)>& parse);

// Drawing colours from the stored COLORREFs: each byte / 256.
void SetColoursFromRefs(Model& model);

}  // namespace norvanta
