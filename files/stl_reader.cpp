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

// The number of whole records after the header.
size_t WholeRecords(std::string_view bytes) {
    return bytes.size() < kHeaderBytes ? 0 : (bytes.size() - kHeaderBytes) / kRecordBytes;
}

// True when the file ends exactly after its last whole record.
bool EndsOnRecord(std::string_view bytes) {
    return bytes.size() >= kHeaderBytes && (bytes.size() - kHeaderBytes) % kRecordBytes == 0;
}

void ParseBinary(std::string_view bytes, size_t records, std::vector<Triangle>& triangles) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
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

std::string WrongCountNotice(uint32_t announced, size_t read) {
    return "The STL header's facet count (" + std::to_string(announced) + ") was wrong; " + std::to_string(read) +
           " facets were read.";
}

}  // namespace

Status ParseStl(std::string_view bytes, std::vector<Triangle>& triangles, std::string& notice) {
    triangles.clear();
    notice.clear();
    try {
        uint32_t count = 0;
        if (bytes.size() >= kHeaderBytes)
            count = LoadLE<uint32_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 80);
        const size_t records = WholeRecords(bytes);
        if (count != 0 && count < kBinaryCountLimit) {
            // A short file would load as part of a body, whose grid then leaks.
            if (records < count)
                return Status::Fail("the STL file is cut short: it holds " + std::to_string(records) +
                                    " complete facets of the " + std::to_string(count) + " its header announces");
            if (records > count && EndsOnRecord(bytes)) {
                ParseBinary(bytes, records, triangles);
                notice = WrongCountNotice(count, triangles.size());
            } else {
                ParseBinary(bytes, count, triangles);
            }
        } else {
            ParseAscii(bytes, triangles);
            // Exporters that write 0, or leave the count unset, still write
            // whole records: a file that is exactly that long is binary.
            if (triangles.empty() && records > 0 && EndsOnRecord(bytes)) {
                ParseBinary(bytes, records, triangles);
                if (!triangles.empty()) notice = WrongCountNotice(count, triangles.size());
            }
        }
    } catch (const std::bad_alloc&) {
        triangles.clear();
        return Status::Fail("not enough memory for the triangles of this STL file");
    }
    if (triangles.empty()) return Status::Fail("the STL file holds no complete triangle");
    return Status::Ok();
}

}  // namespace norvanta
