// A pick whose group would hold more than 100,000 faces is taken back, and
// the view says why.
#include "tests/view/view_fixture.h"

namespace norvanta::test {
namespace {

class SelectionLimit : public ViewTest {};

TEST_F(SelectionLimit, AGroupOfMoreThan100000FacesIsRefused) {
    FemMesh& mesh = LoadFluid({0.3, 0.4, 0.1});
    AddGrid(mesh, 250, 201, 1e-3);  // 100,500 connected coplanar faces
    view_->SetSelectionCalls();
    QStringList said;
    QObject::connect(view_.get(), &CPickOpenGLView::statusMessage, [&said](const QString& text) { said << text; });
    Frame();
    const uint32_t names[CPickOpenGLView::kPickNames] = {0, CPickOpenGLView::kFaceCategoryName, 777};
    view_->DrawScene(CPickOpenGLView::kStorePick, names);
    Frame();
    EXPECT_EQ(mesh.facets[777].surfaceType, 0);
    EXPECT_EQ(view_->faceStates()[777], 0u);
    EXPECT_EQ(model().selectionGroups->groupCount, 0);
    EXPECT_EQ(said, QStringList{"A selection group holds at most 100000 faces."});
}

}  // namespace
}  // namespace norvanta::test
