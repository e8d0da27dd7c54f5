// The laminar solver against an analytic solution, a published benchmark
// and OpenFOAM's icoFoam: the square duct driven by a body acceleration,
// Schaefer-Turek 3D-1Z at Re 20, and the lid-driven cavity's throughput and
// memory, with a STREAM-style triad for the machine's bandwidth. Each case
// runs in a child process of its own (this program with --child), so its
// peak resident size is its own. Prints one "name: value unit" line per
// figure.
//
//   bench_flow [--long] [--case duct|schaefer-turek|cavity|triad]
#include <omp.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "bench/flow/flow_case.h"
#include "bench/flow/icofoam.h"
#include "solver/incompressible/pressure_step.h"

using namespace norvanta;
using namespace norvanta::flow_bench;

namespace {

// ---- square duct ----

// Series solution of the fully developed flow in a square duct of side a
// under a body acceleration g.
constexpr double kDuctCentreline = 0.073671;  // u_c nu / (g a^2)
constexpr double kDuctFlowRate = 0.035144;    // Q nu / (g a^4)

// u_c and Q per figure unit, and how far the run went.
struct DuctResult {
    double centreline = 0, flowRate = 0;
    int steps = 0;
    bool converged = false;
};

double DuctFlowRate(const Model& m, int plane) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    double q = 0;
    for (int j = 0; j < cells.ny; ++j)
        for (int k = 0; k < cells.nz; ++k) {
            const FluidCell& c = cells(plane, j, k);
            if (!WholeFluid(m, c)) continue;
            q += c.velocity[0] * ClippedWidth(m, 1, j, m.domainMin[1], m.domainMax[1]) *
                 ClippedWidth(m, 2, k, m.domainMin[2], m.domainMax[2]);
        }
    return q;
}

// The diffusion number nu dt / h^2 sets dt: the implicit diffusion runs
// before the body acceleration enters at the step's end, so the steady
// state carries an offset that grows with dt.
int RunDuct(int across, int maxSteps, double diffusionNumber, const std::string& prefix) {
    // u_c near 1000 m/s, a = 1 m: the cell Reynolds number stays below 1.
    const Fluid fluid{1000.0, 1.0};
    const double g = 1000.0 * fluid.viscosity / kDuctCentreline;
    auto m = ImportBody("duct", fluid);
    if (!m) return 1;
    const double a = m->geometryExtent[1];
    if (!AddGroup(*m, kSurfacePeriodic, OnPlane(0, m->domainMin[0])) ||
        !AddGroup(*m, kSurfacePeriodic, OnPlane(0, m->domainMax[0])))
        return 1;
    m->boundarySettings.acceleration = {g, 0, 0};
    m->forcingAmplitude = m->boundarySettings.acceleration;
    m->stepsToInput = 10;
    const double h = a / across;
    if (!LayGrid(*m, {across / 2, across, across}, diffusionNumber * h * h / fluid.viscosity)) return 1;
    auto run = MakeRun(*m);
    const int plane = m->cellCount[0] / 2;
    DuctResult r;
    double previous = 0;
    const auto start = std::chrono::steady_clock::now();
    while (r.steps < maxSteps) {
        if (!Advance(*m, *run)) return 1;
        ++r.steps;
        const double q = DuctFlowRate(*m, plane);
        r.converged = r.steps > m->stepsToInput && std::fabs(q - previous) <= 1e-8 * std::fabs(q);
        previous = q;
        if (r.converged) break;
    }
    const double seconds = SecondsSince(start);
    const double scale = g * a * a / fluid.viscosity;
    const Vec3 axis{CentreOf(*m, 0, plane), 0.5 * (m->domainMin[1] + m->domainMax[1]),
                    0.5 * (m->domainMin[2] + m->domainMax[2])};
    r.centreline = Sample(*m, axis, [](const FluidCell& c) { return c.velocity[0]; }) / scale;
    r.flowRate = previous / (scale * a * a);
    Figure(prefix + "_centreline_velocity", r.centreline, "g*a^2/nu");
    Figure(prefix + "_centreline_velocity_error", 100 * (r.centreline / kDuctCentreline - 1), "%");
    Figure(prefix + "_flow_rate", r.flowRate, "g*a^4/nu");
    Figure(prefix + "_flow_rate_error", 100 * (r.flowRate / kDuctFlowRate - 1), "%");
    Figure(prefix + "_centreline_over_mean", r.centreline * a * a / std::max(r.flowRate * a * a, 1e-300), "");
    Figure(prefix + "_steps", r.steps, "steps");
    Figure(prefix + "_converged", r.converged ? 1 : 0, "(1 when dQ/Q < 1e-8 per step)");
    Figure(prefix + "_seconds", seconds, "s");
    GridFigures(*m, prefix);
    return 0;
}

