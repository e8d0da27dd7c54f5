#pragma once
// The peer of the cavity throughput: OpenFOAM's icoFoam from Debian's
// openfoam package, on a blockMesh cube of the same cell count, serial and
// on 8 ranks, from the case templates in bench/flow/icofoam.
#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_processes.h"

namespace norvanta::flow_bench {

struct Cavity {
    int cells;         // per side
    double side;       // m
    double lid;        // m/s
    double viscosity;  // m2/s
    double dt;         // s
    int steps;         // after the first
};

// The package's environment script, found as `dpkg -L openfoam` lists it.
inline std::optional<std::string> OpenFoamBashrc() {
    const std::optional<std::string> dpkg = bench::FindTool("dpkg");
    if (!dpkg) return std::nullopt;
    const bench::Run listed = bench::RunProcess({*dpkg, "-L", "openfoam"}, ".", true);
    if (!listed.ok) return std::nullopt;
    std::istringstream lines(listed.output);
    std::string line;
    const std::string suffix = "/etc/bashrc";
    while (std::getline(lines, line))
        if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            return line;
    return std::nullopt;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void ReplaceAll(std::string& text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

inline std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The case folder `dir` from the templates, with this cavity's values.
inline bool WriteCase(const std::string& dir, const Cavity& c) {
    const char* files[] = {"0/U", "0/p", "constant/transportProperties", "system/blockMeshDict",
                           "system/controlDict", "system/fvSchemes", "system/fvSolution",
                           "system/decomposeParDict"};
    for (const char* sub : {"", "/0", "/constant", "/system"}) mkdir((dir + sub).c_str(), 0755);
    const int steps = c.steps + 1;
    for (const char* file : files) {
        std::string text = ReadText(std::string(NORVANTA_BENCH_DIR) + "/flow/icofoam/" + file);
        if (text.empty()) return false;
        ReplaceAll(text, "@N@", std::to_string(c.cells));
        ReplaceAll(text, "@SIDE@", Number(c.side));
        ReplaceAll(text, "@LID@", Number(c.lid));
        ReplaceAll(text, "@NU@", Number(c.viscosity));
        ReplaceAll(text, "@DT@", Number(c.dt));
        ReplaceAll(text, "@STEPS@", std::to_string(steps));
        ReplaceAll(text, "@END@", Number(c.dt * steps));
        std::ofstream out(dir + "/" + file);
        out << text;
        if (!out) return false;
    }
    return true;
}

struct PeerRun {
    bool ok = false;
    double secondsPerStep = 0;  // from the log's ExecutionTime, step 2 on
    double peakBytes = 0;       // summed over the ranks
    std::vector<double> centreline;  // u on x = z = side / 2, bottom to top
};

// ExecutionTime after each step of an icoFoam log.
inline std::vector<double> ExecutionTimes(const std::string& log) {
    std::vector<double> times;
    const std::string key = "ExecutionTime = ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
        times.push_back(std::atof(log.c_str() + at + key.size()));
    return times;
}

// The internal field of the last written time's U, cells ordered x fastest.
inline std::vector<std::array<double, 3>> ReadVelocity(const std::string& dir, double endTime) {
    std::vector<std::array<double, 3>> u;
    std::string text = ReadText(dir + "/" + Number(endTime) + "/U");
    const size_t field = text.find("internalField");
    if (field == std::string::npos) return u;
    const size_t open = text.find('(', text.find("List<vector>", field));
    if (open == std::string::npos) return u;
    const size_t close = text.find("\n)", open);
    std::string list = text.substr(open + 1, close - open - 1);
    for (char& ch : list)
        if (ch == '(' || ch == ')') ch = ' ';
    std::istringstream in(list);
    std::array<double, 3> v;
    while (in >> v[0] >> v[1] >> v[2]) u.push_back(v);
    return u;
}

inline std::vector<double> Centreline(const std::vector<std::array<double, 3>>& u, int n) {
    std::vector<double> line;
    if (u.size() != size_t(n) * n * n || n % 2 != 0) return line;
    auto at = [&](int i, int j, int k) { return u[size_t(i + n * (j + size_t(n) * k))][0]; };
    const int a = n / 2 - 1, b = n / 2;
    for (int j = 0; j < n; ++j)
        line.push_back((at(a, j, a) + at(b, j, a) + at(a, j, b) + at(b, j, b)) / 4);
    return line;
}

// blockMesh, then icoFoam serial (ranks 1) or decomposePar and icoFoam on
// `ranks` MPI ranks, each under GNU time for its peak resident size.
inline PeerRun RunIcoFoam(const std::string& bashrc, const std::string& dir, const Cavity& c, int ranks) {
    PeerRun run;
    const std::optional<std::string> bash = bench::FindTool("bash");
    // GNU time by its path: in bash the bare word is the shell's keyword.
    const std::optional<std::string> time = bench::FindTool("time");
    if (!bash || !time || !WriteCase(dir, c)) return run;
    std::string script = "set -e; . '" + bashrc + "' >/dev/null 2>&1 || true; blockMesh >log.blockMesh 2>&1; ";
    const std::string timed = *time + " -f %M -o";
    if (ranks == 1) {
        script += timed + " memory.0 icoFoam >log.icoFoam 2>&1";
    } else {
        script += "decomposePar -force >log.decomposePar 2>&1; mpirun --allow-run-as-root -np " +
                  std::to_string(ranks) + " sh -c '" + timed +
                  " memory.$OMPI_COMM_WORLD_RANK icoFoam -parallel' >log.icoFoam 2>&1";
    }
    if (!bench::RunProcess({*bash, "-c", script}, dir, false).ok) return run;
    const std::vector<double> times = ExecutionTimes(ReadText(dir + "/log.icoFoam"));
    if (times.size() < size_t(c.steps) + 1) return run;
    run.secondsPerStep = (times.back() - times.front()) / double(times.size() - 1);
    for (int r = 0; r < ranks; ++r) {
        const std::string text = ReadText(dir + "/memory." + std::to_string(r));
        // GNU time writes a line of its own first when the program failed.
        const size_t last = text.find_last_not_of("\n");
        const size_t line = text.rfind('\n', last);
        run.peakBytes += 1024.0 * std::atof(text.c_str() + (line == std::string::npos ? 0 : line + 1));
    }
    if (ranks == 1) run.centreline = Centreline(ReadVelocity(dir, c.dt * (c.steps + 1)), c.cells);
    run.ok = run.peakBytes > 0;
    return run;
}

}  // namespace norvanta::flow_bench
