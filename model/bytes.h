/*
 * Moves scalars and fixed-size arrays to and from bytes at given offsets, least significant byte
 * first. StoreLE and LoadLE pass the bits through an unsigned integer of the same width;
 * FieldEncoder and FieldDecoder wrap them behind the same (field, offset) call, so one listing of
 * a record's fields can serve both directions. Nothing checks bounds: the image must reach past
 * the offset by the field's size.
 */
#pragma once
// Little-endian encoding of scalar fields into byte images, independent of
// the host's byte order and of struct layout.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace norvanta {

template <class T>
    requires std::is_arithmetic_v<T>
void StoreLE(uint8_t* out, T value) {
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t,
              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    // Stops the build for a type wider than 8 bytes, such as a 16-byte long double, which would
    // otherwise be cut short.
    static_assert(sizeof(U) == sizeof(T));
    U bits;
    std::memcpy(&bits, &value, sizeof bits);
    // For the 16-bit value 0x1234, out[0] becomes 0x34 and out[1] 0x12.
    for (size_t b = 0; b < sizeof bits; ++b) out[b] = uint8_t(bits >> (8 * b));
}

template <class T>
    requires std::is_arithmetic_v<T>
T LoadLE(const uint8_t* in) {
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t,
              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U bits = 0;
    // The cast to U comes before the shift: a plain byte promotes to int, too narrow for the
    // shifts of 32 and more that 8-byte values need.
    for (size_t b = 0; b < sizeof bits; ++b) bits |= U(in[b]) << (8 * b);
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Field codecs used by the record visitors: one overload per field shape.
struct FieldEncoder {
    uint8_t* image;
    template <class T>
        requires std::is_arithmetic_v<T>
    void operator()(const T& v, size_t offset) const { StoreLE(image + offset, v); }
    template <class T, size_t N>
    void operator()(const std::array<T, N>& a, size_t offset) const {
        // Elements are packed without gaps, so three doubles at offset 16 land at 16, 24 and 32.
        // Nested arrays recurse through these overloads.
        for (size_t n = 0; n < N; ++n) (*this)(a[n], offset + n * sizeof(T));
    }
    template <class T, size_t N>
    void operator()(const T (&a)[N], size_t offset) const {
        for (size_t n = 0; n < N; ++n) (*this)(a[n], offset + n * sizeof(T));
    }
};

struct FieldDecoder {
    const uint8_t* image;
    template <class T>
        requires std::is_arithmetic_v<T>
    void operator()(T& v, size_t offset) const { v = LoadLE<T>(image + offset); }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, size_t offset) const {
        for (size_t n = 0; n < N; ++n) (*this)(a[n], offset + n * sizeof(T));
    }
    template <class T, size_t N>
    void operator()(T (&a)[N], size_t offset) const {
        for (size_t n = 0; n < N; ++n) (*this)(a[n], offset + n * sizeof(T));
    }
};

}  // namespace norvanta
