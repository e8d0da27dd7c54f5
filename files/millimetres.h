#pragma once
// Imported coordinates are millimetres held as 32-bit floats; the model works
// in metres, scaled in double after the 32-bit read.
#include <cmath>
#include <optional>
#include <string_view>

#include "files/number_text.h"

namespace norvanta {

inline std::optional<double> MillimetresToMetres(float millimetres) {
    if (!std::isfinite(millimetres)) return std::nullopt;
    return double(millimetres) * 0.001;
}

// A whole token as a coordinate in metres; none when malformed or not finite.
inline std::optional<double> ParseMillimetres(std::string_view token) {
    const std::optional<float> value = ParseFloat(token);
    return value ? MillimetresToMetres(*value) : std::nullopt;
}

}  // namespace norvanta
