// Marching-cubes throughput on a 128^3 lattice, beside scikit-image's
// marching_cubes on the same field in the same run.
//
// The field goes to a temporary raw float64 file that
// skimage_marching_cubes.py (next to this file) reads; the script runs under
// Debian's /usr/bin/python3 in isolated mode with a fixed argument list and
// an empty environment, so nothing from outside chooses what runs.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "model/iso_surface.h"

namespace {

using norvanta::IsoSurface;
using norvanta::Vec3;

constexpr int kNodes = 128;
constexpr int kRuns = 15;
// Warm-up runs do the same work as the timed ones, but their times are dropped.
constexpr int kWarmUps = 5;
constexpr const char* kPython = "/usr/bin/python3";
// The macro has to expand to a quoted string, since it is joined to the file name by literal
// concatenation.
constexpr const char* kScript = NORVANTA_BENCH_DIR "/skimage_marching_cubes.py";

struct Field {
    const char* name;
    std::function<double(const Vec3&)> value;  // over the unit box
};

// Takes a copy, so sorting leaves the caller's order alone. The vector must not be empty; 15
// values give the element at index 7, and an even count gives the upper of the two middle ones.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double Milliseconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Writes bare doubles with no header, k running fastest and i slowest, so the reader must know the
// shape and order: 128^3 values make 16,777,216 bytes. A short write ends both outer loops.
bool WriteRaw(const IsoSurface& s, const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::vector<double> line(kNodes);
    bool ok = true;
    for (int i = 0; i < kNodes && ok; ++i)
        for (int j = 0; j < kNodes && ok; ++j) {
            for (int k = 0; k < kNodes; ++k) line[size_t(k)] = s.FieldAt(i, j, k);
            ok = std::fwrite(line.data(), sizeof(double), line.size(), out) == line.size();
        }
    // Closing comes first in the condition so that the file is closed even after a failed write,
    // and an error while flushing the last buffer also counts as failure.
    return std::fclose(out) == 0 && ok;
}

// The script's output line, or a line saying why there is none.
std::string RunSkimage(const std::string& path, double level, double spacing) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "skimage: no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in the order added: the write end must become standard output
    // before the original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    const std::string n = std::to_string(kNodes), warmUps = std::to_string(kWarmUps),
                      runs = std::to_string(kRuns);
    char levelText[32], spacingText[32];
    // Seventeen significant digits let the script read back exactly the same double.
    std::snprintf(levelText, sizeof levelText, "%.17g", level);
    std::snprintf(spacingText, sizeof spacingText, "%.17g", spacing);
    // The script receives these by position, after the interpreter's own option. The array must
    // outlive the spawn call because argv only points into its strings.
    std::string arguments[] = {"python3", "-I",        kScript, path, n,
                               levelText, spacingText, warmUps, runs};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* environment[] = {nullptr};

    pid_t child = 0;
    const int spawned = posix_spawn(&child, kPython, &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end before reading; otherwise the pipe never reports
    // end of file and the loop below waits forever.
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[256];
        ssize_t got;
        // Draining the pipe before waiting for the child keeps a script with long output from
        // blocking on a full pipe while the parent waits for it.
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, size_t(got));
    }
    close(pipeEnds[0]);
    if (spawned != 0) return std::string("skimage: cannot start ") + kPython;
    int status = 0;
    waitpid(child, &status, 0);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    // Exit status 3 is taken to mean that scikit-image is not installed, so the install hint is
    // added to the script's own line.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return output + " (install python3-skimage: apt-get install -y python3-skimage)";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "skimage: the script failed: " + output;
    return output;
}

}  // namespace