// ---- Schaefer-Turek 3D-1Z ----

constexpr double kChannelHeight = 0.41, kDiameter = 0.1, kMaxInflow = 0.45;
constexpr double kMeanInflow = 4 * kMaxInflow / 9;
constexpr double kCylinderX = 0.5;

// The point of the channel's own coordinates (inlet, bottom, side wall at
// 0) in the centred grid.
Vec3 InGrid(const Model& m, const Vec3& channel) { return Add(channel, m.domainMin); }

double InflowProfile(double y, double z) {
    const double h = kChannelHeight;
    y = std::clamp(y, 0.0, h);
    z = std::clamp(z, 0.0, h);
    return 16 * kMaxInflow * y * z * (h - y) * (h - z) / (h * h * h * h);
}

void SetInflowProfile(Model& m) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        FluidCell& c = cells.data[n];
        if (c.cellKind != kCellInflow) continue;
        c.patchVelocity = {InflowProfile(c.centre[1] - m.domainMin[1], c.centre[2] - m.domainMin[2]), 0, 0};
    }
}

double DeltaP(const Model& m) {
    auto p = [](const FluidCell& c) { return c.pressure; };
    return Sample(m, InGrid(m, {0.45, 0.2, 0.205}), p) - Sample(m, InGrid(m, {0.55, 0.2, 0.205}), p);
}

// Slope at the wall (distance 0, value 0) of the parabola through the two
// nearest cell values at distances d1 < d2.
double WallSlope(double d1, double u1, double d2, double u2) {
    return (u1 * d2 * d2 - u2 * d1 * d1) / (d1 * d2 * (d2 - d1));
}

// Value at the wall by the line through the two nearest cell values.
double AtWall(double d1, double p1, double d2, double p2) { return p1 - (p2 - p1) * d1 / (d2 - d1); }

