// Finite-element solves against analytic values and against CalculiX:
//   - the cantilever of cantilever.geo (10 x 1 x 1, gmsh size 0.05, about
//     68k nodes), held at one end with a Force on the other, E and nu from
//     the first solid row; ccx gets the same nodes, elements, held nodes and
//     nodal loads (C3D4, *STATIC, *CLOAD) and runs on 1 and on 16 threads;
//     both tip deflections are printed with the Timoshenko value;
//   - the example bar (examples/bar.msh, 100 x 10 x 10 mm) held at x = 0 and
//     pulled along x with 1000 N at x = 100 mm: the mean x-displacement of
//     the loaded end against ccx's on the same job and against F L / (E A);
//   - the tube of tube.geo (radii 1 and 2) at gmsh sizes 0.2, 0.1 and 0.05,
//     held at 100 inside and 0 outside, against 100 ln(b/r) / ln(b/a).
//
// Build and run (release build):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANTA_TESTS=OFF
//   cmake --build build/release && build/release/bench/bench_fem
// OPENBLAS_NUM_THREADS sets the threads of the sparse factorisation.
// Meshes and ccx's files go to a temporary folder, removed afterwards.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_processes.h"
#include "fem/boundary_values.h"
#include "fem/potential_solver.h"
#include "fem/stress_solver.h"
#include "fem/tetrahedron.h"
#include "files/data.h"
#include "model/model.h"

namespace {

using namespace norvanta;
using bench::FindTool;
using bench::RunProcess;
namespace fs = std::filesystem;

constexpr double kTipForce = 1.0;  // N, along -z

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Mesh(const std::string& gmsh, const std::string& geo, const std::string& out, const std::string& dir,
          const std::vector<std::string>& settings = {}) {
    std::vector<std::string> argv = {gmsh, "-3", "-format", "msh22", "-v", "0"};
    argv.insert(argv.end(), settings.begin(), settings.end());
    argv.insert(argv.end(), {std::string(NORVANTA_BENCH_DIR) + "/" + geo, "-o", out});
    return RunProcess(argv, dir, false).ok;
}

std::unique_ptr<Model> Imported(const std::string& path) {
    auto m = std::make_unique<Model>();
    if (Status s = Data().ImportMsh(*m, path); !s) {
        std::printf("  import of %s failed: %s\n", path.c_str(), s.reason().c_str());
        return nullptr;
    }
    for (int r = 0; r < 2; ++r) m->regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(*m, r));
    return m;
}

RegionRecord& AddRegion(Model& m) {
    const int r = m.regionCount++;
    m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
    return *m.regions[size_t(r)];
}

// Gives region r the exposed faces whose three corners pass `corner`.
void ApplyToFaces(Model& m, int r, const std::function<bool(const Vec3&)>& corner) {
    for (MeshElement& t : m.mesh->tetrahedra)
        for (size_t f = 0; f < 4; ++f) {
            bool all = !t.faceShared[f];
            for (int k : kTetrahedronFaces[f]) all = all && corner(t.vertices[size_t(k)]);
            if (!all) continue;
            t.faceRegions[f] = r;
            t.faceTypes[f] = 200;
            for (int k : kTetrahedronFaces[f]) t.vertexRegions[size_t(k)] = r;
        }
}

struct Box {
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
};

Box BoxOf(const FemMesh& mesh) {
    Box b;
    for (const Vec3& p : mesh.nodeCoordinates)
        for (size_t a = 0; a < 3; ++a) {
            b.lo[a] = std::min(b.lo[a], p[a]);
            b.hi[a] = std::max(b.hi[a], p[a]);
        }
    return b;
}

// Holds the end at the least x and loads the end at the largest with
// `force`, as regions 2 and 3 applied to their faces.
void HoldAndLoadEnds(Model& m, const Box& box, double tolerance, const Vec3& force) {
    m.hasForce = true;
    AddRegion(m).displacementControl = 1;
    RegionRecord& loaded = AddRegion(m);
    loaded.forceControl = 1;
    loaded.force = force;
    ApplyToFaces(m, 2, [&](const Vec3& p) { return p[0] < box.lo[0] + tolerance; });
    ApplyToFaces(m, 3, [&](const Vec3& p) { return p[0] > box.hi[0] - tolerance; });
}

