/*
 * Runs CancelImport on models with an allocated 8 x 8 x 8 grid and looks at what it changed. The
 * first test goes through three formats, which differ in whether the grid is released and the mesh
 * flags are cleared, while the lights and zoom come out alike. The second sets the running flag
 * and expects the grid and zoom untouched.
 */
#include <gtest/gtest.h>

#include <memory>

#include "files/data.h"
#include "model/lattice.h"

namespace norvanta {
namespace {

// A cancelled dialog runs what the import does before it and places the
// lights and zoom from the current box.
TEST(CancelImport, RunsTheStepsBeforeTheDialogAndPlacesTheView) {
    struct Case {
        ImportFormat format;
        bool releasesGrid;
        bool clearsMeshFlags;
    };
    const Case cases[] = {
        {ImportFormat::Stl, true, false},
        {ImportFormat::Gmsh, true, true},
        {ImportFormat::Z88, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        auto model = std::make_unique<Model>();
        model->cellCount = {8, 8, 8};
        model->cellSize = {0.1, 0.1, 0.1};
        ASSERT_TRUE(AllocateCellGrid(*model));
        model->threeDimensionalMesh = true;
        model->solveVelocity = true;
        model->gridMin = {-1, -2, -3};
        model->gridMax = {1, 2, 3};
        // Differs from the expected 10, so a zoom left alone is noticed.
        model->view.zoom = 3;
        Data().CancelImport(*model, c.format);
        EXPECT_EQ(model->gridAllocated, !c.releasesGrid);
        EXPECT_EQ(model->threeDimensionalMesh, !c.clearsMeshFlags);
        EXPECT_EQ(model->solveVelocity, !c.clearsMeshFlags);
        EXPECT_EQ(model->view.zoom, 10.0f);
        // The two lights sit at 1.5 times the box corners: -1, -2, -3 becomes -1.5, -3, -4.5.
        EXPECT_EQ(model->view.lightPositions[0], (std::array<float, 4>{-1.5f, -3.0f, -4.5f, 1.0f}));
        EXPECT_EQ(model->view.lightPositions[1], (std::array<float, 4>{1.5f, 3.0f, 4.5f, 1.0f}));
        EXPECT_TRUE(model->importPath.empty());
    }
}

TEST(CancelImport, DoesNothingWhileACalculationRuns) {
    auto model = std::make_unique<Model>();
    model->cellCount = {8, 8, 8};
    model->cellSize = {0.1, 0.1, 0.1};
    ASSERT_TRUE(AllocateCellGrid(*model));
    model->running = true;
    model->view.zoom = 3;
    Data().CancelImport(*model, ImportFormat::Stl);
    EXPECT_TRUE(model->gridAllocated);
    EXPECT_EQ(model->view.zoom, 3.0f);
}

}  // namespace
}  // namespace norvanta
