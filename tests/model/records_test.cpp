/*
 * Holds the encoders and decoders of region, material and boundary records to a fixed byte layout.
 * Fixture images are decoded, compared field by field at their offsets and encoded back to the
 * same bytes; random images repeat the round trip without naming fields. The remaining tests cover
 * the range checks, which refuse an image and leave the record as it was, and names that fill
 * their field.
 */
#include "model/records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/model/golden_image.h"

namespace norvanta {
namespace {

using namespace golden;

TEST(RegionRecordImage, GoldenBytesDecodeToTheirFieldsAndEncodeBack) {
    std::vector<uint8_t> image = ReadFixture("region_record.bin");
    // Asserted before the span is made, since a fixed-extent span over a shorter vector would read
    // past its end.
    ASSERT_EQ(image.size(), RegionRecord::kImageSize);
    RegionRecord r{};
    ASSERT_TRUE(DecodeRegionRecord(std::span<const uint8_t, 6552>(image.data(), 6552), r));

    // A flag's position in this array is its byte offset in the image, so r.stable at index 6 is
    // compared with byte 6. Reordering the list breaks the check.
    const uint8_t flags[16] = {r.isSolid, r.geometryApplied, r.moveGeometry, r.secondFluidRegion,
                               r.rotationControl, r.velocityControl, r.stable, r.temperatureControl,
                               r.pressureControl, r.densityControl, r.insulate, r.mhdControl,
                               r.forceControl, r.voltageSet, r.electronicsControl,
                               r.displacementControl};
    for (size_t o = 0; o < 16; ++o) EXPECT_EQ(flags[o], B(o)) << "flag at " << o;
    const std::pair<double, size_t> scalars[] = {
        {r.temperature, 16}, {r.heatIntensity, 24}, {r.frequency, 32}, {r.cp, 40},
        {r.thermalDiffusivity, 56}, {r.density, 64}, {r.viscosity, 72}, {r.cellVolume, 80},
        {r.area, 88}, {r.meanTemperature, 96}, {r.heatFlux, 104}, {r.pressure, 112},
        {r.rotationAngle, 488}, {r.capacitance, 496}, {r.angularVelocity, 6168},
        {r.voltage, 6512}, {r.permittivity, 6528}, {r.permeability, 6536},
        {r.conductivity, 6544}};
    for (auto [value, offset] : scalars) EXPECT_EQ(value, D(offset)) << "offset " << offset;
    const std::pair<const Vec3*, size_t> vectors[] = {
        {&r.force, 344}, {&r.moment, 368}, {&r.electricField, 392}, {&r.magnetisation, 416},
        {&r.displacement, 440}, {&r.currentDensity, 464}, {&r.rotationCentre, 6120},
        {&r.rotationAxis, 6144}, {&r.velocity, 6384}};
    for (auto [v, offset] : vectors) ExpectVec(*v, offset);
    // Seven tables of 100 doubles lie back to back, 800 bytes each. The first starts at 504 and
    // the second at 1304; the last ends at 5304 + 800 = 6104, where a reserved block begins.
    const std::pair<const double*, size_t> species[] = {
        {r.speciesMolarMass, 504}, {r.speciesConcentration, 1304}, {r.speciesCharge, 2104},
        {r.speciesEntropy, 2904}, {r.speciesEnthalpy, 3704}, {r.speciesCoeffA, 4504},
        {r.speciesCoeffB, 5304}};
    for (auto [table, offset] : species)
        for (size_t n = 0; n < 100; ++n) ASSERT_EQ(table[n], D(offset + 8 * n)) << offset;
    EXPECT_EQ(RecordName(r.name), "Item7");
    EXPECT_EQ(r.creationNumber, uint32_t(I(256)));
    EXPECT_EQ(r.ownIndex, uint32_t(I(264)));
    EXPECT_EQ(r.materialRow, 42);
    // Reserved bytes are carried through the record. If decoding dropped them, encoding could not
    // rebuild the fixture below.
    ExpectReserved(r.reserved48, 48);
    ExpectReserved(r.reserved120, 120);
    ExpectReserved(r.reserved260, 260);
    ExpectReserved(r.reserved272, 272);
    ExpectReserved(r.reserved6104, 6104);
    ExpectReserved(r.reserved6176, 6176);
    ExpectReserved(r.reserved6408, 6408);
    ExpectReserved(r.reserved6520, 6520);

    std::array<uint8_t, 6552> encoded{};
    EncodeRegionRecord(r, encoded);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), image.begin()));
}

