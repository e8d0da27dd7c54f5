// Import throughput and peak memory of the STL and Gmsh importers, beside
// the time Debian's admesh and gmsh take to read the same files in the same
// run. Inputs are generated into a temporary folder and removed afterwards:
//   - a closed torus of 1,000,000 facets as binary STL and as ASCII STL;
//   - a box meshed by gmsh into at least 100,000 tetrahedra (format 2.2).
//
// Build and run (release build):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANTA_TESTS=OFF
//   cmake --build build/release && build/release/bench/bench_import [repetitions]
//
// Every import and every peer runs as a fresh process (this program
// re-executed, or the tool), so each peak resident size is that process's
// own, read from wait4. Times are the best of the repetitions.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_processes.h"
#include "files/data.h"
#include "files/file_bytes.h"
#include "files/stl_reader.h"
#include "model/model.h"
#include "model/surface_check.h"

namespace {

using norvanta::bench::FindTool;
using norvanta::bench::Run;
using norvanta::bench::RunProcess;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kTorusU = 1000, kTorusV = 500;  // 2 * U * V = 1,000,000 facets
constexpr double kMeshSizeMm = 3.5;           // about 111,000 tetrahedra in a 100 mm cube

// ---------------------------------------------------------------- inputs

struct Vertex {
    float x, y, z;
};

Vertex TorusPoint(int u, int v) {
    const double a = 2 * M_PI * (u % kTorusU) / kTorusU, b = 2 * M_PI * (v % kTorusV) / kTorusV;
    const double R = 50, r = 20;
    return {float((R + r * std::cos(b)) * std::cos(a)), float((R + r * std::cos(b)) * std::sin(a)),
            float(r * std::sin(b))};
}

template <class Emit>
void ForEachTorusFacet(Emit emit) {
    for (int u = 0; u < kTorusU; ++u)
        for (int v = 0; v < kTorusV; ++v) {
            const Vertex p = TorusPoint(u, v), q = TorusPoint(u + 1, v), s = TorusPoint(u + 1, v + 1),
                         t = TorusPoint(u, v + 1);
            emit(p, q, s);
            emit(p, s, t);
        }
}

void Put(std::string& out, float value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 8).ptr;
    out.push_back(' ');
    out.append(buffer, end);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool WriteTorusStl(const std::string& binaryPath, const std::string& asciiPath) {
    std::string binary(80, ' '), ascii = "solid torus\n";
    binary.replace(0, 14, "norvanta torus");
    const uint32_t count = 2u * kTorusU * kTorusV;
    for (int b = 0; b < 4; ++b) binary.push_back(char((count >> (8 * b)) & 0xFF));
    ForEachTorusFacet([&](Vertex a, Vertex b, Vertex c) {
        const float zero = 0;
        const Vertex corners[3] = {a, b, c};
        char record[50] = {};
        for (int k = 0; k < 3; ++k) std::memcpy(record + 4 * k, &zero, 4);
        for (int v = 0; v < 3; ++v) std::memcpy(record + 12 + 12 * v, &corners[v], 12);
        binary.append(record, 50);
        ascii += "  facet normal 0 0 0\n    outer loop\n";
        for (const Vertex& p : corners) {
            ascii += "      vertex";
            Put(ascii, p.x);
            Put(ascii, p.y);
            Put(ascii, p.z);
            ascii += "\n";
        }
        ascii += "    endloop\n  endfacet\n";
    });
    ascii += "endsolid torus\n";
    return WriteFile(binaryPath, binary) && WriteFile(asciiPath, ascii);
}

// ---------------------------------------------------------------- processes

// Best time of several runs; the peak is that of the largest.
Run Best(int repetitions, const std::vector<std::string>& argv, const std::string& dir, bool capture) {
    Run best;
    for (int r = 0; r < repetitions; ++r) {
        Run run = RunProcess(argv, dir, capture);
        if (!run.ok) return run;
        long peak = std::max(best.peakKb, run.peakKb);
        if (!best.ok || run.seconds < best.seconds) best = run;
        best.peakKb = peak;
    }
    return best;
}

// ---------------------------------------------------------------- child

// Imports one file and prints the import time and the element count.
int ChildImport(const std::string& kind, const std::string& path) {
    norvanta::Model model;
    norvanta::Data data;
    if (kind == "idle") {
        std::printf("0 0\n");
        return 0;
    }
    const auto start = Clock::now();
    if (kind == "compact") {
        // The option left out: facets held in memory as their 72-byte
        // corners only, the 784-byte records made when a project is saved.
        norvanta::FileView file;
        norvanta::StlTriangles triangles;
        std::string notice;
        if (!norvanta::ViewFileBytes(path, file) || !norvanta::ParseStl(file.bytes(), triangles, notice)) return 1;
        std::vector<norvanta::Triangle> facets(triangles.size());
        for (size_t f = 0; f < facets.size(); ++f) facets[f] = triangles[f];
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%.6f %zu 0\n", seconds, facets.size());
        return 0;
    }
    norvanta::Status s = kind == "stl" ? data.ImportStl(model, path) : data.ImportMsh(model, path);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!s) {
        std::fprintf(stderr, "%s\n", s.reason().c_str());
        return 1;
    }
    const long count = kind == "stl" ? model.mesh->facetCount : model.mesh->tetraCount;
    // The import checks an STL surface; the same check once more tells its share.
    const auto checkStart = Clock::now();
    if (kind == "stl") (void)norvanta::CheckSurface(model.mesh->facets);
    const double checkSeconds = std::chrono::duration<double>(Clock::now() - checkStart).count();
    std::printf("%.6f %ld %.6f\n", seconds, count, kind == "stl" ? checkSeconds : 0.0);
    return 0;
}

