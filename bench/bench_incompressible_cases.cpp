// The incompressible step's proofs at full size, with their run times:
// hydrostatic rest in a closed box of 16 cells a side over 1,000 steps and
// the Taylor-Green vortex at 32 cells per wavelength.
#include <chrono>
#include <cstdio>

#include "tests/solver/flow_cases.h"

namespace {

using namespace norvanta::flow_cases;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    auto start = std::chrono::steady_clock::now();
    const RestResult rest = RunHydrostaticRest(16, 1000);
    std::printf("hydrostatic rest, 16 cells, 1000 steps: %s, largest speed %.3g (step 500: %.3g), "
                "1%% of g t %.3g, gradient error %.3g, %.1f s\n",
                rest.stepped ? "ran" : "FAILED", rest.speed, rest.speedAtHalf, 0.01 * rest.gt,
                rest.gradientError, Seconds(start));
    start = std::chrono::steady_clock::now();
    const DecayResult decay = RunTaylorGreen(32);
    std::printf("Taylor-Green, 32 cells per wavelength: %s, amplitude / exact %.5f at t = %.4f, %.1f s\n",
                decay.stepped ? "ran" : "FAILED", decay.ratio, decay.time, Seconds(start));
    return rest.stepped && decay.stepped ? 0 : 1;
}
