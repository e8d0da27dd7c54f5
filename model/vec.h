#pragma once
#include <array>

namespace norvanta {

using Vec3 = std::array<double, 3>;

}  // namespace norvanta
