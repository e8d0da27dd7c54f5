#include "files/stl_reader.h"

#include <charconv>
#include <cmath>
#include <new>

#include "files/number_text.h"
#include "model/bytes.h"

namespace norvanta {
namespace {

constexpr size_t kHeaderBytes = 84;
constexpr size_t kRecordBytes = 50;
constexpr uint32_t kBinaryCountLimit = 100000000;
constexpr double kMillimetre = 0.001;

// Coordinates are single precision in the file; the scale is applied after.
double ToMetres(float millimetres) { return double(millimetres) * kMillimetre; }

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
                float value = LoadLE<float>(record + 12 + 12 * v + 4 * c);
                if (!std::isfinite(value)) return;
                t[v][c] = ToMetres(value);
            }
        triangles.push_back(t);
    }
}

std::optional<float> ParseFloat(std::string_view token) {
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    float value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void ParseAscii(std::string_view bytes, std::vector<Triangle>& triangles) {
    TextScanner scan(bytes);
    for (std::string_view word = scan.NextToken(); !word.empty(); word = scan.NextToken()) {
        if (word != "loop") continue;
        Triangle t;
        for (size_t v = 0; v < 3; ++v) {
            scan.NextToken();  // the keyword before the coordinates
            for (size_t c = 0; c < 3; ++c) {
                std::optional<float> value = ParseFloat(scan.NextToken());
                if (!value) return;
                t[v][c] = ToMetres(*value);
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
