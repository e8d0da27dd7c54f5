// The incompressible step's proofs at full size, with their run times:
// hydrostatic rest in a closed box of 16 cells a side over 1,000 steps, the
// Taylor-Green vortex at 32 cells per wavelength, and circular Couette flow
// at 16 and 32 cells across the gap with two time increments.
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
    bool couetteRan = true;
    struct CouetteCase {
        int cells;
        double cellsPerStep;
    };
    for (const CouetteCase c : {CouetteCase{16, 1.0 / 20}, CouetteCase{32, 1.0 / 20}, CouetteCase{32, 1.0 / 40}}) {
        start = std::chrono::steady_clock::now();
        const CouetteResult couette = RunCouette(c.cells, 0.75, c.cellsPerStep);
        std::printf("circular Couette, %d cells across, dt = h / (%.0f U): %s, mid-gap %.4f U (exact 0.3889), "
                    "largest deviation %.4f U, last step's change %.2g U, %d steps, %.1f s\n",
                    c.cells, 1 / c.cellsPerStep, couette.stepped ? "ran" : "FAILED", couette.midGap,
                    couette.deviation, couette.change, couette.steps, Seconds(start));
        couetteRan = couetteRan && couette.stepped;
    }
    return rest.stepped && decay.stepped && couetteRan ? 0 : 1;
}
