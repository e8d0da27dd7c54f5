#pragma once
// What the legend says about each display quantity, which extremes it
// shows, and the colour map every result drawing applies.
#include <optional>
#include <string>

#include "model/colour.h"
#include "model/model.h"

namespace norvanta {

struct LegendTexts {
    const char* title;
    const char* unit;
};

// None for DisplayQuantity::None and for codes beyond the table.
std::optional<LegendTexts> LegendTextsOf(DisplayQuantity quantity);

struct Extremes {
    double min = 0;
    double max = 0;
};

// The extremes the legend prints: the physical pressure pair for the
// pressure, the temperature pair for the heat flow.
std::optional<Extremes> LegendExtremesOf(const Model& model, DisplayQuantity quantity);

// "label = value" with the value as printf's %g gives it in the C locale,
// whatever locale the program runs in.
std::string LegendValueText(const char* label, double value);

// Blue at the minimum, green halfway, red at the maximum, not clamped
// beyond them. A range of 0 maps every value to the minimum's blue.
Rgb ColourMap(double value, double min, double range);

}  // namespace norvanta
