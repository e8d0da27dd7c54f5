#include "files/stl_reader.h"

#include <new>

#include "files/millimetres.h"
#include "files/number_text.h"
#include "model/bytes.h"

namespace norvanta {
namespace {

constexpr size_t kHeaderBytes = 84;
constexpr size_t kRecordBytes = 50;
constexpr uint32_t kBinaryCountLimit = 100000000;

void ParseBinary(std::string_view bytes, uint32_t count, std::vector<Triangle>& triangles) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t available = (bytes.size() - kHeaderBytes) / kRecordBytes;
    size_t records = count < available ? count : available;
    triangles.reserve(records);
    for (size_t r = 0; r < records; ++r) {
        const uint8_t* record = data + kHeaderBytes + r * kRecordBytes;
        Triangle t;
        for (size_t v = 0; v < 3; ++v)
            for (size_t c = 0; c < 3; ++c) {
                const std::optional<double> value = MillimetresToMetres(LoadLE<float>(record + 12 + 12 * v + 4 * c));
                if (!value) return;
                t[v][c] = *value;
            }
        triangles.push_back(t);
    }
}

void ParseAscii(std::string_view bytes, std::vector<Triangle>& triangles) {
    TextScanner scan(bytes);
    for (std::string_view word = scan.NextToken(); !word.empty(); word = scan.NextToken()) {
        if (word != "loop") continue;
        Triangle t;
        for (size_t v = 0; v < 3; ++v) {
            scan.NextToken();  // the keyword before the coordinates
            for (size_t c = 0; c < 3; ++c) {
                const std::optional<double> value = ParseMillimetres(scan.NextToken());
                if (!value) return;
                t[v][c] = *value;
            }
        }
        triangles.push_back(t);
    }
}

}  // namespace

Status ParseStl(std::string_view bytes, std::vector<Triangle>& triangles) {
    triangles.clear();
    try {
        uint32_t count = 0;
        if (bytes.size() >= kHeaderBytes)
            count = LoadLE<uint32_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 80);
        if (count != 0 && count < kBinaryCountLimit)
            ParseBinary(bytes, count, triangles);
        else
            ParseAscii(bytes, triangles);
    } catch (const std::bad_alloc&) {
        triangles.clear();
        return Status::Fail("not enough memory for the triangles of this STL file");
    }
    if (triangles.empty()) return Status::Fail("the STL file holds no complete triangle");
    return Status::Ok();
}

}  // namespace norvanta
