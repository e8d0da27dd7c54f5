/*
 * Writes and reads sections of a project file and handles opening and saving it. Records are
 * stored as images of fixed size, so writer and reader must handle the same sections in the same
 * order. The readers fill a StoredRegions, the count first and then the regions and materials, and
 * CommitRegions copies it into the model as a separate step, so a section that fails to decode has
 * not touched the model's regions.
 */
#include "files/project_sections.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "files/file_bytes.h"
#include "model/reset.h"

namespace norvanta {

void SettingsOut::Boundary(const BoundarySettings& b) {
    EncodeBoundarySettings(b, w.Reserve(BoundarySettings::kImageSize).first<BoundarySettings::kImageSize>());
}

void SettingsOut::Selection(const std::unique_ptr<SelectionGroups>& s) {
    EncodeSelectionGroups(*s, w.Reserve(SelectionGroups::kImageSize).first<SelectionGroups::kImageSize>());
}

void SettingsIn::Boundary(BoundarySettings& b) {
    if (const uint8_t* image = r.Take(BoundarySettings::kImageSize))
        DecodeBoundarySettings(std::span<const uint8_t, BoundarySettings::kImageSize>(image, BoundarySettings::kImageSize), b);
}

void SettingsIn::Selection(std::unique_ptr<SelectionGroups>& s) {
    const uint8_t* image = r.Take(SelectionGroups::kImageSize);
    // The image is taken before the status is tested, so the reader moves past this section even
    // when nothing is decoded.
    if (!image || !status) return;
    // A selection that was decoded beforehand is swapped in instead of decoding the image again;
    // the caller's pointer then holds the previous one.
    if (decodedSelection) {
        s.swap(*decodedSelection);
        return;
    }
    status = DecodeSelectionGroups(std::span<const uint8_t, SelectionGroups::kImageSize>(image, SelectionGroups::kImageSize), *s);
}

Status CheckSharedSettings(const Model& m) {
    // Negative counts are refused first, since they could hide an excess in the sum. The sum is
    // formed in 64 bits so that two large counts cannot overflow. With 100 rows, 60 fluids and 38
    // solids just fit beside the 2 fixed ones.
    if (m.fluidMaterialCount < 0 || m.solidMaterialCount < 0 ||
        2 + int64_t(m.fluidMaterialCount) + m.solidMaterialCount > kMaxMaterials)
        return Status::Fail("the stored material counts exceed the 100 rows of the table");
    if (m.secondFluid < 0 || m.secondFluid >= kMaxMaterials)
        return Status::Fail("the second fluid names no material row");
    if (m.plasma && (m.speciesCount < 0 || m.speciesCount > 99))
        return Status::Fail("the stored species count " + std::to_string(m.speciesCount) + " is outside 0..99");
    // The finite test is needed because a NaN compares false with <= 0 and would otherwise pass.
    if (!std::isfinite(m.timeIncrement) || m.timeIncrement <= 0)
        return Status::Fail("the stored time increment is not a finite positive number");
    return Status::Ok();
}

void WriteRegionCount(ByteWriter& w, const Model& model) {
    w.Put(int32_t(kTagRegionCount));
    w.Put(model.regionCount);
    // One value is written per region, but only the first five have a scale. Seven regions give
    // seven floats, the last two zero, and ReadRegionCount has to consume all seven although it
    // keeps five.
    for (int r = 0; r < model.regionCount; ++r) w.F32(r < 5 ? model.arrowScale[size_t(r)] : 0.0);
}

void WriteRegionsAndMaterials(ByteWriter& w, const Model& model) {
    // A region counted but not yet created is stored as the scene tree will
    // create it, without creating it here.
    for (int r = 0; r < model.regionCount; ++r) {
        const RegionRecord* region = Region(model, r);
        const RegionRecord image = region ? *region : DefaultRegionRecord(model, r);
        EncodeRegionRecord(image, w.Reserve(RegionRecord::kImageSize).first<RegionRecord::kImageSize>());
    }
    for (const MaterialRecord& m : model.materials)
        EncodeMaterialRecord(m, w.Reserve(MaterialRecord::kImageSize).first<MaterialRecord::kImageSize>());
}

Status ReadRegionCount(ByteReader& r, StoredRegions& stored) {
    const int32_t count = r.Get<int32_t>();
    // The count is checked before it limits the loop here and sizes the region list later.
    if (!r.ok() || count < 1 || count > kMaxRegions)
        return Status::Fail("the region count " + std::to_string(count) + " is outside 1..100");
    stored.regionCount = count;
    stored.arrowScales.clear();
    for (int32_t n = 0; n < count; ++n) {
        const double scale = r.Get<float>();
        if (n < 5) stored.arrowScales.push_back(scale);
    }
    if (!r.ok()) return Status::Fail("the file ends inside its region count");
    return Status::Ok();
}

Status ReadRegionsAndMaterials(ByteReader& r, StoredRegions& stored) {
    // ReadRegionCount accepts nothing below 1, so zero means that no count has been stored yet.
    if (stored.regionCount == 0) return Status::Fail("the regions come before their count");
    stored.regions.assign(size_t(stored.regionCount), RegionRecord{});
    for (RegionRecord& region : stored.regions) {
        const uint8_t* image = r.Take(RegionRecord::kImageSize);
        if (!image) return Status::Fail("the file ends inside its regions");
        if (Status s = DecodeRegionRecord(std::span<const uint8_t, RegionRecord::kImageSize>(image, RegionRecord::kImageSize), region); !s)
            return s;
    }
    // Materials have no count of their own in the file: the whole table is written and read, used
    // rows or not.
    for (MaterialRecord& material : stored.materials) {
        const uint8_t* image = r.Take(MaterialRecord::kImageSize);
        if (!image) return Status::Fail("the file ends inside its materials");
        if (Status s = DecodeMaterialRecord(std::span<const uint8_t, MaterialRecord::kImageSize>(image, MaterialRecord::kImageSize), material); !s)
            return s;
    }
    return Status::Ok();
}

void CommitRegions(Model& model, const StoredRegions& stored) {
    model.regionCount = stored.regionCount;
    for (size_t n = 0; n < stored.arrowScales.size(); ++n) model.arrowScale[n] = stored.arrowScales[n];
    // Old regions are dropped first, so that going from four regions to two leaves no record
    // behind in the third and fourth places.
    for (auto& region : model.regions) region.reset();
    for (size_t r = 0; r < stored.regions.size(); ++r)
        model.regions[r] = std::make_unique<RegionRecord>(stored.regions[r]);
    model.materials = stored.materials;
}

// Writes to a neighbouring name and renames it over the target only when complete, so a failed
// save leaves an existing project file as it was.
Status WriteNewFile(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".saving";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return Status::Fail("cannot create " + path);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered data may reach the disk only in fclose, so its failure counts as a failed write. It
    // stands first in the condition so that the file is closed even after a short write.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return Status::Fail("cannot write " + path);
    }
    return Status::Ok();
}