// Mean displacement component c of the nodes at the largest x.
double MeanLoadedEnd(const Model& m, const Box& box, double tolerance, size_t c) {
    double sum = 0;
    long count = 0;
    for (size_t n = 0; n < m.mesh->nodes.size(); ++n)
        if (m.mesh->nodeCoordinates[n][0] > box.hi[0] - tolerance) {
            sum += m.mesh->nodes[n].displacement[c];
            ++count;
        }
    return sum / double(count);
}

// ---------------------------------------------------------------- ccx

// The cantilever as a CalculiX job: the same nodes, elements (positively
// oriented), held nodes and the nodal loads of the solve.
bool WriteCcxJob(const Model& m, const std::string& path, double tipX, double tolerance) {
    const FemMesh& mesh = *m.mesh;
    const MaterialRecord& solid = m.materials[size_t(m.fluidMaterialCount + 2)];
    std::ofstream out(path);
    out.precision(12);  // ccx reads numbers of at most 20 characters
    out << "*NODE\n";
    for (size_t n = 0; n < mesh.nodeCoordinates.size(); ++n) {
        const Vec3& p = mesh.nodeCoordinates[n];
        out << n + 1 << ", " << p[0] << ", " << p[1] << ", " << p[2] << "\n";
    }
    out << "*ELEMENT, TYPE=C3D4, ELSET=EALL\n";
    for (size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
        auto nodes = mesh.tetrahedra[t].nodes;
        if (GeometryOf(CornersOf(mesh, mesh.tetrahedra[t])).det < 0) std::swap(nodes[1], nodes[2]);
        out << t + 1 << ", " << nodes[0] + 1 << ", " << nodes[1] + 1 << ", " << nodes[2] + 1 << ", " << nodes[3] + 1 << "\n";
    }
    auto nodeSet = [&](const char* name, const std::function<bool(size_t)>& in) {
        out << "*NSET, NSET=" << name << "\n";
        for (size_t n = 0; n < mesh.nodes.size(); ++n)
            if (in(n)) out << n + 1 << ",\n";
    };
    nodeSet("HELD", [&](size_t n) { return mesh.nodes[n].displacementFixed != 0; });
    nodeSet("TIP", [&](size_t n) { return mesh.nodeCoordinates[n][0] > tipX - tolerance; });
    out << "*BOUNDARY\nHELD, 1, 3, 0.0\n";
    out << "*MATERIAL, NAME=SOLID\n*ELASTIC\n" << solid.youngModulus << ", " << solid.poissonRatio << "\n";
    out << "*SOLID SECTION, ELSET=EALL, MATERIAL=SOLID\n*STEP\n*STATIC\n*CLOAD\n";
    for (size_t n = 0; n < mesh.nodes.size(); ++n) {
        if (mesh.nodes[n].displacementFixed) continue;
        for (size_t c = 0; c < 3; ++c)
            if (mesh.nodes[n].loadCopy[c] != 0) out << n + 1 << ", " << c + 1 << ", " << mesh.nodes[n].loadCopy[c] << "\n";
    }
    out << "*NODE PRINT, NSET=TIP\nU\n*END STEP\n";
    return bool(out);
}

// Whether ccx is there and the job is written; says why not.
bool ReadyForCcx(const std::optional<std::string>& ccx, const Model& m, const std::string& path, double tipX,
                 double tolerance) {
    if (!ccx) {
        std::printf("  ccx is missing (Debian package calculix-ccx): no CalculiX comparison\n");
        return false;
    }
    if (!WriteCcxJob(m, path, tipX, tolerance)) {
        std::printf("  could not write the ccx job\n");
        return false;
    }
    return true;
}

// Mean displacement component c (0: x) of the TIP set in ccx's .dat file,
// NaN when unread.
double CcxMeanTip(const std::string& datPath, size_t c) {
    std::ifstream in(datPath);
    std::string line;
    double sum = 0;
    long count = 0;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (line.find("displacements") != std::string::npos) {
            inBlock = true;
            continue;
        }
        if (!inBlock) continue;
        std::istringstream fields(line);
        long node;
        Vec3 u;
        if (fields >> node >> u[0] >> u[1] >> u[2]) {
            sum += u[c];
            ++count;
        }
    }
    return count ? sum / double(count) : std::nan("");
}

// ---------------------------------------------------------------- runs