// The force of the fluid on the cylinder from the momentum balance of the
// channel section between the cell planes i1 and i2: the pressure,
// viscous normal stress and momentum flux through the two cross-sections,
// less the walls' shear (and, across the flow, their pressure) between
// them. x: drag, y: lift; per unit density.
Vec3 SectionForce(const Model& m, int i1, int i2, double nu) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    const double lo[3] = {m.domainMin[0], m.domainMin[1], m.domainMin[2]};
    const double hi[3] = {m.domainMax[0], m.domainMax[1], m.domainMax[2]};
    const double hx = m.cellSize[0];
    Vec3 force{};
    for (int side = 0; side < 2; ++side) {
        const int i = side == 0 ? i1 : i2;
        const double sign = side == 0 ? 1 : -1;
        for (int j = 1; j < cells.ny - 1; ++j)
            for (int k = 1; k < cells.nz - 1; ++k) {
                const FluidCell& c = cells(i, j, k);
                if (!WholeFluid(m, c)) continue;
                const double area = ClippedWidth(m, 1, j, lo[1], hi[1]) * ClippedWidth(m, 2, k, lo[2], hi[2]);
                const FluidCell& e = cells(i + 1, j, k);
                const FluidCell& w = cells(i - 1, j, k);
                const double ux = (e.velocity[0] - w.velocity[0]) / (2 * hx);
                const double vx = (e.velocity[1] - w.velocity[1]) / (2 * hx);
                const double uy = (cells(i, j + 1, k).velocity[0] - cells(i, j - 1, k).velocity[0]) /
                                  (2 * m.cellSize[1]);
                force[0] += sign * area * (c.pressure + c.velocity[0] * c.velocity[0] - 2 * nu * ux);
                force[1] += sign * area * (c.velocity[0] * c.velocity[1] - nu * (uy + vx));
            }
    }
    // Walls: for each wall the first two whole-fluid cells of every line
    // towards it, with trapezoid weights along x.
    for (int i = i1; i <= i2; ++i) {
        const double wx = (i == i1 || i == i2) ? hx / 2 : hx;
        for (int wallAxis = 1; wallAxis <= 2; ++wallAxis) {
            const int along = 3 - wallAxis;
            const int n = wallAxis == 1 ? cells.ny : cells.nz, nAlong = wallAxis == 1 ? cells.nz : cells.ny;
            for (int t = 1; t < nAlong - 1; ++t) {
                const double width = ClippedWidth(m, along, t, lo[along], hi[along]);
                for (int wall = 0; wall < 2; ++wall) {
                    // The two cells nearest the wall, counted inwards.
                    const int first = [&] {
                        for (int s = 0; s < n; ++s) {
                            const int idx = wall == 0 ? s : n - 1 - s;
                            const FluidCell& c = wallAxis == 1 ? cells(i, idx, t) : cells(i, t, idx);
                            if (WholeFluid(m, c)) return idx;
                        }
                        return -1;
                    }();
                    if (first < 0) continue;
                    const int second = first + (wall == 0 ? 1 : -1);
                    const FluidCell& c1 = wallAxis == 1 ? cells(i, first, t) : cells(i, t, first);
                    const FluidCell& c2 = wallAxis == 1 ? cells(i, second, t) : cells(i, t, second);
                    if (!WholeFluid(m, c2)) continue;
                    const double wallAt = wall == 0 ? lo[wallAxis] : hi[wallAxis];
                    const double d1 = std::fabs(CentreOf(m, wallAxis, first) - wallAt);
                    const double d2 = std::fabs(CentreOf(m, wallAxis, second) - wallAt);
                    const double area = wx * width;
                    force[0] -= area * nu * WallSlope(d1, c1.velocity[0], d2, c2.velocity[0]);
                    if (wallAxis == 2) {
                        force[1] -= area * nu * WallSlope(d1, c1.velocity[1], d2, c2.velocity[1]);
                    } else {
                        const double p = AtWall(d1, c1.pressure, d2, c2.pressure);
                        force[1] += (wall == 0 ? 1 : -1) * area * p;
                    }
                }
            }
        }
    }
    return force;
}