// ---------------------------------------------------------------- report

double Mb(long kb) { return double(kb) / 1024.0; }

struct Ours {
    Run process;
    double importSeconds = 0;
    double checkSeconds = 0;  // the surface check's share of the import
    long count = 0;
};

Ours MeasureOurs(const std::string& self, const std::string& kind, const std::string& path,
                 const std::string& dir, int repetitions) {
    Ours ours;
    ours.process = Best(repetitions, {self, "--import", kind, path}, dir, true);
    if (ours.process.ok)
        std::sscanf(ours.process.output.c_str(), "%lf %ld %lf", &ours.importSeconds, &ours.count, &ours.checkSeconds);
    return ours;
}

struct Peer {
    const char* name;
    std::optional<std::string> tool;
    std::vector<std::string> args;
};

void Report(const char* title, const char* unit, const char* singular, const std::string& path, const Ours& ours,
            long idleKb, const std::vector<Peer>& peers, const std::string& dir, int repetitions) {
    std::printf("\n%s (%.1f MB file)\n", title, double(fs::file_size(path)) / (1 << 20));
    if (!ours.process.ok) {
        std::printf("  norvanta   import failed\n");
        return;
    }
    std::printf("  norvanta   %ld %s; import %.3f s = %.2f M %s/s; whole process %.3f s; peak RSS %.1f MB"
                " (%.1f MB over an idle run, %.0f bytes a %s)\n",
                ours.count, unit, ours.importSeconds, double(ours.count) / ours.importSeconds / 1e6, unit,
                ours.process.seconds, Mb(ours.process.peakKb), Mb(ours.process.peakKb - idleKb),
                1024.0 * double(ours.process.peakKb - idleKb) / double(ours.count), singular);
    if (ours.checkSeconds > 0) std::printf("             of the import, the surface check %.3f s\n", ours.checkSeconds);
    for (const Peer& p : peers) {
        if (!p.tool) {
            std::printf("  %-10s not found on PATH, no comparison\n", p.name);
            continue;
        }
        std::vector<std::string> argv{*p.tool};
        argv.insert(argv.end(), p.args.begin(), p.args.end());
        Run peer = Best(repetitions, argv, dir, false);
        if (!peer.ok) {
            std::printf("  %-10s failed on this file\n", p.name);
            continue;
        }
        const double ratio = peer.seconds / ours.process.seconds;
        std::printf("  %-10s whole process %.3f s; peak RSS %.1f MB; %s / norvanta = %.2f (norvanta %s)\n", p.name,
                    peer.seconds, Mb(peer.peakKb), p.name, ratio, ratio > 1 ? "faster" : "slower");
    }
}