TEST(MaterialRecordImage, GoldenBytesDecodeToTheirFieldsAndEncodeBack) {
    std::vector<uint8_t> image = ReadFixture("material_record.bin");
    ASSERT_EQ(image.size(), MaterialRecord::kImageSize);
    MaterialRecord m{};
    ASSERT_TRUE(DecodeMaterialRecord(std::span<const uint8_t, 248>(image.data(), 248), m));
    EXPECT_EQ(m.used, B(0));
    EXPECT_EQ(m.isSolid, B(1));
    EXPECT_EQ(RecordName(m.name), "Test fluid (liquid)");
    EXPECT_EQ(m.layer, 2);
    EXPECT_EQ(m.tag, I(108));
    // The gaps between offsets are reserved blocks: cp ends at 136 + 8 = 144, but the next value
    // starts at 152.
    const std::pair<double, size_t> scalars[] = {
        {m.cp, 136}, {m.thermalDiffusivity, 152}, {m.density, 160}, {m.viscosity, 168},
        {m.dynamicViscosity, 176}, {m.thermalExpansion, 184}, {m.heatCapacityRatio, 192},
        {m.molarMass, 200}, {m.youngModulus, 208}, {m.poissonRatio, 216}, {m.paschenA, 224},
        {m.paschenB, 232}, {m.conductivity, 240}};
    for (auto [value, offset] : scalars) EXPECT_EQ(value, D(offset)) << "offset " << offset;
    ExpectReserved(m.reserved112, 112);
    ExpectReserved(m.reserved144, 144);

    std::array<uint8_t, 248> encoded{};
    EncodeMaterialRecord(m, encoded);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), image.begin()));
}

TEST(BoundarySettingsImage, GoldenBytesDecodeToTheirFieldsAndEncodeBack) {
    std::vector<uint8_t> image = ReadFixture("boundary_settings.bin");
    ASSERT_EQ(image.size(), BoundarySettings::kImageSize);
    BoundarySettings b;
    DecodeBoundarySettings(std::span<const uint8_t, 592>(image.data(), 592), b);
    EXPECT_EQ(b.reserved280, B(280));
    EXPECT_EQ(b.flowRateMode, B(281));
    EXPECT_EQ(b.vectorMode, B(282));
    EXPECT_EQ(b.fluidFractionReset, B(285));
    EXPECT_EQ(b.cylindricalize, I(288));
    ExpectReserved(b.reserved283, 283);
    ExpectReserved(b.reserved286, 286);
    ExpectReserved(b.reserved292, 292);
    ExpectReserved(b.reserved328, 328);
    ExpectReserved(b.reserved416, 416);
    ExpectVec(b.initialVelocity, 296);
    EXPECT_EQ(b.initialTemperature, D(320));
    EXPECT_EQ(b.inflowRate, D(376));
    ExpectVec(b.patchVelocity, 384);
    EXPECT_EQ(b.inflowTemperature, D(408));
    ExpectVec(b.acceleration, 424);
    ExpectVec(b.externalElectricField, 448);
    ExpectVec(b.externalMagneticField, 472);
    EXPECT_EQ(b.cylinderRadius, D(496));
    ExpectVec(b.forcingFrequency, 504);
    for (size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(b.electronMobility[n], D(528 + 8 * n));
        EXPECT_EQ(b.ionMobility[n], D(560 + 8 * n));
    }

    std::array<uint8_t, 592> encoded;
    // Filled with 0xEE so that a byte the encoder skips shows up even where zero is expected, as a
    // zeroed buffer would hide it.
    encoded.fill(0xEE);
    EncodeBoundarySettings(b, encoded);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), image.begin()));
}

TEST(BoundarySettingsImage, DefaultsEncodeAsTabled) {
    std::array<uint8_t, 592> encoded{};
    EncodeBoundarySettings(BoundarySettings{}, encoded);
    std::array<uint8_t, 592> expected{};
    // Copies the double as it lies in memory, so the expected image has the byte order of the
    // machine running the test. Offsets without a put stay zero: electronMobility starts at 528,
    // and its third entry, 0.592, goes to 528 + 16 = 544.
    auto put = [&](size_t offset, double v) { std::memcpy(&expected[offset], &v, 8); };
    expected[285] = 1;
    put(320, 300.0);
    put(408, 300.0);
    put(528, 3.34e-10);
    put(544, 0.592);
    put(560, 0.00296);
    put(568, 0.0311);
    put(576, 0.0211);
    put(584, 6.66);
    EXPECT_EQ(encoded, expected);
}

// T cannot be deduced from sizeof(T), so callers name the record type, whose size must equal the
// image length. The number is stored low byte first; the unsigned cast turns -1 into 0xFFFFFFFF,
// giving four 0xFF bytes.
template <class T>
void PutInt32(std::array<uint8_t, sizeof(T)>& image, size_t offset, int32_t v) {
    for (size_t b = 0; b < 4; ++b) image[offset + b] = uint8_t(uint32_t(v) >> (8 * b));
}