// The grid reset and the new project path take effect before the file is read and remain when
// reading or parsing fails. The bytes belong to the caller, so views that the parser keeps into
// them stay valid after the return.
Status ReadProject(Model& model, const std::string& path, std::string& bytes,
                   const std::function<Status(std::string_view)>& parse) {
    if (model.running) return Status::Fail("a calculation is running");
    if (model.gridAllocated) ResetModel(model, kResetRelease);
    model.projectPath = path;
    Status read = ReadFileBytes(path, bytes);
    try {
        if (read) read = parse(bytes);
    } catch (const std::bad_alloc&) {
        read = Status::Fail("not enough memory to read the project");
    }
    return read;
}

void LoadTablesForPlasma(const Data& data, Model& model) {
    if (model.plasma && data.speciesTables)
        (void)LoadSpeciesDatabase(*data.speciesTables, model, data.showMessage);
}

void SetColoursFromRefs(Model& model) {
    for (size_t c = 0; c < 4; ++c) {
        // Dividing by 256 maps 128 to 0.5 and 255 to 0.99609375, so a channel stays below 1.
        const RgbBytes b = FromColorRef(model.colourRefs[c]);
        model.colours[c] = {b.red / 256.0, b.green / 256.0, b.blue / 256.0};
    }
}

}  // namespace norvanta