void Cantilever(const std::string& gmsh, const std::optional<std::string>& ccx, const std::string& dir) {
    std::printf("Cantilever (cantilever.geo, gmsh size 0.05)\n");
    const std::string msh = dir + "/cantilever.msh";
    if (!Mesh(gmsh, "cantilever.geo", msh, dir)) {
        std::printf("  gmsh failed\n");
        return;
    }
    auto m = Imported(msh);
    if (!m) return;
    const Box box = BoxOf(*m->mesh);
    const double length = box.hi[0] - box.lo[0], width = box.hi[1] - box.lo[1], height = box.hi[2] - box.lo[2];
    const double tolerance = 1e-6 * length;
    HoldAndLoadEnds(*m, box, tolerance, {0, 0, -kTipForce});
    const MaterialRecord& solid = m->materials[size_t(m->fluidMaterialCount + 2)];
    std::printf("  %d nodes, %d tetrahedra; E = %.4g Pa, nu = %.3g\n", m->mesh->nodeCount, m->mesh->tetraCount,
                solid.youngModulus, solid.poissonRatio);

    const long peakBefore = PeakKb();
    const auto start = std::chrono::steady_clock::now();
    const FemOutcome set = SetStressBoundaryConditions(*m);
    const double setUpSeconds = Seconds(start);
    const FemOutcome solved = SolveStress(*m);
    const double seconds = Seconds(start);
    if (!set.done() || !solved.done()) {
        std::printf("  solve failed: %s\n", solved.status.reason().c_str());
        return;
    }
    const double ours = -MeanLoadedEnd(*m, box, tolerance, 2);
    const double e = solid.youngModulus, nu = solid.poissonRatio, g = e / (2 * (1 + nu));
    const double inertia = width * height * height * height / 12, area = width * height;
    const double shearFactor = 10 * (1 + nu) / (12 + 11 * nu);
    const double timoshenko = kTipForce * length * length * length / (3 * e * inertia) +
                              kTipForce * length / (shearFactor * g * area);
    std::printf("  norvanta: set-up and solve %.2f s (set-up %.3f s), peak %.0f MB (%.0f MB before), "
                "mean tip deflection %.9g m\n",
                seconds, setUpSeconds, PeakKb() / 1024.0, peakBefore / 1024.0, ours);
    std::printf("  Timoshenko: %.9g m (norvanta %+.2f %%)\n", timoshenko, 100 * (ours / timoshenko - 1));
    if (!ReadyForCcx(ccx, *m, dir + "/cantilever.inp", box.hi[0], tolerance)) return;
    double fastestCcx = 1e300;
    for (int threads : {1, 16}) {
        const std::string n = std::to_string(threads);
        const bench::Run run = RunProcess({*ccx, "-i", "cantilever"}, dir, false,
                                          {"OMP_NUM_THREADS=" + n, "CCX_NPROC_EQUATION_SOLVER=" + n,
                                           "OPENBLAS_NUM_THREADS=" + n});
        const double theirs = -CcxMeanTip(dir + "/cantilever.dat", 2);
        if (!run.ok || !std::isfinite(theirs)) {
            std::printf("  ccx on %d threads failed\n", threads);
            continue;
        }
        fastestCcx = std::min(fastestCcx, run.seconds);
        std::printf("  ccx, %2d threads: %.2f s, peak %.0f MB, mean tip deflection %.9g m (norvanta %+.2e relative)\n",
                    threads, run.seconds, run.peakKb / 1024.0, theirs, ours / theirs - 1);
        std::printf("    target tip within 1 %% of ccx: %s\n", std::fabs(ours / theirs - 1) <= 0.01 ? "met" : "missed");
    }
    if (fastestCcx < 1e300)
        std::printf("  target time at most ccx's faster (%.2f s): %s\n", fastestCcx, seconds <= fastestCcx ? "met" : "missed");
}