int RunSchaeferTurek(int perDiameter, double maxTime) {
    const Fluid fluid{1e-3, 1.0};
    auto m = ImportBody("channel", fluid, 1);
    if (!m) return 1;
    // The cylinder: an obstacle region of its own, owning the facets off
    // the channel's six walls.
    m->regions[2]->materialRow = 0;
    for (MeshElement& f : m->mesh->facets) {
        bool onWall = false;
        for (int axis = 0; axis < 3; ++axis)
            onWall = onWall || OnPlane(axis, m->domainMin[size_t(axis)])(f) || OnPlane(axis, m->domainMax[size_t(axis)])(f);
        if (!onWall) f.ownerRegion = 2;
    }
    if (!AddGroup(*m, kSurfaceInflow, OnPlane(0, m->domainMin[0])) ||
        !AddGroup(*m, kSurfaceFreeOutflow, OnPlane(0, m->domainMax[0])))
        return 1;
    m->boundarySettings.vectorMode = 1;
    m->boundarySettings.patchVelocity = {kMeanInflow, 0, 0};
    m->boundarySettings.initialVelocity = {kMeanInflow, 0, 0};
    m->stepsToInput = 10;
    const double h = kDiameter / perDiameter;
    const int along = int(std::lround(m->geometryExtent[0] / h));
    const int across = int(std::lround(m->geometryExtent[1] / h));
    // The upwind dissipation under AB3 needs sum_a |U_a| dt / h below about
    // 0.14; the flow round the cylinder reaches some 0.6 m/s along x and
    // 0.3 across.
    if (!LayGrid(*m, {along, across, across}, 0.12 * h)) return 1;
    auto run = MakeRun(*m, [&] { SetInflowProfile(*m); });
    const std::string prefix = "schaefer_turek_" + std::to_string(perDiameter);
    // Delta p one simulated second back, for its rate of change.
    std::vector<std::pair<double, double>> history;
    double rate = 1e30;
    const auto start = std::chrono::steady_clock::now();
    while (m->time < maxTime) {
        if (!Advance(*m, *run)) return 1;
        const double dp = DeltaP(*m);
        history.emplace_back(m->time, dp);
        if (m->time < 1) continue;
        const auto back = std::lower_bound(history.begin(), history.end(), std::make_pair(m->time - 1, -1e300));
        rate = std::fabs(dp - back->second) / std::max(std::fabs(dp), 1e-300) / (m->time - back->first);
        if (rate < 1e-3) break;
    }
    const double seconds = SecondsSince(start);
    const double nu = fluid.viscosity;
    const auto plane = [&](double x) { return int(std::lround((InGrid(*m, {x, 0, 0})[0] - m->gridMin[0]) / m->cellSize[0])); };
    const Vec3 force = SectionForce(*m, plane(kCylinderX - 0.15), plane(kCylinderX + 0.25), nu);
    const double coefficient = 2 / (fluid.density * kMeanInflow * kMeanInflow * kDiameter * kChannelHeight);
    const double dp = DeltaP(*m);
    Figure(prefix + "_delta_p", dp * fluid.density, "Pa");
    Figure(prefix + "_delta_p_vs_0.170", 100 * (dp / 0.170 - 1), "%");
    Figure(prefix + "_drag_coefficient", force[0] * fluid.density * coefficient, "");
    Figure(prefix + "_drag_coefficient_vs_6.18533", 100 * (force[0] * coefficient / 6.18533 - 1), "%");
    Figure(prefix + "_lift_coefficient", force[1] * fluid.density * coefficient, "");
    Figure(prefix + "_lift_reference", 0.009401, "");
    Figure(prefix + "_delta_p_rate", 100 * rate, "% per s");
    Figure(prefix + "_simulated_time", m->time, "s");
    Figure(prefix + "_steps", m->stepCount, "steps");
    Figure(prefix + "_seconds_per_step", seconds / std::max(m->stepCount, 1), "s");
    GridFigures(*m, prefix);
    return 0;
}

// ---- lid-driven cavity ----

Cavity CavityOf(int cells) {
    // Courant number about 0.3: 5e-4 s at 64 cells.
    return {cells, 0.1, 1.0, 0.01, 5e-4 * 64 / cells, 20};
}

// Bytes of the fields one pressure sweep must read and write per cell:
// pressure (read and written), Poisson source, radial metric and fluid
// fraction, material row and cell kind.
constexpr double kSweepBytesPerCell = 8 + 8 + 8 + 8 + 8 + 4 + 4;

