// Times saving, appending and opening a fluid project of mesh number 64 per
// axis (71 x 71 x 71 cells) with ten frames, and reports the peak memory of
// each phase.
//
//   build/release/bench/bench_project_files [directory]
//
// The project file (about 155 MB) is written to the directory, by default
// the system's temporary directory, and removed at the end. Each phase runs
// in a child process of its own, so that its peak resident set is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "files/data.h"
#include "model/lattice.h"

namespace {

using namespace norvanta;
using Clock = std::chrono::steady_clock;

constexpr int kMeshNumber = 64;
constexpr int kFrames = 10;
constexpr int kSaves = 3;
constexpr int kOpens = 3;
constexpr int kFacets = 2000;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Report(const char* what, const std::vector<double>& ms) {
    const double sum = std::accumulate(ms.begin(), ms.end(), 0.0);
    std::printf("  %-7s %8.1f ms mean  %8.1f ms min  %8.1f ms max  (%zu runs)\n", what, sum / double(ms.size()),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), ms.size());
}

bool Fail(const char* what, const Status& s) {
    std::fprintf(stderr, "%s failed: %s\n", what, s.reason().c_str());
    return false;
}

// A fluid model on the mesh-64 grid with a body of kFacets facets and a
// flow state that changes from frame to frame.
std::unique_ptr<Model> MakeModel() {
    auto m = std::make_unique<Model>();
    m->meshNumber = {kMeshNumber, kMeshNumber, kMeshNumber};
    m->regionCount = 3;
    m->geometryExtent = {1, 1, 1};
    m->mesh = std::make_unique<FemMesh>();
    for (int f = 0; f < kFacets; ++f) {
        const double x = 0.001 * f;
        AppendTriangle(*m->mesh, {x, 0, 0}, {x, 0.1, 0}, {x, 0, 0.1}, 2);
    }
    for (size_t a = 0; a < 3; ++a) {
        m->cellCount[a] = kMeshNumber + 7;
        m->gridMin[a] = -0.55;
        m->gridMax[a] = 0.55;
        m->cellSize[a] = 1.1 / (m->cellCount[a] - 1);
    }
    if (!AllocateCellGrid(*m) || !InitializeLattice(*m)) return nullptr;
    return m;
}

void SetState(Model& m, int frame) {
    GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        FluidCell& c = cells.data[n];
        const double x = double(n % 1000) * 1e-3 + frame;
        c.velocity = {x, -x, 0.5 * x};
        c.pressure = 1e5 + x;
        c.temperature = 300 + x;
        c.density = 1.2;
    }
    m.stepCount = 100 * frame;
    m.time = 0.01 * frame;
}

bool SaveAndAppend(const std::string& path) {
    auto start = Clock::now();
    std::unique_ptr<Model> model = MakeModel();
    if (!model) return Fail("grid set-up", Status::Fail("no memory"));
    std::printf("  set-up  %8.1f ms  (model, grid of %zu cells, %d facets)\n", MsSince(start),
                model->fluidGrid.size(), kFacets);
    Data data;
    std::vector<double> saves, appends;
    for (int s = 0; s < kSaves; ++s) {
        SetState(*model, 0);
        start = Clock::now();
        if (Status st = data.SaveDsf(*model, path); !st) return Fail("save", st);
        saves.push_back(MsSince(start));
    }
    for (int f = 1; f < kFrames; ++f) {
        SetState(*model, f);
        start = Clock::now();
        if (Status st = data.AppendDsfFrame(*model, model->endTagPos); !st) return Fail("append", st);
        appends.push_back(MsSince(start));
    }
    Report("save", saves);
    Report("append", appends);
    std::printf("  file    %8.1f MB, %d frames of %.1f MB\n", double(std::filesystem::file_size(path)) / 1e6, kFrames,
                double(model->fluidGrid.size()) * 32 / 1e6);
    return true;
}

bool Open(const std::string& path) {
    std::vector<double> opens;
    for (int o = 0; o < kOpens; ++o) {
        auto model = std::make_unique<Model>();
        const auto start = Clock::now();
        if (Status st = Data().OpenDsf(*model, path); !st) return Fail("open", st);
        opens.push_back(MsSince(start));
        if (model->frames.size() != size_t(kFrames)) {
            std::fprintf(stderr, "open read %zu frames, not %d\n", model->frames.size(), kFrames);
            return false;
        }
    }
    Report("open", opens);
    return true;
}

// Runs one phase in a child process and reports its peak resident set.
bool RunPhase(const char* name, bool (*phase)(const std::string&), const std::string& path) {
    std::printf("%s\n", name);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const bool ok = phase(path);
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    std::printf("  peak    %8.1f MB resident\n", double(usage.ru_maxrss) / 1024.0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::string path = (dir / ("norvanta-bench-" + std::to_string(getpid()) + ".dsf")).string();
    std::printf("Fluid project file, mesh number %d (%d^3 cells), %d frames: %s\n", kMeshNumber, kMeshNumber + 7,
                kFrames, path.c_str());
    const bool ok = RunPhase("save and append", SaveAndAppend, path) && RunPhase("open", Open, path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return ok ? 0 : 1;
}
