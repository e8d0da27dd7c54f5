#pragma once
// Region, material and boundary-settings records. Their byte images are file
// formats (little-endian, every gap kept); the in-memory types mirror them and
// keep reserved bytes so that what was read comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/status.h"
#include "model/vec.h"

namespace norvanta {

constexpr int kMaxRegions = 100;
constexpr int kMaxMaterials = 100;
constexpr int kRegionSpeciesSlots = 100;

struct RegionRecord {
    static constexpr size_t kImageSize = 6552;

    uint8_t isSolid;
    uint8_t geometryApplied;
    uint8_t moveGeometry;
    uint8_t secondFluidRegion;
    uint8_t rotationControl;
    uint8_t velocityControl;
    uint8_t stable;
    uint8_t temperatureControl;
    uint8_t pressureControl;
    uint8_t densityControl;
    uint8_t insulate;
    uint8_t mhdControl;  // on the Environment: the plasma flag
    uint8_t forceControl;
    uint8_t voltageSet;
    uint8_t electronicsControl;
    uint8_t displacementControl;
    double temperature;
    double heatIntensity;
    double frequency;
    double cp;
    uint8_t reserved48[8];
    double thermalDiffusivity;
    double density;
    double viscosity;
    double cellVolume;
    double area;
    double meanTemperature;
    double heatFlux;
    double pressure;
    uint8_t reserved120[32];
    char name[104];  // may lack a terminator when read from a file
    uint32_t creationNumber;
    uint8_t reserved260[4];
    uint32_t ownIndex;
    int32_t materialRow;
    uint8_t reserved272[72];
    Vec3 force;
    Vec3 moment;
    Vec3 electricField;
    Vec3 magnetisation;
    Vec3 displacement;
    Vec3 currentDensity;
    double rotationAngle;
    double capacitance;
    double speciesMolarMass[kRegionSpeciesSlots];
    double speciesConcentration[kRegionSpeciesSlots];  // mol/cm3
    double speciesCharge[kRegionSpeciesSlots];
    double speciesEntropy[kRegionSpeciesSlots];
    double speciesEnthalpy[kRegionSpeciesSlots];
    double speciesCoeffA[kRegionSpeciesSlots];
    double speciesCoeffB[kRegionSpeciesSlots];
    uint8_t reserved6104[16];
    Vec3 rotationCentre;
    Vec3 rotationAxis;
    double angularVelocity;
    uint8_t reserved6176[208];
    Vec3 velocity;
    uint8_t reserved6408[104];
    double voltage;
    uint8_t reserved6520[8];
    double permittivity;
    double permeability;
    double conductivity;
};
static_assert(sizeof(RegionRecord) == RegionRecord::kImageSize);

struct MaterialRecord {
    static constexpr size_t kImageSize = 248;

    uint8_t used;
    uint8_t isSolid;
    char name[102];  // may lack a terminator when read from a file
    int32_t layer;
    int32_t tag;
    uint8_t reserved112[24];
    double cp;
    uint8_t reserved144[8];
    double thermalDiffusivity;
    double density;
    double viscosity;  // kinematic in the default rows
    double dynamicViscosity;
    double thermalExpansion;
    double heatCapacityRatio;
    double molarMass;
    double youngModulus;
    double poissonRatio;
    double paschenA;
    double paschenB;
    double conductivity;
};
static_assert(sizeof(MaterialRecord) == MaterialRecord::kImageSize);

// The stored block is 592 bytes; bytes 0..279 carry no data, so memory holds
// only bytes 280 on (member offsets are image offsets minus kImageDataStart).
struct BoundarySettings {
    static constexpr size_t kImageSize = 592;
    static constexpr size_t kImageDataStart = 280;

    uint8_t reserved280 = 0;
    uint8_t flowRateMode = 0;
    uint8_t vectorMode = 0;
    uint8_t reserved283[2] = {};
    uint8_t fluidFractionReset = 1;  // ResetModel flag 2 clears fluid fractions while set
    uint8_t reserved286[2] = {};
    int32_t cylindricalize = 0;
    uint8_t reserved292[4] = {};
    Vec3 initialVelocity = {};
    double initialTemperature = 300.0;
    uint8_t reserved328[48] = {};  // the dialog's range edits, never kept
    double inflowRate = 0;  // L/min
    Vec3 patchVelocity = {};
    double inflowTemperature = 300.0;
    uint8_t reserved416[8] = {};
    Vec3 acceleration = {};
    Vec3 externalElectricField = {};
    Vec3 externalMagneticField = {};
    double cylinderRadius = 0;
    Vec3 forcingFrequency = {};
    std::array<double, 4> electronMobility = {3.34e-10, 0, 0.592, 0};
    std::array<double, 4> ionMobility = {0.00296, 0.0311, 0.0211, 6.66};
};
static_assert(sizeof(BoundarySettings) ==
              BoundarySettings::kImageSize - BoundarySettings::kImageDataStart);

// Codecs. Encoders fill the whole image; decoders leave the record unchanged
// when they refuse the image.
void EncodeRegionRecord(const RegionRecord& r, std::span<uint8_t, RegionRecord::kImageSize> image);
Status DecodeRegionRecord(std::span<const uint8_t, RegionRecord::kImageSize> image, RegionRecord& r);
void EncodeMaterialRecord(const MaterialRecord& m, std::span<uint8_t, MaterialRecord::kImageSize> image);
Status DecodeMaterialRecord(std::span<const uint8_t, MaterialRecord::kImageSize> image, MaterialRecord& m);
void EncodeBoundarySettings(const BoundarySettings& b,
                            std::span<uint8_t, BoundarySettings::kImageSize> image);
void DecodeBoundarySettings(std::span<const uint8_t, BoundarySettings::kImageSize> image,
                            BoundarySettings& b);

// Record names: read up to the first zero or the end of the field; written
// truncated to leave room for the terminator, the rest zero-filled.
template <size_t N>
std::string_view RecordName(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string_view(field, n);
}

template <size_t N>
void SetRecordName(char (&field)[N], std::string_view name) {
    size_t n = name.size() < N - 1 ? name.size() : N - 1;
    for (size_t c = 0; c < N; ++c) field[c] = c < n ? name[c] : '\0';
}

}  // namespace norvanta
