#pragma once
// Triangles of an STL file, binary or ASCII, in metres.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/status.h"
#include "model/vec.h"

namespace norvanta {

using Triangle = std::array<Vec3, 3>;

// Reads every complete triangle; reading stops early at a malformed or
// non-finite number. A file that yields no triangle, or a binary file that
// holds fewer records than its header announces, is refused. A binary file
// whose header miscounts its whole records is read by its length, and
// `notice` says so; otherwise it is left empty.
Status ParseStl(std::string_view bytes, std::vector<Triangle>& triangles, std::string& notice);

}  // namespace norvanta