TEST(RecordImages, RandomImagesWithValidCheckedFieldsRoundTripByteForByte) {
    // The fixed seed draws the same images on each run, so a failing trial can be repeated.
    std::mt19937_64 rng(20261218);
    for (int trial = 0; trial < 200; ++trial) {
        auto region = RandomImage<6552>(rng);
        // Purely random bytes would nearly always be refused, as the decoder accepts material rows
        // 0 to 99. The layer below is held to 0 to 2 for the same reason.
        PutInt32<RegionRecord>(region, 268, int32_t(rng() % 100));
        RegionRecord r{};
        ASSERT_TRUE(DecodeRegionRecord(region, r));
        std::array<uint8_t, 6552> regionOut{};
        EncodeRegionRecord(r, regionOut);
        ASSERT_EQ(regionOut, region);

        auto material = RandomImage<248>(rng);
        PutInt32<MaterialRecord>(material, 104, int32_t(rng() % 3));
        MaterialRecord m{};
        ASSERT_TRUE(DecodeMaterialRecord(material, m));
        std::array<uint8_t, 248> materialOut{};
        EncodeMaterialRecord(m, materialOut);
        ASSERT_EQ(materialOut, material);

        auto boundary = RandomImage<592>(rng);
        BoundarySettings b;
        DecodeBoundarySettings(boundary, b);
        std::array<uint8_t, 592> boundaryOut;
        boundaryOut.fill(0xEE);
        EncodeBoundarySettings(b, boundaryOut);
        // The first 280 bytes do not survive the trip: whatever the input held there, zeros come
        // out. The rest must return unchanged, and comparing bytes also works where random bits
        // form a NaN.
        for (size_t o = 0; o < 280; ++o) ASSERT_EQ(boundaryOut[o], 0) << o;
        for (size_t o = 280; o < 592; ++o) ASSERT_EQ(boundaryOut[o], boundary[o]) << o;
    }
}

TEST(RecordImages, OutOfRangeMaterialRowOrLayerIsRefusedAndLeavesTheRecord) {
    // -1 and 100 are the nearest values outside the range; the other two are far off on either
    // side.
    for (int32_t row : {-1, 100, 1 << 30, INT32_MIN}) {
        std::array<uint8_t, 6552> image{};
        PutInt32<RegionRecord>(image, 268, row);
        // A single set byte at offset 16 makes the temperature a tiny but nonzero double, so the
        // exact compare with 0.0 below notices a record that was filled before the row was
        // checked.
        image[16] = 0x40;  // a temperature that must not arrive
        RegionRecord r{};
        r.materialRow = 7;
        Status s = DecodeRegionRecord(image, r);
        ASSERT_FALSE(s.ok()) << row;
        EXPECT_NE(s.reason().find(std::to_string(row)), std::string::npos) << s.reason();
        EXPECT_EQ(r.materialRow, 7);
        EXPECT_EQ(r.temperature, 0.0);
    }
    for (int32_t layer : {-1, 3, 255}) {
        std::array<uint8_t, 248> image{};
        PutInt32<MaterialRecord>(image, 104, layer);
        MaterialRecord m{};
        m.layer = 1;
        Status s = DecodeMaterialRecord(image, m);
        ASSERT_FALSE(s.ok()) << layer;
        EXPECT_NE(s.reason().find("layer"), std::string::npos) << s.reason();
        EXPECT_EQ(m.layer, 1);
    }
    // Both limits are accepted, which rules out a check that is off by one.
    for (int32_t edge : {0, 99}) {
        std::array<uint8_t, 6552> image{};
        PutInt32<RegionRecord>(image, 268, edge);
        RegionRecord r{};
        EXPECT_TRUE(DecodeRegionRecord(image, r));
        EXPECT_EQ(r.materialRow, edge);
    }
}

TEST(RecordNames, LongestNamesFitWithTerminatorAndUnterminatedOnesReadBounded) {
    RegionRecord r{};
    std::string longest(103, 'r');
    SetRecordName(r.name, longest);
    EXPECT_EQ(RecordName(r.name), longest);
    EXPECT_EQ(r.name[103], '\0');
    // A name that is too long is cut, not refused: the field has 104 bytes, so 150 characters
    // become 103 and a terminator.
    SetRecordName(r.name, std::string(150, 'x'));
    EXPECT_EQ(RecordName(r.name), std::string(103, 'x'));

    MaterialRecord m{};
    SetRecordName(m.name, std::string(101, 'm'));
    EXPECT_EQ(RecordName(m.name), std::string(101, 'm'));

    std::array<uint8_t, 6552> image{};
    // Fills all 104 name bytes, 152 to 255, without a terminator. RecordName must stop at the end
    // of the field, since searching on for a zero would run into the creation number at 256.
    // Encoding must not force a terminator in either, or the last A would be lost.
    for (size_t c = 152; c < 256; ++c) image[c] = 'A';
    ASSERT_TRUE(DecodeRegionRecord(image, r));
    EXPECT_EQ(RecordName(r.name), std::string(104, 'A'));
    std::array<uint8_t, 6552> out{};
    EncodeRegionRecord(r, out);
    EXPECT_EQ(out, image);
}

}  // namespace
}  // namespace norvanta
