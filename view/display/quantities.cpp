/*
 * Supplies the legend's texts, limits and number format, and the colours of result values. The
 * lookups return nullopt for a quantity they do not know, so callers must test before use.
 */
#include "view/display/quantities.h"

#include <array>
#include <charconv>

namespace norvanta {
namespace {

// Indexed by the numeric code of DisplayQuantity, so the order of rows has to follow the enum; row
// 0 is a placeholder that LegendTextsOf refuses.
constexpr std::array<LegendTexts, 10> kLegendTexts = {{
    {"", ""},
    {"Pressure", "Unit:Pa"},
    {"Temperature", "Unit:K"},
    {"Temperature", "Unit:K"},  // the heat flow is shown against its temperatures
    {"Magnitude of Vorticity", "Unit:1/s"},
    {"Density", "Unit:kg/m3"},
    {"Voltage", "Unit:V"},
    {"Electric", "Unit:V/m"},
    {"Displacement", "Unit:m"},
    {"von-Mises stress", "Unit:N/m2"},
}};

}  // namespace

std::optional<LegendTexts> LegendTextsOf(DisplayQuantity quantity) {
    const int code = int(quantity);
    if (code < 1 || code >= int(kLegendTexts.size())) return std::nullopt;
    return kLegendTexts[size_t(code)];
}

std::optional<Extremes> LegendExtremesOf(const Model& m, DisplayQuantity quantity) {
    switch (quantity) {
        case DisplayQuantity::Pressure: return Extremes{m.physicalPressureMin, m.physicalPressureMax};
        case DisplayQuantity::Temperature:
        case DisplayQuantity::HeatFlow: return Extremes{m.temperatureMin, m.temperatureMax};
        case DisplayQuantity::Vorticity: return Extremes{m.vorticityMin, m.vorticityMax};
        case DisplayQuantity::Density: return Extremes{m.densityMin, m.densityMax};
        case DisplayQuantity::Voltage: return Extremes{m.voltageMin, m.voltageMax};
        case DisplayQuantity::ElectricField: return Extremes{m.electricFieldMin, m.electricFieldMax};
        case DisplayQuantity::Displacement: return Extremes{m.displacementMin, m.displacementMax};
        case DisplayQuantity::VonMisesStress: return Extremes{m.vonMisesMin, m.vonMisesMax};
        default: return std::nullopt;
    }
}

// Six significant digits keep the text short, as in -1.23457e-308, so it fits the buffer and the
// conversion's error code is not looked at.
std::string LegendValueText(const char* label, double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6).ptr;
    return std::string(label) + " = " + std::string(digits, end);
}

// With min 10 and range 20, the value 20 gives s = 0.5, t = 0 and the colour (0.5, 1, 0.5); 30
// gives (1, 0, 0).
Rgb ColourMap(double value, double min, double range) {
    const double s = range == 0 ? 0.0 : (value - min) / range;
    const double t = 1 - 2 * s;
    return {s, 1 - t * t, 1 - s};
}

}  // namespace norvanta
