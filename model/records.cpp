/*
 * Converts region, material and boundary records to and from fixed-size byte images. One visitor
 * template per record type lists the fields with their image offsets; encoding runs it with a
 * FieldEncoder, decoding with a FieldDecoder, so both directions share a single list. The region
 * and material decoders fill a local record, check one index in it and only then overwrite the
 * caller's, while the boundary decoder writes straight into its argument.
 */
#include "model/records.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>

#include "model/bytes.h"

namespace norvanta {
namespace {

// Each visitor lists every field of a record with its image offset, reserved
// bytes included, and checks at compile time that the in-memory type mirrors
// the image. Encoding and decoding walk the same list.
#define NORVANTA_FIELD(Type, base, member, offset)                      \
    static_assert(offsetof(Type, member) + (base) == (offset));          \
    visit(record.member, size_t(offset))

// R is a const record when encoding and a mutable one when decoding. The offset checks cover
// listed fields only: a member taken from the tail of a reserved block but not added here still
// compiles, yet is neither written nor read.
template <class R, class V>
void VisitRegionFields(R& record, V&& visit) {
    using T = RegionRecord;
#define F(member, offset) NORVANTA_FIELD(T, 0, member, offset)
    F(isSolid, 0); F(geometryApplied, 1); F(moveGeometry, 2); F(secondFluidRegion, 3);
    F(rotationControl, 4); F(velocityControl, 5); F(stable, 6); F(temperatureControl, 7);
    F(pressureControl, 8); F(densityControl, 9); F(insulate, 10); F(mhdControl, 11);
    F(forceControl, 12); F(voltageSet, 13); F(electronicsControl, 14);
    F(displacementControl, 15);
    F(temperature, 16); F(heatIntensity, 24); F(frequency, 32); F(cp, 40);
    F(reserved48, 48); F(thermalDiffusivity, 56); F(density, 64); F(viscosity, 72);
    F(cellVolume, 80); F(area, 88); F(meanTemperature, 96); F(heatFlux, 104);
    F(pressure, 112); F(reserved120, 120); F(name, 152); F(creationNumber, 256);
    F(reserved260, 260); F(ownIndex, 264); F(materialRow, 268); F(reserved272, 272);
    F(force, 344); F(moment, 368); F(electricField, 392); F(magnetisation, 416);
    F(displacement, 440); F(currentDensity, 464); F(rotationAngle, 488);
    F(capacitance, 496); F(speciesMolarMass, 504); F(speciesConcentration, 1304);
    F(speciesCharge, 2104); F(speciesEntropy, 2904); F(speciesEnthalpy, 3704);
    F(speciesCoeffA, 4504); F(speciesCoeffB, 5304); F(reserved6104, 6104);
    F(rotationCentre, 6120); F(rotationAxis, 6144); F(angularVelocity, 6168);
    F(reserved6176, 6176); F(velocity, 6384); F(reserved6408, 6408); F(voltage, 6512);
    F(reserved6520, 6520); F(permittivity, 6528); F(permeability, 6536);
    F(conductivity, 6544);
#undef F
}

// The 102-byte name starts at 2 and ends at 104, so layer follows it on a 4-byte boundary with no
// hidden padding.
template <class R, class V>
void VisitMaterialFields(R& record, V&& visit) {
    using T = MaterialRecord;
#define F(member, offset) NORVANTA_FIELD(T, 0, member, offset)
    F(used, 0); F(isSolid, 1); F(name, 2); F(layer, 104); F(tag, 108);
    F(reserved112, 112); F(cp, 136); F(reserved144, 144); F(thermalDiffusivity, 152);
    F(density, 160); F(viscosity, 168); F(dynamicViscosity, 176);
    F(thermalExpansion, 184); F(heatCapacityRatio, 192); F(molarMass, 200);
    F(youngModulus, 208); F(poissonRatio, 216); F(paschenA, 224); F(paschenB, 232);
    F(conductivity, 240);
#undef F
}

template <class R, class V>
void VisitBoundaryFields(R& record, V&& visit) {
    using T = BoundarySettings;
// The struct begins at image byte 280, so the check adds that base: cylindricalize is 8 bytes into
// the struct and 288 into the image. The visitor gets image offsets, so the codecs must pass the
// start of the whole block.
#define F(member, offset) NORVANTA_FIELD(T, T::kImageDataStart, member, offset)
    F(reserved280, 280); F(flowRateMode, 281); F(vectorMode, 282); F(reserved283, 283);
    F(fluidFractionReset, 285); F(reserved286, 286); F(cylindricalize, 288);
    F(reserved292, 292); F(initialVelocity, 296); F(initialTemperature, 320);
    F(reserved328, 328); F(inflowRate, 376); F(patchVelocity, 384);
    F(inflowTemperature, 408); F(reserved416, 416); F(acceleration, 424);
    F(externalElectricField, 448); F(externalMagneticField, 472);
    F(cylinderRadius, 496); F(forcingFrequency, 504); F(electronMobility, 528);
    F(ionMobility, 560);
#undef F
}

#undef NORVANTA_FIELD

}  // namespace

void EncodeRegionRecord(const RegionRecord& r, std::span<uint8_t, RegionRecord::kImageSize> image) {
    VisitRegionFields(r, FieldEncoder{image.data()});
}

Status DecodeRegionRecord(std::span<const uint8_t, RegionRecord::kImageSize> image, RegionRecord& r) {
    RegionRecord read{};
    VisitRegionFields(read, FieldDecoder{image.data()});
    // With kMaxMaterials at 100, row 99 passes while 100 and -1 fail. The message spells out the
    // bound and has to change with the constant.
    if (read.materialRow < 0 || read.materialRow >= kMaxMaterials)
        return Status::Fail("region record names material row " +
                            std::to_string(read.materialRow) + ", outside 0..99");
    r = read;
    return Status::Ok();
}

void EncodeMaterialRecord(const MaterialRecord& m, std::span<uint8_t, MaterialRecord::kImageSize> image) {
    VisitMaterialFields(m, FieldEncoder{image.data()});
}

Status DecodeMaterialRecord(std::span<const uint8_t, MaterialRecord::kImageSize> image, MaterialRecord& m) {
    MaterialRecord read{};
    VisitMaterialFields(read, FieldDecoder{image.data()});
    // The layer is the one value checked here; the other fields are taken as they stand.
    if (read.layer < 0 || read.layer > 2)
        return Status::Fail("material record has intersection layer " +
                            std::to_string(read.layer) + ", outside 0..2");
    m = read;
    return Status::Ok();
}

void EncodeBoundarySettings(const BoundarySettings& b,
                            std::span<uint8_t, BoundarySettings::kImageSize> image) {
    // The visitor starts at byte 280, so without this fill the first 280 bytes would keep whatever
    // the caller's buffer held.
    std::fill(image.begin(), image.begin() + BoundarySettings::kImageDataStart, uint8_t(0));
    VisitBoundaryFields(b, FieldEncoder{image.data()});
}

void DecodeBoundarySettings(std::span<const uint8_t, BoundarySettings::kImageSize> image,
                            BoundarySettings& b) {
    VisitBoundaryFields(b, FieldDecoder{image.data()});
}

}  // namespace norvanta
