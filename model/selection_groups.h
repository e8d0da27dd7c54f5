#pragma once
// Groups of picked surfaces. The block is stored raw in the fluid project
// file, so its image is a file format.
#include <array>
#include <cstdint>
#include <span>

#include "model/status.h"

namespace norvanta {

constexpr int kMaxSelectionGroups = 100;
constexpr int kMaxGroupMembers = 100000;  // also the number of face ordinals the view tracks

struct SelectionGroups {
    static constexpr size_t kImageSize = 40001208;

    std::array<int32_t, kMaxSelectionGroups> groupMemberCount{};  // members after the seed
    int32_t groupCount = 0;
    std::array<std::array<uint32_t, kMaxGroupMembers>, kMaxSelectionGroups> groupMembers{};
    int32_t reserved = 0;
    std::array<double, kMaxSelectionGroups> groupArea{};  // m2
};

void EncodeSelectionGroups(const SelectionGroups& s, std::span<uint8_t, SelectionGroups::kImageSize> image);
// Refuses a group count outside 0..100, or a group in use whose member count
// or face ordinals lie outside what the view can hold.
Status DecodeSelectionGroups(std::span<const uint8_t, SelectionGroups::kImageSize> image, SelectionGroups& s);

}  // namespace norvanta
