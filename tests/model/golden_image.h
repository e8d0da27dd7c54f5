#pragma once
// Reading the golden record images of tests/data and the value rule of
// tests/data/make_record_images.py that their bytes follow.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/vec.h"

namespace norvanta::golden {

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(NORVANTA_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A double at offset o holds o + 0.5, a byte o % 255 + 1, a 32-bit integer
// o * 1000 + 7, each reserved byte 0xA0 + o % 16.
inline double D(size_t offset) { return double(offset) + 0.5; }
inline uint8_t B(size_t offset) { return uint8_t(offset % 255 + 1); }
inline int64_t I(size_t offset) { return int64_t(offset) * 1000 + 7; }
inline uint8_t R(size_t offset) { return uint8_t(0xA0 + offset % 16); }

template <size_t N>
void ExpectReserved(const uint8_t (&bytes)[N], size_t offset) {
    for (size_t b = 0; b < N; ++b) EXPECT_EQ(bytes[b], R(offset + b)) << "reserved byte " << offset + b;
}

inline void ExpectVec(const Vec3& v, size_t offset) {
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(v[c], D(offset + 8 * c)) << "offset " << offset;
}

template <size_t N>
std::array<uint8_t, N> RandomImage(std::mt19937_64& rng) {
    std::array<uint8_t, N> image;
    for (uint8_t& b : image) b = uint8_t(rng());
    return image;
}

}  // namespace norvanta::golden
