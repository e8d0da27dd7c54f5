#pragma once
// Shared by the import tests: fixture paths, files written to a private
// temporary folder, STL and mesh texts built from coordinates, and the
// geometry the checks compare with analytic values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/data.h"
#include "model/model.h"
#include "model/vec_ops.h"

namespace norvanta::import_test {

inline std::string DataPath(const std::string& name) { return std::string(NORVANTA_TEST_DATA) + "/" + name; }

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of its own per test, removed with everything in it.
class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("norvanta-import-") + std::to_string(getpid()) + "-" +
                           (info ? std::string(info->test_suite_name()) + "." + info->name() : "x");
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() { std::filesystem::remove_all(dir_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// Triangles in millimetres, as the files hold them.
using MmTriangle = std::array<std::array<float, 3>, 3>;

inline void PutU32(std::string& s, uint32_t v) {
    for (int b = 0; b < 4; ++b) s.push_back(char((v >> (8 * b)) & 0xFF));
}

inline void PutF32(std::string& s, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(s, bits);
}

// A binary STL with the given count field and records; the normal field is
// filled with junk to show that it is ignored.
inline std::string BinaryStl(uint32_t count, const std::vector<MmTriangle>& triangles) {
    std::string s(80, ' ');
    s.replace(0, 12, "binary  test");
    PutU32(s, count);
    for (const MmTriangle& t : triangles) {
        for (int c = 0; c < 3; ++c) PutF32(s, 7.0f);
        for (const auto& v : t)
            for (float x : v) PutF32(s, x);
        s.push_back('\0');
        s.push_back('\0');
    }
    return s;
}

inline std::string AsciiFacet(const MmTriangle& t) {
    std::ostringstream s;
    s.precision(9);
    s << "  facet normal 0 0 7\n    outer loop\n";
    for (const auto& v : t) s << "      vertex " << v[0] << " " << v[1] << " " << v[2] << "\n";
    s << "    endloop\n  endfacet\n";
    return s.str();
}

inline std::string AsciiStl(const std::vector<MmTriangle>& triangles) {
    std::string s = "solid test\n";
    for (const MmTriangle& t : triangles) s += AsciiFacet(t);
    return s + "endsolid test\n";
}

using Tet = std::array<uint32_t, 4>;  // 1-based node numbers as in the files

// Gmsh 2.2 ASCII with two tags per element.
inline std::string GmshText(const std::vector<Vec3>& nodesMm, const std::vector<Tet>& tets) {
    std::ostringstream s;
    s.precision(17);
    s << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" << nodesMm.size() << "\n";
    for (size_t n = 0; n < nodesMm.size(); ++n)
        s << n + 1 << " " << nodesMm[n][0] << " " << nodesMm[n][1] << " " << nodesMm[n][2] << "\n";
    s << "$EndNodes\n$Elements\n" << tets.size() << "\n";
    for (size_t e = 0; e < tets.size(); ++e)
        s << e + 1 << " 4 2 0 1 " << tets[e][0] << " " << tets[e][1] << " " << tets[e][2] << " " << tets[e][3]
          << "\n";
    s << "$EndElements\n";
    return s.str();
}

// Z88 structure file; the mid-edge slots name the first node, which the
// linear reader skips.
inline std::string Z88Text(const std::vector<Vec3>& nodesMm, const std::vector<Tet>& tets) {
    std::ostringstream s;
    s.precision(17);
    s << "3 " << nodesMm.size() << " " << tets.size() << " " << 3 * nodesMm.size() << " 0 Z88 test file\n";
    for (size_t n = 0; n < nodesMm.size(); ++n)
        s << n + 1 << " 3 " << nodesMm[n][0] << " " << nodesMm[n][1] << " " << nodesMm[n][2] << "\n";
    for (size_t e = 0; e < tets.size(); ++e)
        s << e + 1 << " 16 " << tets[e][0] << " " << tets[e][1] << " " << tets[e][2] << " " << tets[e][3]
          << " 1 1 1 1 1 1\n";
    return s.str();
}

inline double TriangleArea(const Vec3& a, const Vec3& b, const Vec3& c) {
    return VecLength(Cross(Minus(b, a), Minus(c, a))) / 2;
}

inline double SignedTetVolume(const std::array<Vec3, 4>& v) {
    return Dot(Minus(v[1], v[0]), Cross(Minus(v[2], v[0]), Minus(v[3], v[0]))) / 6;
}

// Face k of a tetrahedron (a, b, c, d) as vertex positions, in the order the
// faces are listed: (a, b, c), (c, b, d), (a, d, b), (a, c, d).
inline std::array<int, 3> FaceVertices(int k) {
    static constexpr int faces[4][3] = {{0, 1, 2}, {2, 1, 3}, {0, 3, 1}, {0, 2, 3}};
    return {faces[k][0], faces[k][1], faces[k][2]};
}

}  // namespace norvanta::import_test

namespace norvanta::import_test {

// What make_mesh_fixtures.sh recorded from admesh and gmsh.
struct FixtureNotes {
    Vec3 stlMinMm{}, stlMaxMm{};
    int boundaryTriangles = -1;
    int tetrahedra = -1;
};

inline FixtureNotes ReadFixtureNotes() {
    FixtureNotes notes;
    std::istringstream in(ReadText(DataPath("mesh_fixtures.txt")));
    std::string line;
    int axesSeen = 0;
    while (std::getline(in, line)) {
        char axis = 0;
        double lo = 0, hi = 0;
        int count = 0;
        if (std::sscanf(line.c_str(), "Min %c = %lf, Max %*c = %lf", &axis, &lo, &hi) == 3 && axis >= 'X' &&
            axis <= 'Z') {
            notes.stlMinMm[size_t(axis - 'X')] = lo;
            notes.stlMaxMm[size_t(axis - 'X')] = hi;
            ++axesSeen;
        } else if (std::sscanf(line.c_str(), "box_tetra.msh boundary triangles: %d", &count) == 1) {
            notes.boundaryTriangles = count;
        } else if (std::sscanf(line.c_str(), "box_tetra.msh tetrahedra: %d", &count) == 1) {
            notes.tetrahedra = count;
        }
    }
    EXPECT_EQ(axesSeen, 3) << "mesh_fixtures.txt lacks admesh's box";
    return notes;
}

}  // namespace norvanta::import_test