// The cavity at the threads OMP_NUM_THREADS gives: 20 timed steps after
// the first, the time split, the sweeps, the pressure sweep's bandwidth,
// and the centreline profile at icoFoam's cell centres into `profile`.
int RunCavity(int n, const std::string& profile) {
    const Cavity c = CavityOf(n);
    auto m = ImportBody("cavity", {c.viscosity, 1.0});
    if (!m) return 1;
    if (!AddGroup(*m, kSurfaceInflow, OnPlane(1, m->domainMax[1]))) return 1;
    m->boundarySettings.vectorMode = 1;
    m->boundarySettings.patchVelocity = {c.lid, 0, 0};
    m->stepsToInput = 0;
    if (!LayGrid(*m, {n, n, n}, c.dt)) return 1;
    auto run = MakeRun(*m);
    if (!Advance(*m, *run)) return 1;
    m->stepWork = {};
    run->pressureSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < c.steps; ++s)
        if (!Advance(*m, *run)) return 1;
    const double seconds = SecondsSince(start), steps = c.steps;
    const std::string prefix = "cavity_" + std::to_string(n) + "_" + std::to_string(omp_get_max_threads()) + "t";
    const double perStep = seconds / steps;
    const long fluidCells = FluidCellCount(*m);
    Figure(prefix + "_seconds_per_step", perStep, "s");
    Figure(prefix + "_cell_updates_per_second", double(fluidCells) / perStep, "1/s");
    Figure(prefix + "_pressure_sweeps_per_step", double(m->stepWork.pressureSweeps) / steps, "");
    Figure(prefix + "_diffusion_sweeps_per_step", double(m->stepWork.diffusionSweeps) / steps, "");
    const double rhs = m->stepWork.rhsSeconds / steps, diffusion = m->stepWork.diffusionSeconds / steps;
    const double pressure = run->pressureSeconds / steps;
    Figure(prefix + "_split_rhs", rhs, "s/step");
    Figure(prefix + "_split_diffusion", diffusion, "s/step");
    Figure(prefix + "_split_pressure", pressure, "s/step");
    Figure(prefix + "_split_rest", perStep - rhs - diffusion - pressure, "s/step");
    // The sweep alone, on the final state.
    const int sweeps = 10;
    const auto sweepStart = std::chrono::steady_clock::now();
    for (int s = 0; s < sweeps; ++s) PressureSweepParallel(*m, m->primaryFluid, DefaultSweepBlocks());
    const double sweepSeconds = SecondsSince(sweepStart) / sweeps;
    const double swept = std::pow(double(n), 3);  // the cells 3 .. N - 5 of every axis
    Figure(prefix + "_pressure_sweep_seconds", sweepSeconds, "s");
    Figure(prefix + "_pressure_sweep_bandwidth", kSweepBytesPerCell * swept / sweepSeconds / 1e9, "GB/s");
    GridFigures(*m, prefix);
    if (!profile.empty()) {
        std::ofstream out(profile);
        const double h = c.side / n;
        for (int j = 0; j < n; ++j) {
            const Vec3 p = Add(m->domainMin, Vec3{c.side / 2, (j + 0.5) * h, c.side / 2});
            out << Sample(*m, p, [](const FluidCell& cell) { return cell.velocity[0]; }) << "\n";
        }
    }
    return 0;
}

// ---- STREAM-style triad ----

double TriadBandwidth(int threads) {
    const long n = 40'000'000;  // 3 x 320 MB, far beyond the caches
    const size_t count = size_t(n);
    std::vector<double> a(count), b(count, 1.0), c(count, 2.0);
    double best = 1e30;
    for (int repeat = 0; repeat < 5; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for num_threads(threads) schedule(static)
        for (long i = 0; i < n; ++i) a[size_t(i)] = b[size_t(i)] + 3.0 * c[size_t(i)];
        best = std::min(best, SecondsSince(start));
    }
    return 3.0 * 8 * double(n) / best / 1e9;
}

// ---- the parent ----

struct ChildResult {
    bool ok = false;
    std::map<std::string, double> figures;
    double peakBytes = 0;
};

// Runs this program with --child and the arguments, prints its figures and
// keeps them by name.
ChildResult RunChild(const std::vector<std::string>& args, int threads) {
    ChildResult r;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return r;
    self[length] = 0;
    std::vector<std::string> argv = {self, "--child"};
    argv.insert(argv.end(), args.begin(), args.end());
    const bench::Run run = bench::RunProcess(argv, ".", true, {"OMP_NUM_THREADS=" + std::to_string(threads)});
    std::fputs(run.output.c_str(), stdout);
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) r.figures[line.substr(0, colon)] = std::atof(line.c_str() + colon + 2);
    }
    r.peakBytes = 1024.0 * double(run.peakKb);
    r.ok = run.ok;
    if (!run.ok) std::printf("# %s %s: the child failed\n", args[0].c_str(), args.size() > 1 ? args[1].c_str() : "");
    return r;
}

void MemoryFigures(const ChildResult& r, const std::string& prefix) {
    if (!r.ok) return;
    Figure(prefix + "_peak_memory", r.peakBytes / 1e6, "MB");
    Figure(prefix + "_peak_memory_per_grid_cell", r.peakBytes / r.figures.at(prefix + "_grid_cells"), "B");
    Figure(prefix + "_peak_memory_per_fluid_cell", r.peakBytes / r.figures.at(prefix + "_fluid_cells"), "B");
}