bool MakeGmshBox(const std::optional<std::string>& gmsh, const std::string& dir, const std::string& out) {
    if (!gmsh) return false;
    char size[32];
    std::snprintf(size, sizeof size, "%g", kMeshSizeMm);
    const std::string geo = dir + "/box.geo";
    WriteFile(geo, std::string("SetFactory(\"OpenCASCADE\");\nBox(1) = {0, 0, 0, 100, 100, 100};\n") +
                       "Mesh.MeshSizeMin = " + size + ";\nMesh.MeshSizeMax = " + size + ";\n");
    return RunProcess({*gmsh, "-3", "-format", "msh22", "-v", "0", geo, "-o", out}, dir, false).ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--import") return ChildImport(argv[2], argv[3]);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    char pattern[] = "/tmp/norvanta-bench-import-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string binary = dir + "/torus_binary.stl", ascii = dir + "/torus_ascii.stl";
    const std::string mesh = dir + "/box.msh";
    const auto admesh = FindTool("admesh");
    const auto gmsh = FindTool("gmsh");
    std::printf("Import benchmark, best of %d runs; inputs in %s\n", repetitions, dir.c_str());

    // The inputs are written by a child, so that this process stays small:
    // a forked child starts with its parent's resident size as its peak.
    int status = 0;
    const pid_t writer = fork();
    if (writer == 0) _exit(WriteTorusStl(binary, ascii) ? 0 : 1);
    int written = -1;
    if (writer < 0 || waitpid(writer, &written, 0) != writer || !WIFEXITED(written) || WEXITSTATUS(written) != 0) {
        std::printf("cannot write the STL inputs\n");
        status = 1;
    }
    const long idleKb = Best(1, {self, "--import", "idle", "-"}, dir, true).peakKb;
    std::printf("idle run of this program: peak RSS %.1f MB\n", Mb(idleKb));
    if (!admesh) std::printf("admesh not found on PATH: the STL figures have no peer (apt-get install admesh)\n");
    if (status == 0) {
        // admesh -c reads the file and prints its statistics without any check
        // or repair, as the importer does; plain admesh also runs its checks.
        for (const auto& [title, path] : {std::pair{"binary STL", binary}, std::pair{"ASCII STL", ascii}})
            Report(title, "facets", "facet", path, MeasureOurs(self, "stl", path, dir, repetitions), idleKb,
                   {{"admesh -c", admesh, {"-c", path}}, {"admesh", admesh, {path}}}, dir, repetitions);
        const Ours compact = MeasureOurs(self, "compact", binary, dir, repetitions);
        if (compact.process.ok)
            std::printf("\nbinary STL into 72-byte facets only (not built: the cost of a compact in-memory record)\n"
                        "  compact    read %.3f s; whole process %.3f s; peak RSS %.1f MB over an idle run,"
                        " %.0f bytes a facet\n",
                        compact.importSeconds, compact.process.seconds, Mb(compact.process.peakKb - idleKb),
                        1024.0 * double(compact.process.peakKb - idleKb) / double(compact.count));
    }

    if (!gmsh) {
        std::printf("\ngmsh not found on PATH: no tetrahedral mesh can be made, the mesh figures are skipped"
                    " (apt-get install gmsh)\n");
    } else if (!MakeGmshBox(gmsh, dir, mesh)) {
        std::printf("\ngmsh could not mesh the box: the mesh figures are skipped\n");
        status = 1;
    } else {
        // gmsh <file> -0 reads the whole mesh, writes only a few hundred bytes
        // of unrolled geometry beside it and exits.
        Report("Gmsh 2.2 tetrahedral mesh", "tetrahedra", "tetrahedron", mesh, MeasureOurs(self, "msh", mesh, dir, repetitions),
               idleKb, {{"gmsh -0", gmsh, {mesh, "-0", "-v", "0"}}}, dir, repetitions);
        // Its fixed start-up, for reading the ratio: the same on one tetrahedron.
        const std::string tiny = dir + "/one.msh";
        WriteFile(tiny, "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n4\n1 0 0 0\n2 1 0 0\n3 0 1 0\n"
                        "4 0 0 1\n$EndNodes\n$Elements\n1\n1 4 2 0 1 1 2 3 4\n$EndElements\n");
        Run startup = Best(repetitions, {*gmsh, tiny, "-0", "-v", "0"}, dir, false);
        if (startup.ok) std::printf("  (gmsh -0 on a one-tetrahedron file: %.3f s)\n", startup.seconds);
    }

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status;
}
