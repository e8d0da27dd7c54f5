#pragma once
// Triangles of an STL file, binary or ASCII, in metres.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/status.h"
#include "model/vec.h"

namespace norvanta {

using Triangle = std::array<Vec3, 3>;

// The triangles of an STL file. Binary records are decoded where they lie in
// the file's bytes, which must outlive this; ASCII triangles are parsed.
class StlTriangles {
public:
    size_t size() const { return records_ ? recordCount_ : parsed_.size(); }
    bool empty() const { return size() == 0; }
    Triangle operator[](size_t i) const;
    // Whether the triangles still read the file's bytes.
    bool readsFileBytes() const { return records_ != nullptr; }

private:
    friend Status ParseStl(std::string_view bytes, StlTriangles& triangles, std::string& notice);
    const uint8_t* records_ = nullptr;
    size_t recordCount_ = 0;
    std::vector<Triangle> parsed_;
};

// Reads every complete triangle; reading stops early at a malformed or
// non-finite number. A file that yields no triangle, or a binary file that
// holds fewer records than its header announces, is refused. A binary file
// whose header miscounts its whole records is read by its length, and
// `notice` says so; otherwise it is left empty.
Status ParseStl(std::string_view bytes, StlTriangles& triangles, std::string& notice);

}  // namespace norvanta