void Duct(bool longRun) {
    std::vector<int> sizes = {16, 32};
    if (longRun) sizes.push_back(64);
    Figure("duct_series_centreline_velocity", kDuctCentreline, "g*a^2/nu");
    Figure("duct_series_flow_rate", kDuctFlowRate, "g*a^4/nu");
    Figure("duct_series_centreline_over_mean", kDuctCentreline / kDuctFlowRate, "");
    // A series per diffusion number: a tenth of dt shows the time step's
    // share of the error. The 16-cell grids run fastest on one thread.
    struct Series {
        const char* diffusionNumber;
        const char* suffix;
        std::vector<int> sizes;
    };
    const Series series[] = {{"1", "", sizes}, {"0.1", "_tenth_dt", {16, 32}}};
    for (const Series& each : series) {
        std::vector<std::pair<int, ChildResult>> results;
        for (int n : each.sizes) {
            const std::string prefix = "duct_" + std::to_string(n) + each.suffix;
            Figure(prefix + "_diffusion_number", std::atof(each.diffusionNumber), "(nu dt / h^2)");
            ChildResult r = RunChild({"duct", std::to_string(n), std::to_string(longRun ? 400000 : 40000),
                                      each.diffusionNumber, prefix},
                                     n > 16 ? 4 : 1);
            MemoryFigures(r, prefix);
            if (r.ok) results.emplace_back(n, std::move(r));
        }
        for (size_t s = 1; s < results.size(); ++s) {
            const auto& [coarse, a] = results[s - 1];
            const auto& [fine, b] = results[s];
            const std::string name =
                "duct_order_" + std::to_string(coarse) + "_" + std::to_string(fine) + each.suffix;
            for (const char* figure : {"centreline_velocity", "flow_rate"}) {
                auto error = [&](const ChildResult& r, int n) {
                    const std::string key = "duct_" + std::to_string(n) + each.suffix + "_" + figure + "_error";
                    return std::fabs(r.figures.at(key));
                };
                const double ratio = error(a, coarse) / error(b, fine);
                Figure(name + "_" + figure, std::log(ratio) / std::log(double(fine) / coarse), "");
            }
        }
    }
}

void SchaeferTurek(bool longRun) {
    const int perDiameter = longRun ? 20 : 10;
    Figure("schaefer_turek_reference_drag_coefficient", 6.18533, "");
    Figure("schaefer_turek_reference_lift_coefficient", 0.009401, "");
    Figure("schaefer_turek_1996_delta_p_low", 0.165, "Pa");
    Figure("schaefer_turek_1996_delta_p_high", 0.175, "Pa");
    const ChildResult r =
        RunChild({"schaefer-turek", std::to_string(perDiameter), longRun ? "200" : "3"}, 8);
    MemoryFigures(r, "schaefer_turek_" + std::to_string(perDiameter));
}

