#pragma once
// Colours are stored as Windows COLORREF values, 0x00BBGGRR, which is also
// how the project files carry them.
#include <cstdint>

namespace norvanta {

using ColorRef = uint32_t;

struct RgbBytes {
    uint8_t red = 0, green = 0, blue = 0;
};

// Drawing colour with components in 0..1.
struct Rgb {
    double red = 0, green = 0, blue = 0;
};

constexpr ColorRef ToColorRef(RgbBytes c) {
    return ColorRef(c.red) | ColorRef(c.green) << 8 | ColorRef(c.blue) << 16;
}

constexpr RgbBytes FromColorRef(ColorRef c) {
    return RgbBytes{uint8_t(c & 0xFF), uint8_t(c >> 8 & 0xFF), uint8_t(c >> 16 & 0xFF)};
}

}  // namespace norvanta
