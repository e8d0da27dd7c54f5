#include "files/stl_reader.h"

#include <algorithm>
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

const uint8_t* Record(const uint8_t* file, size_t r) { return file + kHeaderBytes + r * kRecordBytes; }

std::optional<double> Coordinate(const uint8_t* record, size_t v, size_t c) {
    return MillimetresToMetres(LoadLE<float>(record + 12 + 12 * v + 4 * c));
}

// The number of leading records whose nine coordinates are all finite: a
// float is not finite when its exponent bits are all set.
size_t FiniteRecords(std::string_view bytes, size_t records) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    constexpr uint32_t kExponent = 0x7F800000;
    int64_t first = int64_t(records);
#pragma omp parallel for schedule(static) reduction(min : first)
    for (int64_t r = 0; r < int64_t(records); ++r) {
        const uint8_t* coordinates = Record(data, size_t(r)) + 12;
        bool finite = true;
        for (size_t k = 0; k < 9; ++k) finite &= (LoadLE<uint32_t>(coordinates + 4 * k) & kExponent) != kExponent;
        if (!finite) first = std::min(first, r);
    }
    return size_t(first);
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

Triangle StlTriangles::operator[](size_t i) const {
    if (!records_) return parsed_[i];
    Triangle t;
    for (size_t v = 0; v < 3; ++v)
        for (size_t c = 0; c < 3; ++c) t[v][c] = *Coordinate(Record(records_, i), v, c);
    return t;
}

Status ParseStl(std::string_view bytes, StlTriangles& triangles, std::string& notice) {
    triangles = StlTriangles();
    notice.clear();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    auto useRecords = [&](size_t records) {
        triangles.records_ = data;
        triangles.recordCount_ = FiniteRecords(bytes, records);
    };
    try {
        uint32_t count = 0;
        if (bytes.size() >= kHeaderBytes) count = LoadLE<uint32_t>(data + 80);
        const size_t records = WholeRecords(bytes);
        if (count != 0 && count < kBinaryCountLimit) {
            // A short file would load as part of a body, whose grid then leaks.
            if (records < count)
                return Status::Fail("the STL file is cut short: it holds " + std::to_string(records) +
                                    " complete facets of the " + std::to_string(count) + " its header announces");
            if (records > count && EndsOnRecord(bytes)) {
                useRecords(records);
                notice = WrongCountNotice(count, triangles.size());
            } else {
                useRecords(count);
            }
        } else {
            ParseAscii(bytes, triangles.parsed_);
            // Exporters that write 0, or leave the count unset, still write
            // whole records: a file that is exactly that long is binary.
            if (triangles.parsed_.empty() && records > 0 && EndsOnRecord(bytes)) {
                useRecords(records);
                if (!triangles.empty()) notice = WrongCountNotice(count, triangles.size());
            }
        }
    } catch (const std::bad_alloc&) {
        triangles = StlTriangles();
        return Status::Fail("not enough memory for the triangles of this STL file");
    }
    if (triangles.empty()) {
        triangles = StlTriangles();
        return Status::Fail("the STL file holds no complete triangle");
    }
    return Status::Ok();
}

}  // namespace norvanta
