#pragma once
#include <cstdint>
#include <list>

#include "model/vec.h"

namespace norvanta {

// A marker of the second fluid in a two-fluid run.
struct InterfaceNode {
    int32_t regionId = 0;
    std::array<int32_t, 3> cell{};
    double weight = 0;
    Vec3 position{};
    Vec3 velocity{};
    int32_t fluidMaterial = 0;
};

// Head is front(), tail back(); the list's size is the marker count.
using InterfaceNodeList = std::list<InterfaceNode>;

}  // namespace norvanta
