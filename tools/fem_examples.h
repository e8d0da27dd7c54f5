#pragma once
// The engineering examples, written from the model builders the tests use:
// each project file is mostly its selection-group block written raw, so the
// files are made on demand rather than kept in the repository.
#include <array>
#include <string>

#include "model/status.h"

namespace norvanta {

inline constexpr std::array<const char*, 3> kFemExampleNames = {"cantilever.fem", "heated_bar.fem", "plate.fem"};

// Writes the example `name` (one of kFemExampleNames) into `folder` with its
// conditions confirmed as the "Boundary Condition" dialog confirms them and
// no results. The bar examples import the bar mesh at `barMsh`.
Status WriteFemExample(const std::string& name, const std::string& barMsh, const std::string& folder);

}  // namespace norvanta
