// Times of the selection growth in the core, with the adjacency index built
// on its own line:
//   - a volume pick of a sphere of 99,000 facets in a binary STL of 200,000
//     facets (the sphere and a second, separate body), imported as the
//     program imports it;
//   - a volume pick on one connected body of 200,000 facets, which a group of
//     at most 100,000 faces refuses;
//   - a surface pick on the flat end of a bar of about 100,000 tetrahedra.
// Times are the best of the repetitions, as wall-clock and as the CPU time
// of the thread (which a loaded machine does not stretch).
//   build/bench/bench/bench_selection [repetitions]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <unistd.h>

#include "files/data.h"
#include "model/selection_growth.h"
#include "model/vec_ops.h"
#include "tests/support/tetrahedron_bar.h"

namespace {

using namespace norvanta;

struct Times {
    double wall = 1e30, cpu = 1e30;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

Times Seconds(const std::function<void()>& work, int repetitions) {
    Times best;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        work();
        best.cpu = std::min(best.cpu, ThreadCpuSeconds() - cpuStart);
        best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// slices x stacks quads of a sphere as facet corner triples, two facets each.
void SphereFacets(std::vector<std::array<Vec3, 3>>& facets, const Vec3& c, double r, int slices, int stacks) {
    auto p = [&](int i, int j) {
        const double phi = std::numbers::pi * j / stacks, theta = 2 * std::numbers::pi * (i % slices) / slices;
        return Vec3{c[0] + r * std::sin(phi) * std::cos(theta), c[1] + r * std::sin(phi) * std::sin(theta),
                    c[2] + r * std::cos(phi)};
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            facets.push_back({p(i, j), p(i + 1, j), p(i + 1, j + 1)});
            facets.push_back({p(i, j), p(i + 1, j + 1), p(i, j + 1)});
        }
}

void WriteBinaryStl(const std::string& path, const std::vector<std::array<Vec3, 3>>& facets) {
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const uint32_t count = uint32_t(facets.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : facets) {
        float values[12] = {};
        for (size_t v = 0; v < 3; ++v)
            for (size_t a = 0; a < 3; ++a) values[3 + 3 * v + a] = float(f[v][a] * 1000);  // millimetres
        out.write(reinterpret_cast<const char*>(values), sizeof values);
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

struct Pick {
    const char* name;
    std::unique_ptr<Model> model;
    uint32_t seed;
    int32_t type;
    int mode;
};

void Report(Pick& pick, int repetitions) {
    Model& m = *pick.model;
    const size_t faces = m.analysisKind == AnalysisKind::Fluid ? m.mesh->facets.size() : 4 * m.mesh->tetrahedra.size();
    std::vector<uint32_t> states(faces, 0);
    SelectionIndex index;
    const Times build = Seconds([&] {
        index.Reset();
        index.Prepare(m);
    }, repetitions);
    GroupChange change = GroupChange::Done;
    const Times grow = Seconds([&] {
        // Each repetition picks the untyped seed afresh.
        std::fill(states.begin(), states.end(), 0);
        for (MeshElement& f : m.mesh->facets) f.surfaceType = 0;
        for (MeshElement& t : m.mesh->tetrahedra) t.faceTypes = {};
        m.selectionGroups->groupCount = 1;
        (m.analysisKind == AnalysisKind::Fluid ? m.mesh->facets[pick.seed].surfaceType
                                               : m.mesh->tetrahedra[pick.seed / 4].faceTypes[pick.seed % 4]) = pick.type;
        states[pick.seed] = 1;
        change = UpdateSelectionGroup(m, index, states, pick.mode, pick.seed, 1, true);
    }, repetitions);
    const int members = change == GroupChange::Done ? m.selectionGroups->groupMemberCount[0] + 1 : 0;
    std::printf("%s, %zu faces\n", pick.name, faces);
    std::printf("  adjacency build   %8.4f s (CPU %.4f s)\n", build.wall, build.cpu);
    std::printf("  growth            %8.4f s (CPU %.4f s)  %s, %d faces in the group, area %.6g m2\n", grow.wall,
                grow.cpu,
                change == GroupChange::Done ? "grown" : change == GroupChange::GroupFull ? "refused" : "other",
                members, change == GroupChange::Done ? m.selectionGroups->groupArea[0] : 0.0);
}

std::unique_ptr<Model> ImportedFluid(const std::string& path) {
    auto m = std::make_unique<Model>();
    Data data;
    if (Status s = data.ImportStl(*m, path); !s) {
        std::fprintf(stderr, "import of %s failed: %s\n", path.c_str(), s.reason().c_str());
        std::exit(1);
    }
    m->regionCount = 3;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("norvanta-bench-selection-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    // 330 x 150 quads: 99,000 facets; beside it a second sphere of 101,000.
    std::vector<std::array<Vec3, 3>> two;
    SphereFacets(two, {0, 0, 0}, 0.05, 330, 150);
    SphereFacets(two, {0.2, 0, 0}, 0.05, 505, 100);
    WriteBinaryStl((folder / "two.stl").string(), two);
    std::vector<std::array<Vec3, 3>> one;
    SphereFacets(one, {0, 0, 0}, 0.05, 500, 200);
    WriteBinaryStl((folder / "one.stl").string(), one);

    Pick picks[] = {
        {"volume pick of a sphere of 99,000 facets in a 200,000-facet STL", ImportedFluid((folder / "two.stl").string()),
         1000, -1, 1},
        {"refused volume pick on a connected 200,000-facet body", ImportedFluid((folder / "one.stl").string()), 1000,
         -1, 1},
        {"surface pick of the flat end of a tetrahedron bar", test::TetrahedronBarModel(100, 13, 13, 1e-3), 0, 1, 0},
    };
    picks[2].seed = test::EndFaces(*picks[2].model->mesh, 0).front();
    for (Pick& pick : picks) Report(pick, repetitions);
    std::filesystem::remove_all(folder);
    return 0;
}
