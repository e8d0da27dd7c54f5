// The cell loops' inclusive ranges and their reductions, for several team
// sizes.
#include "solver/parallel_for.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

namespace norvanta {
namespace {

class ParallelForThreads : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { omp_set_num_threads(GetParam()); }
    // The OpenMP thread count outlives the test that sets it, so without this later tests in the
    // same binary would run with the last team size.
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }
};

TEST_P(ParallelForThreads, VisitsEveryIndexOfTheInclusiveRangeOnce) {
    std::vector<int> visits(40, 0);
    // Each index writes its own element, so the unsynchronised increments do not race as long as
    // no index is handed out twice.
    ParallelFor(3, 36, [&](int n) { ++visits[size_t(n)]; });
    for (int n = 0; n < 40; ++n) EXPECT_EQ(visits[size_t(n)], n >= 3 && n <= 36 ? 1 : 0) << n;
    ParallelFor(5, 4, [&](int n) { ++visits[size_t(n)]; });
    // An upper bound below the lower one is an empty range: the 2 is one visit each to 4 and 5
    // from the first loop.
    EXPECT_EQ(visits[4] + visits[5], 2);
}

TEST_P(ParallelForThreads, LargestValueIgnoresNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto value = [&](int n) { return n == 17 ? nan : std::sin(n * 0.7) * n; };
    double expected = 0.25;
    for (int n = 2; n <= 60; ++n)
        if (value(n) > expected) expected = value(n);
    // Exact equality holds because a maximum picks one of its inputs and rounds nothing, whatever
    // the team size.
    EXPECT_EQ(ParallelMax(2, 60, 0.25, value), expected);
    // The third argument also takes part in the maximum: 1e9 exceeds every |value| <= 60, and an
    // empty range returns it unchanged.
    EXPECT_EQ(ParallelMax(2, 60, 1e9, value), 1e9);
    EXPECT_EQ(ParallelMax(7, 6, -1.0, value), -1.0);
}

TEST_P(ParallelForThreads, CountsSumOverTheRange) {
    EXPECT_EQ(ParallelCount<long>(1, 100, [](int n) { return long(n % 3 == 0); }), 33);
    EXPECT_EQ(ParallelCount<int>(0, -1, [](int) { return 1; }), 0);
}

// Teams of 7 and 16 divide none of the ranges of 34, 59 and 100 indices evenly.
INSTANTIATE_TEST_SUITE_P(Teams, ParallelForThreads, ::testing::Values(1, 2, 7, 16));

}  // namespace
}  // namespace norvanta