std::vector<double> ReadProfile(const std::string& path) {
    std::vector<double> values;
    std::ifstream in(path);
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

void CavityThroughput(bool longRun, double triad1, double triad8) {
    std::vector<int> sizes = {64};
    if (longRun) sizes.push_back(100);
    const std::optional<std::string> bashrc = OpenFoamBashrc();
    const bool peer = bashrc && bench::FindTool("time");
    if (!bashrc)
        std::printf("# the icoFoam peer needs Debian's openfoam package (scripts/setup --bench): skipped\n");
    else if (!peer)
        std::printf("# the icoFoam peer needs GNU time, Debian's time package (scripts/setup --bench): skipped\n");
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_flow_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    const std::string work = pattern;
    for (int n : sizes) {
        const std::string size = std::to_string(n);
        const std::string profile = work + "/profile_" + size;
        std::map<int, ChildResult> ours;
        for (int threads : {1, 8}) {
            ours[threads] = RunChild({"cavity", size, threads == 1 ? profile : ""}, threads);
            MemoryFigures(ours[threads], "cavity_" + size + "_" + std::to_string(threads) + "t");
        }
        auto figure = [&](int threads, const std::string& name) {
            const auto& f = ours[threads].figures;
            const auto it = f.find("cavity_" + size + "_" + std::to_string(threads) + "t_" + name);
            return it == f.end() ? 0.0 : it->second;
        };
        const double speedUp = figure(1, "seconds_per_step") / std::max(figure(8, "seconds_per_step"), 1e-300);
        Figure("cavity_" + size + "_speed_up_1_to_8", speedUp, "");
        Figure("cavity_" + size + "_sweep_bandwidth_8t_over_triad_8t", 100 * figure(8, "pressure_sweep_bandwidth") / triad8, "%");
        Figure("cavity_" + size + "_speed_up_aim_triad_ratio", triad8 / triad1, "");
        if (!peer) continue;
        const Cavity c = CavityOf(n);
        for (int ranks : {1, 8}) {
            const std::string dir = work + "/icofoam_" + size + "_" + std::to_string(ranks);
            mkdir(dir.c_str(), 0755);
            const PeerRun peer = RunIcoFoam(*bashrc, dir, c, ranks);
            const std::string prefix = "icofoam_" + size + "_" + std::to_string(ranks) + "r";
            if (!peer.ok) {
                std::printf("# %s: icoFoam failed, see %s\n", prefix.c_str(), dir.c_str());
                continue;
            }
            const double cells = std::pow(double(n), 3);
            Figure(prefix + "_seconds_per_step", peer.secondsPerStep, "s");
            Figure(prefix + "_cell_updates_per_second", cells / peer.secondsPerStep, "1/s");
            Figure(prefix + "_peak_memory", peer.peakBytes / 1e6, "MB");
            Figure(prefix + "_peak_memory_per_cell", peer.peakBytes / cells, "B");
            const double oursRate = figure(ranks, "cell_updates_per_second");
            Figure("cavity_" + size + "_" + std::to_string(ranks) + "_cell_updates_over_icofoam",
                   oursRate * peer.secondsPerStep / cells, "");
            if (ranks == 1) {
                const std::vector<double> program = ReadProfile(profile);
                double largest = 0;
                for (size_t j = 0; j < program.size() && j < peer.centreline.size(); ++j)
                    largest = std::max(largest, std::fabs(program[j] - peer.centreline[j]));
                if (program.size() == peer.centreline.size())
                    Figure("cavity_" + size + "_centreline_u_largest_difference", largest / c.lid, "U");
            }
        }
    }
    std::string command = "rm -rf '" + work + "'";
    if (std::system(command.c_str()) != 0) std::printf("# could not remove %s\n", work.c_str());
}

int Child(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[2] : "";
    const int size = argc > 3 ? std::atoi(argv[3]) : 0;
    if (kind == "duct")
        return argc > 6 ? RunDuct(size, std::atoi(argv[4]), std::atof(argv[5]), argv[6]) : 2;
    if (kind == "schaefer-turek") return RunSchaeferTurek(size, argc > 4 ? std::atof(argv[4]) : 30);
    if (kind == "cavity") return RunCavity(size, argc > 4 ? argv[4] : "");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child(argc, argv);
    bool longRun = false;
    std::string only;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--long") == 0) {
            longRun = true;
        } else if (std::strcmp(argv[a], "--case") == 0 && a + 1 < argc) {
            only = argv[++a];
        } else {
            std::fprintf(stderr, "usage: %s [--long] [--case duct|schaefer-turek|cavity|triad]\n", argv[0]);
            return 2;
        }
    }
    auto wanted = [&](const char* name) { return only.empty() || only == name; };
    double triad1 = 0, triad8 = 0;
    if (wanted("triad") || wanted("cavity")) {
        triad1 = TriadBandwidth(1);
        triad8 = TriadBandwidth(8);
        Figure("triad_bandwidth_1t", triad1, "GB/s");
        Figure("triad_bandwidth_8t", triad8, "GB/s");
        Figure("triad_ratio_8t_over_1t", triad8 / triad1, "");
    }
    if (wanted("duct")) Duct(longRun);
    if (wanted("schaefer-turek")) SchaeferTurek(longRun);
    if (wanted("cavity")) CavityThroughput(longRun, triad1, triad8);
    return 0;
}
