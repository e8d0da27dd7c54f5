/*
 * Converts selection groups to and from a fixed-size byte image and checks their counts and face
 * ordinals. Encoding and decoding share one list of fields and offsets, so the two directions
 * cannot drift apart.
 */
#include "model/selection_groups.h"

#include <string>

#include "model/bytes.h"

namespace norvanta {
namespace {

constexpr size_t kCountOffset = 400;
constexpr size_t kMembersOffset = 404;
// 404 + 100 groups x 100000 members x 4 bytes = 40000404. The areas start 4 bytes later and take
// 800, ending at kImageSize, 40001208.
constexpr size_t kReservedOffset = 40000404;
constexpr size_t kAreaOffset = 40000408;

template <class S, class V>
void VisitSelectionFields(S& s, V&& visit) {
    visit(s.groupMemberCount, 0);
    visit(s.groupCount, kCountOffset);
    for (size_t g = 0; g < kMaxSelectionGroups; ++g)
        visit(s.groupMembers[g], kMembersOffset + g * kMaxGroupMembers * 4);
    visit(s.reserved, kReservedOffset);
    visit(s.groupArea, kAreaOffset);
}

}  // namespace

void EncodeSelectionGroups(const SelectionGroups& s, std::span<uint8_t, SelectionGroups::kImageSize> image) {
    VisitSelectionFields(s, FieldEncoder{image.data()});
}

Status DecodeSelectionGroups(std::span<const uint8_t, SelectionGroups::kImageSize> image, SelectionGroups& s) {
    const uint8_t* data = image.data();
    // Counts are checked in the raw image before anything is decoded, so a refusal leaves s
    // unchanged.
    int32_t groups = LoadLE<int32_t>(data + kCountOffset);
    if (groups < 0 || groups > kMaxSelectionGroups)
        return Status::Fail("the selection-group count " + std::to_string(groups) + " is outside 0..100");
    for (int g = 0; g < groups; ++g) {
        int32_t extra = LoadLE<int32_t>(data + 4 * size_t(g));
        // The seed takes one place as well, so the largest count accepted is 99999.
        if (extra < 0 || extra >= kMaxGroupMembers)
            return Status::Fail("selection group " + std::to_string(g) + " has " + std::to_string(extra) +
                                " members after its seed");
    }
    VisitSelectionFields(s, FieldDecoder{data});
    return Status::Ok();
}

Status CheckSelectionGroupFaces(const SelectionGroups& s, size_t faceCount) {
    // The inclusive bound covers the seed at index 0: a count of 0 still means one face.
    for (int g = 0; g < s.groupCount; ++g)
        for (int32_t m = 0; m <= s.groupMemberCount[size_t(g)]; ++m)
            if (s.groupMembers[size_t(g)][size_t(m)] >= faceCount)
                return Status::Fail("selection group " + std::to_string(g) + " names a face beyond the last one");
    return Status::Ok();
}

}  // namespace norvanta
