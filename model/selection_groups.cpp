#include "model/selection_groups.h"

#include <string>

#include "model/bytes.h"

namespace norvanta {
namespace {

constexpr size_t kCountOffset = 400;
constexpr size_t kMembersOffset = 404;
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
    int32_t groups = LoadLE<int32_t>(data + kCountOffset);
    if (groups < 0 || groups > kMaxSelectionGroups)
        return Status::Fail("the selection-group count " + std::to_string(groups) + " is outside 0..100");
    for (int g = 0; g < groups; ++g) {
        int32_t extra = LoadLE<int32_t>(data + 4 * size_t(g));
        if (extra < 0 || extra >= kMaxGroupMembers)
            return Status::Fail("selection group " + std::to_string(g) + " has " + std::to_string(extra) +
                                " members after its seed");
        const uint8_t* members = data + kMembersOffset + size_t(g) * kMaxGroupMembers * 4;
        for (int32_t m = 0; m <= extra; ++m)
            if (LoadLE<uint32_t>(members + 4 * size_t(m)) >= uint32_t(kMaxGroupMembers))
                return Status::Fail("selection group " + std::to_string(g) + " names a face beyond the last one");
    }
    VisitSelectionFields(s, FieldDecoder{data});
    return Status::Ok();
}

}  // namespace norvanta
