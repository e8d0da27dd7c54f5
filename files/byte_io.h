#pragma once
// Sequential little-endian writing into a memory buffer and bounded reading
// from one, for the project files.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "model/bytes.h"

namespace norvanta {

class ByteWriter {
public:
    std::vector<uint8_t>& bytes() { return bytes_; }
    size_t size() const { return bytes_.size(); }

    template <class T>
    void Put(T value) {
        size_t at = Grow(sizeof(T));
        StoreLE(bytes_.data() + at, value);
    }
    void F32(double value) { Put(float(value)); }
    void U8(bool value) { Put(uint8_t(value ? 1 : 0)); }
    // Room for n bytes written by an encoder into the returned span.
    std::span<uint8_t> Reserve(size_t n) {
        const size_t at = Grow(n);
        return std::span<uint8_t>(bytes_.data() + at, n);
    }

private:
    size_t Grow(size_t n) {
        size_t at = bytes_.size();
        bytes_.resize(at + n);
        return at;
    }
    std::vector<uint8_t> bytes_;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.data())), size_(bytes.size()) {}

    size_t position() const { return pos_; }
    size_t left() const { return size_ - pos_; }
    // False once a read ran past the end; every later read then fails too.
    bool ok() const { return ok_; }

    template <class T>
    T Get() {
        if (!Has(sizeof(T))) return T{};
        T value = LoadLE<T>(data_ + pos_);
        pos_ += sizeof(T);
        return value;
    }
    // The next n bytes, or null when fewer are left.
    const uint8_t* Take(size_t n) {
        if (!Has(n)) return nullptr;
        const uint8_t* at = data_ + pos_;
        pos_ += n;
        return at;
    }

private:
    bool Has(size_t n) {
        if (!ok_ || n > size_ - pos_) ok_ = false;
        return ok_;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace norvanta