void Bar(const std::optional<std::string>& ccx, const std::string& dir) {
    constexpr double kPull = 1000;  // N, along +x
    std::printf("Example bar (examples/bar.msh), held at x = 0, pulled with %.0f N along x\n", kPull);
    auto m = Imported(std::string(NORVANTA_BENCH_DIR) + "/../examples/bar.msh");
    if (!m) return;
    const Box box = BoxOf(*m->mesh);
    const double tolerance = 1e-6 * (box.hi[0] - box.lo[0]);
    HoldAndLoadEnds(*m, box, tolerance, {kPull, 0, 0});
    if (!SetStressBoundaryConditions(*m).done() || !SolveStress(*m).done()) {
        std::printf("  solve failed\n");
        return;
    }
    const double ours = MeanLoadedEnd(*m, box, tolerance, 0);
    const MaterialRecord& solid = m->materials[size_t(m->fluidMaterialCount + 2)];
    const double area = (box.hi[1] - box.lo[1]) * (box.hi[2] - box.lo[2]);
    const double rod = kPull * (box.hi[0] - box.lo[0]) / (solid.youngModulus * area);
    std::printf("  %d nodes, %d tetrahedra; mean end displacement %.6g m; F L / (E A) = %.6g m\n",
                m->mesh->nodeCount, m->mesh->tetraCount, ours, rod);
    if (!ReadyForCcx(ccx, *m, dir + "/bar.inp", box.hi[0], tolerance)) return;
    const bench::Run run = RunProcess({*ccx, "-i", "bar"}, dir, false);
    const double theirs = CcxMeanTip(dir + "/bar.dat", 0);
    if (!run.ok || !std::isfinite(theirs)) {
        std::printf("  ccx failed\n");
        return;
    }
    std::printf("  ccx: mean end displacement %.6g m (norvanta %+.2e relative)\n", theirs, ours / theirs - 1);
}

void Tube(const std::string& gmsh, const std::string& dir) {
    std::printf("Tube (tube.geo, radii 1 and 2, held at 100 inside and 0 outside)\n");
    double previous = 0;
    for (const char* size : {"0.2", "0.1", "0.05"}) {
        const std::string msh = dir + "/tube.msh";
        if (!Mesh(gmsh, "tube.geo", msh, dir, {"-setnumber", "size", size})) {
            std::printf("  gmsh failed at size %s\n", size);
            return;
        }
        auto m = Imported(msh);
        if (!m) return;
        auto radius = [](const Vec3& p) { return std::hypot(p[0], p[1]); };
        const double a = 0.001, b = 0.002;  // m
        m->hasTemperature = true;
        RegionRecord& inner = AddRegion(*m);
        inner.temperatureControl = 1;
        inner.temperature = 100;
        RegionRecord& outer = AddRegion(*m);
        outer.temperatureControl = 1;
        outer.temperature = 0;
        // The import centres the node box, whose extremes need not lie on the
        // circles: radii about its centre scatter by some 1e-5.
        ApplyToFaces(*m, 2, [&](const Vec3& p) { return radius(p) < a * (1 + 1e-3); });
        ApplyToFaces(*m, 3, [&](const Vec3& p) { return radius(p) > b * (1 - 1e-3); });
        const auto start = std::chrono::steady_clock::now();
        const FemOutcome set = SetFemBoundaryValues3D(*m);
        const FemOutcome solved = SolveFemPotential3D(*m);
        const double seconds = Seconds(start);
        if (!set.done() || !solved.done()) {
            std::printf("  solve failed at size %s: %s\n", size, solved.status.reason().c_str());
            return;
        }
        double error = 0;
        for (size_t n = 0; n < m->mesh->nodes.size(); ++n) {
            const double exact = 100 * std::log(b / radius(m->mesh->nodeCoordinates[n])) / std::log(b / a);
            error = std::max(error, std::fabs(m->mesh->nodes[n].temperature - exact));
        }
        std::printf("  size %-4s: %6d nodes, max error %.4f", size, m->mesh->nodeCount, error);
        if (previous > 0) std::printf(" (order %.2f)", std::log2(previous / error));
        std::printf(", set-up and solve %.3f s\n", seconds);
        previous = error;
    }
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto ccx = FindTool("ccx");
    const fs::path dir = fs::temp_directory_path() / ("bench_fem_" + std::to_string(getpid()));
    fs::create_directories(dir);
    Bar(ccx, dir.string());
    const auto gmsh = FindTool("gmsh");
    if (!gmsh) {
        std::printf("gmsh is missing (Debian package gmsh): the meshes cannot be made, nothing else is run\n");
        fs::remove_all(dir);
        return 0;
    }
    Cantilever(*gmsh, ccx, dir.string());
    Tube(*gmsh, dir.string());
    fs::remove_all(dir);
    return 0;
}
