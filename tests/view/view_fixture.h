#pragma once
// A 3D view on a host of the test's own, shown in a window of known size.
#include <gtest/gtest.h>

#include <memory>

#include "model/vec_ops.h"
#include "tests/gui_support/gui_test.h"
#include "view/text_view.h"

namespace norvanta::test {

class TestHost : public ViewHost {
public:
    Model* model() override { return model_.get(); }
    void RefreshResults() override { ++refreshes; }
    int selectionMode() const override { return mode; }
    void ShowSolveFailure(const std::string& reason) override { solveFailures.push_back(reason); }

    std::unique_ptr<Model> model_ = std::make_unique<Model>();
    int mode = 0;
    int refreshes = 0;
    std::vector<std::string> solveFailures;
};

// Counts the scene calls so that tests see one per frame.
class CountingView : public CTextView {
public:
    using CTextView::CTextView;
    void DrawScene(uint32_t mode, const uint32_t* names) override {
        if (mode == kFrame) ++frames;
        CTextView::DrawScene(mode, names);
    }
    int frames = 0;
};

inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "view_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);  // lives to the end
    return *application;
}

// A fluid geometry of facets drawn pickable, scaled to the half extent given.
inline FemMesh& LoadFluid(Model& m, const Vec3& halfExtent) {
    m.mesh = std::make_unique<FemMesh>();
    m.analysisKind = AnalysisKind::Fluid;
    m.halfExtent = halfExtent;
    for (size_t c = 0; c < 3; ++c) {
        m.gridMin[c] = -halfExtent[c];
        m.gridMax[c] = halfExtent[c];
        m.view.lightPositions[0][c] = float(-1.5 * halfExtent[c]);
        m.view.lightPositions[1][c] = float(1.5 * halfExtent[c]);
    }
    m.view.lightPositions[0][3] = m.view.lightPositions[1][3] = 1;
    m.geometryPresent = true;
    m.freshGeometry = true;
    m.view.geometryLoaded = true;
    return *m.mesh;
}

class ViewTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        TestApplication();
        view_ = std::make_unique<CountingView>(host_);
        view_->resize(kWidth, kHeight);
        view_->show();
        ASSERT_TRUE(WaitExposed(*view_));
        ASSERT_EQ(view_->devicePixelRatioF(), 1.0) << "the pixel positions below assume no scaling";
    }
    void TearDown() override { view_.reset(); }

    Model& model() { return *host_.model_; }

    FemMesh& LoadFluid(const Vec3& halfExtent) { return test::LoadFluid(model(), halfExtent); }

    // One synchronous frame, then what it showed.
    QImage Frame() {
        view_->OnDraw();
        return ReadPixels(*view_);
    }

    TestHost host_;
    std::unique_ptr<CountingView> view_;
};

}  // namespace norvanta::test
