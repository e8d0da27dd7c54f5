#pragma once
#include <string>

#include "model/status.h"

namespace norvanta {

// Reads a whole file into memory.
Status ReadFileBytes(const std::string& path, std::string& bytes);

}  // namespace norvanta
