#pragma once
// Triangles of an STL file, binary or ASCII, in metres.
#include <array>
#include <string_view>
#include <vector>

#include "model/status.h"
#include "model/vec.h"

namespace norvanta {

using Triangle = std::array<Vec3, 3>;

// Reads every complete triangle; reading stops early at a malformed or
// non-finite number. A file that yields no triangle is refused.
Status ParseStl(std::string_view bytes, std::vector<Triangle>& triangles);

}  // namespace norvanta
