/*
 * Saves a small model, appends one changed frame, opens the file into a fresh model and replays
 * it. The grid and lattice are set up before the save, and the append needs the end tag position
 * that the save leaves in the model.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "files/data.h"
#include "model/lattice.h"

namespace norvanta {
namespace {

TEST(DsfSmoke, SaveAppendOpenKeepsFrames) {
    auto model = std::make_unique<Model>();
    model->meshNumber = {2, 3, 4};
    // Gives 9, 10 and 11 cells, so cell (1, 2, 3) used below lies inside the grid.
    for (int a = 0; a < 3; ++a) model->cellCount[size_t(a)] = model->meshNumber[size_t(a)] + 7;
    model->cellSize = {0.1, 0.1, 0.1};
    ASSERT_TRUE(AllocateCellGrid(*model));
    ASSERT_TRUE(InitializeLattice(*model));
    model->regionCount = 3;
    const std::string path = (std::filesystem::temp_directory_path() / "norvanta-smoke.dsf").string();
    Data data;
    ASSERT_TRUE(data.SaveDsf(*model, path));
    model->fluidGrid(1, 2, 3).pressure = 7.5;
    model->time = 0.5;
    model->stepCount = 3;
    ASSERT_TRUE(data.AppendDsfFrame(*model, model->endTagPos));
    EXPECT_EQ(std::filesystem::file_size(path), size_t(model->endTagPos) + 4);

    auto opened = std::make_unique<Model>();
    Status s = Data().OpenDsf(*opened, path);
    ASSERT_TRUE(s) << s.reason();
    ASSERT_EQ(opened->frames.size(), 2u);
    EXPECT_EQ(opened->regionCount, 3);
    EXPECT_TRUE(opened->gridAllocated);
    // 0.1 falls before the appended frame, so that one is loaded.
    EXPECT_FLOAT_EQ(LoadFrameAtTime(*opened, 0.1), 0.5f);
    EXPECT_FLOAT_EQ(opened->fluidGrid(1, 2, 3).pressure, 7.5f);
    EXPECT_EQ(LoadFrameAtTime(*opened, 1.0), -1.0);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace norvanta
