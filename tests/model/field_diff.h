#pragma once
// Field-by-field comparison of plain records, so that a test can state what an
// operation must change and check that every other byte of the record stayed.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace norvanta::test_support {

struct FieldSpan {
    const char* name;
    size_t offset;
    size_t size;
    size_t align;
};

#define NORVANTA_FIELD_SPAN(Record, member)                                     \
    ::norvanta::test_support::FieldSpan{#member, offsetof(Record, member),       \
                                        sizeof(Record::member),                  \
                                        alignof(decltype(Record::member))}

// Empty when the spans list every member of a record of the given size and
// alignment: each member starts where the previous one ends, or at the next
// boundary its alignment allows. Otherwise says where the list has a hole.
inline std::string ListingGap(std::span<const FieldSpan> fields, size_t recordSize,
                              size_t recordAlign) {
    std::vector<FieldSpan> sorted(fields.begin(), fields.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const FieldSpan& a, const FieldSpan& b) { return a.offset < b.offset; });
    auto alignUp = [](size_t at, size_t align) { return (at + align - 1) / align * align; };
    size_t end = 0;
    for (const FieldSpan& f : sorted) {
        if (f.offset != alignUp(end, f.align)) return std::string("hole before ") + f.name;
        end = f.offset + f.size;
    }
    if (alignUp(end, recordAlign) != recordSize) return "hole at the end";
    return {};
}

// Names of the fields whose bytes differ between two records.
template <class T>
std::vector<std::string> DifferingFields(const T& actual, const T& expected,
                                         std::span<const FieldSpan> fields) {
    std::vector<std::string> names;
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    for (const FieldSpan& f : fields)
        if (std::memcmp(a + f.offset, e + f.offset, f.size) != 0) names.emplace_back(f.name);
    return names;
}

inline std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return joined;
}

}  // namespace norvanta::test_support