int main() {
    const double h = 1.0 / (kNodes - 1);
    const Vec3 d{h, h, h};
    // Both throughput figures use this count, 126^3 = 2,000,376, so the speed ratio does not
    // depend on it.
    const double cubes = std::pow(kNodes - 2, 3);
    const Field fields[] = {
        {"sphere",
         [](const Vec3& p) {
             const double x = p[0] - 0.5, y = p[1] - 0.5, z = p[2] - 0.5;
             // Positive inside and zero at radius 0.4, so the surface is closed and stays 0.1 away
             // from the faces of the box.
             return 0.4 - std::sqrt(x * x + y * y + z * z);
         }},
        {"gyroid",
         [](const Vec3& p) {
             const double w = 4 * std::numbers::pi;  // two periods across the box
             const double x = w * p[0], y = w * p[1], z = w * p[2];
             // Unlike the sphere, this zero surface runs through the whole box and is cut open at
             // its faces.
             return std::sin(x) * std::cos(y) + std::sin(y) * std::cos(z) +
                    std::sin(z) * std::cos(x);
         }},
    };

    std::printf("marching cubes on %d^3 nodes (%.0f cubes), median of %d runs after %d untimed\n",
                kNodes, cubes, kRuns, kWarmUps);
    for (const Field& field : fields) {
        IsoSurface s;
        if (const auto created = s.Create(kNodes, kNodes, kNodes); !created) {
            std::printf("%s: %s\n", field.name, created.reason().c_str());
            return 1;
        }
        for (int k = 0; k < kNodes; ++k)
            for (int j = 0; j < kNodes; ++j)
                for (int i = 0; i < kNodes; ++i)
                    s.FieldAt(i, j, k) = field.value({i * h, j * h, k * h});

        std::vector<double> extract, finish;
        for (int run = 0; run < kWarmUps + kRuns; ++run) {
            bool complete = true;
            // Extraction at level 0 comes first and FinishVertices then works on its result, so
            // the two are timed apart but kept in this order.
            const double e = Milliseconds([&] { complete = s.Polygonise(d, 0).ok(); });
            const double f = Milliseconds([&] { s.FinishVertices({0, 0, 0}, d); });
            if (!complete) std::printf("%s: the surface exceeds the capacities\n", field.name);
            if (run < kWarmUps) continue;
            extract.push_back(e);
            finish.push_back(f);
        }
        // The total is the sum of two separate medians, which need not come from the same run.
        const double polygonise = Median(extract), total = polygonise + Median(finish);
        std::printf("%s: %d vertices, %d triangles\n", field.name, s.VertexCount(),
                    s.TriangleCount());
        // Cubes per millisecond divided by 1,000 are millions per second: 10 ms would give about
        // 200 Mcubes/s.
        std::printf(
            "  Norvanta  Polygonise %.2f ms + FinishVertices %.2f ms = %.2f ms per extraction, "
            "%.1f Mcubes/s\n",
            polygonise, total - polygonise, total, cubes / total / 1e3);

        // A writable array, because mkstemp replaces the X characters in place with the name it
        // chose.
        char pathTemplate[] = "/tmp/norvanta_mc_XXXXXX";
        const int fd = mkstemp(pathTemplate);
        if (fd < 0) {
            std::printf("  skimage: no temporary file\n");
            continue;
        }
        // Only the name is needed from here on: WriteRaw opens the file again by path.
        close(fd);
        const std::string path = pathTemplate;
        const std::string line =
            WriteRaw(s, path) ? RunSkimage(path, 0, h) : "skimage: cannot write the field";
        // RunSkimage has already waited for any script it started, so nothing is still reading the
        // file.
        unlink(path.c_str());
        double skimageMs = 0;
        // Failure lines begin with "skimage:" and stop matching at the colon, so they are printed
        // as they are; the test above zero protects the division.
        if (std::sscanf(line.c_str(), "skimage ms %lf", &skimageMs) == 1 && skimageMs > 0) {
            std::printf("  %s\n", line.c_str());
            std::printf("  skimage   %.2f ms per extraction, %.1f Mcubes/s; Norvanta is %.2fx as fast\n",
                        skimageMs, cubes / skimageMs / 1e3, skimageMs / total);
        } else {
            std::printf("  %s\n", line.c_str());
        }
    }
    return 0;
}
