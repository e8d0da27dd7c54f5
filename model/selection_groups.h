#pragma once
// Groups of picked surfaces. The block is stored raw in the fluid project
// file, so its image is a file format.
#include <array>
#include <cstdint>
#include <span>

#include "model/status.h"

namespace norvanta {

constexpr int kMaxSelectionGroups = 100;
constexpr int kMaxGroupMembers = 100000;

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
// lies outside what a group can hold. The ordinals are checked against the
// faces of the file they come with, once those are read.
Status DecodeSelectionGroups(std::span<const uint8_t, SelectionGroups::kImageSize> image, SelectionGroups& s);
// Refuses a group in use that names a face ordinal from faceCount on.
Status CheckSelectionGroupFaces(const SelectionGroups& s, size_t faceCount);

}  // namespace norvanta
