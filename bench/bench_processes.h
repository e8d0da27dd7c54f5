#pragma once
// Peer tools of the benchmarks: found on the PATH and run as processes whose
// wall time and peak resident size are measured.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace norvanta::bench {

inline std::optional<std::string> FindTool(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

struct Run {
    bool ok = false;
    double seconds = 0;     // wall time of the whole process
    long peakKb = 0;        // its ru_maxrss
    std::string output;     // its standard output, when captured
};

// Runs argv with a fixed argument vector (no shell), in folder dir, with
// standard error discarded, standard output captured or discarded, and the
// given variables ("NAME=value") added to the environment.
inline Run RunProcess(const std::vector<std::string>& argv, const std::string& dir, bool capture,
                      const std::vector<std::string>& environment = {}) {
    int pipeFds[2] = {-1, -1};
    if (capture && pipe(pipeFds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        dup2(capture ? pipeFds[1] : devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (capture) close(pipeFds[0]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Run run;
    if (capture) {
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(got));
        close(pipeFds[0]);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

}  // namespace norvanta::bench
