// Checked builds stop on a grid index one past either end of an axis.
#include <gtest/gtest.h>

#include "model/flow_grid.h"

namespace norvanta {
namespace {

#ifdef NORVANTA_CHECK_INDICES
TEST(GridIndexDeathTest, OffsetsOnePastEitherEndStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FlowGrid grid;
    ASSERT_TRUE(grid.Allocate({4, 5, 6}));
    const GridView<FluidCell> cells = grid.view();
    EXPECT_NO_FATAL_FAILURE(cells(3, 4, 5));
    EXPECT_DEATH(cells(-1, 0, 0), "index i = -1");
    EXPECT_DEATH(cells(0, 5, 0), "index j = 5");
    EXPECT_DEATH(cells(0, 0, 6), "index k = 6");
    EXPECT_DEATH(grid.Hits(cells.size(), 0), "index cell");
    EXPECT_DEATH(grid.Hits(0, 3), "index layer = 3");
}
#endif

}  // namespace
}  // namespace norvanta
