#pragma once
// The solver's cell loops: an inclusive index range split into contiguous
// blocks, one per OpenMP thread. A body that writes only what its own index
// owns gives the same result for any number of threads; the reductions are
// exact in any order (a maximum, a sum of integers), so they do too.
#include <concepts>

namespace norvanta {

// body(n) for n in first .. last.
template <class Body>
void ParallelFor(int first, int last, Body body) {
#pragma omp parallel for schedule(static)
    for (int n = first; n <= last; ++n) body(n);
}

// The largest of init and body(n) for n in first .. last. A NaN from a body
// never raises it.
template <class Body>
double ParallelMax(int first, int last, double init, Body body) {
    double largest = init;
#pragma omp parallel for schedule(static) reduction(max : largest)
    for (int n = first; n <= last; ++n) {
        const double value = body(n);
        if (value > largest) largest = value;
    }
    return largest;
}

// The sum of the counts body(n) for n in first .. last.
template <std::integral Count, class Body>
Count ParallelCount(int first, int last, Body body) {
    Count total = 0;
#pragma omp parallel for schedule(static) reduction(+ : total)
    for (int n = first; n <= last; ++n) total += body(n);
    return total;
}

}  // namespace norvanta
