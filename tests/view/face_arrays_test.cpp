// The picture's pickable faces go out from arrays, run by run of one look;
// the selection render draws them one by one under their names. Both must
// show the same pixels.
#include <cmath>

#include "tests/view/view_fixture.h"

namespace norvanta::test {
namespace {

// A frame that draws its faces one after the other, as the selection render
// does, when `oneByOne` is set: with nothing to advance or show, a frame is
// its projection and the faces.
class FacePathView : public CTextView {
public:
    using CTextView::CTextView;
    void DrawScene(uint32_t mode, const uint32_t* names) override {
        if (mode != kFrame || !oneByOne) return CTextView::DrawScene(mode, names);
        SetupProjection();
        LoadProjection();
        glEnable(GL_DEPTH_TEST);
        CTextView::DrawScene(kSelectionRender, names);
    }
    bool oneByOne = false;
};

// A sphere of radius r as slices x stacks quads, two facets each.
void AddSphere(FemMesh& mesh, const Vec3& c, double r, int slices, int stacks) {
    auto point = [&](int i, int j) {
        const double phi = M_PI * j / stacks, theta = 2 * M_PI * i / slices;
        return Vec3{c[0] + r * std::sin(phi) * std::cos(theta), c[1] + r * std::sin(phi) * std::sin(theta),
                    c[2] + r * std::cos(phi)};
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            AppendTriangle(mesh, point(i, j), point(i + 1, j), point(i + 1, j + 1), 0);
            AppendTriangle(mesh, point(i, j), point(i + 1, j + 1), point(i, j + 1), 0);
        }
}

class FaceArraysTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        view_ = std::make_unique<FacePathView>(host_);
        view_->resize(640, 480);
        view_->show();
        ASSERT_TRUE(WaitExposed(*view_));
    }

    // Selects faces as clicks would, one stored pick a frame, in each
    // selection mode in turn.
    void Select(const std::vector<uint32_t>& ordinals) {
        const int modes[] = {0, 1, 4, 5, 2};
        for (size_t k = 0; k < ordinals.size(); ++k) {
            host_.mode = modes[k % std::size(modes)];
            const uint32_t names[CPickOpenGLView::kPickNames] = {2, CPickOpenGLView::kFaceCategoryName, ordinals[k]};
            view_->DrawScene(CPickOpenGLView::kStorePick, names);
            view_->OnDraw();
        }
        host_.mode = 0;
    }

    size_t Selected() const {
        size_t selected = 0;
        for (uint32_t s : view_->faceStates()) selected += s != 0;
        return selected;
    }

    // The picture both ways; the number of pixels that differ.
    int DifferingPixels(const char* what) {
        view_->oneByOne = false;
        view_->OnDraw();
        const QImage fromArrays = ReadPixels(*view_);
        view_->oneByOne = true;
        view_->OnDraw();
        const QImage oneByOne = ReadPixels(*view_);
        EXPECT_GT(CountNot(fromArrays, 0), 20000) << what << ": the faces are on screen";
        int differing = 0;
        for (int y = 0; y < fromArrays.height(); ++y)
            for (int x = 0; x < fromArrays.width(); ++x) differing += fromArrays.pixel(x, y) != oneByOne.pixel(x, y);
        return differing;
    }

    void Turns(const char* what) {
        for (auto [name, turn] : {std::pair<const char*, void (*)(FacePathView&)>{"along Z", [](FacePathView& v) {
                                      v.ProjectAlongZ();
                                  }},
                                  {"along X", [](FacePathView& v) { v.ProjectAlongX(); }},
                                  {"flipped", [](FacePathView& v) { v.FlipProjection(); }},
                                  {"turned", [](FacePathView& v) { v.RotateView(35, 0.4f, 1, 0.2f); }}}) {
            turn(*view_);
            EXPECT_EQ(DifferingPixels(name), 0) << what << ", " << name;
        }
    }

    TestHost host_;
    std::unique_ptr<FacePathView> view_;
};

TEST_F(FaceArraysTest, BodyWithTypedSelectedAndPlainFacesLooksTheSameBothWays) {
    Model& m = *host_.model_;
    FemMesh& mesh = LoadFluid(m, {0.3, 0.3, 0.3});
    AddSphere(mesh, {-0.1, 0, 0}, 0.15, 48, 24);
    AddCube(mesh, {0.18, 0.05, 0}, 0.08, 0);
    // Runs of every type, some faces on their own between others.
    const int32_t types[] = {0, 1, 2, 3, 4, 5, 100, 101, -1, 200, 7};
    for (size_t f = 0; f < mesh.facets.size(); ++f)
        if (f % 7 < 3) mesh.facets[f].surfaceType = types[(f / 7) % std::size(types)];
    std::vector<uint32_t> picks;
    for (uint32_t f = 0; f < mesh.facets.size(); f += 97) picks.push_back(f);
    Select(picks);
    ASSERT_GT(Selected(), 10u);
    // Selected faces of other types than their selection gave them.
    for (uint32_t f : picks)
        if (f % 3 == 0) mesh.facets[f].surfaceType = 0;
    Turns("before a run");
    // A running model draws every face in the running material.
    m.running = true;
    Turns("running");
}

TEST_F(FaceArraysTest, TetrahedronFacesLookTheSameBothWays) {
    Model& m = *host_.model_;
    m.mesh = std::make_unique<FemMesh>();
    m.analysisKind = AnalysisKind::FiniteElement;
    m.halfExtent = {0.3, 0.3, 0.3};
    m.geometryPresent = m.view.geometryLoaded = true;
    FemMesh& mesh = *m.mesh;
    // A row of tetrahedra, every face exposed, of every type.
    const int32_t types[] = {0, 1, 200, 100, -1, 5, 0, 2};
    for (uint32_t t = 0; t < 8; ++t) {
        const double x = -0.25 + 0.07 * t;
        for (const Vec3& p : {Vec3{x, -0.1, -0.1}, Vec3{x + 0.06, -0.1, -0.1}, Vec3{x, 0.15, -0.1}, Vec3{x, 0, 0.1}})
            mesh.nodeCoordinates.push_back(p);
        MeshElement& e = AppendTetrahedron(mesh, 4 * t, 4 * t + 1, 4 * t + 2, 4 * t + 3);
        for (size_t v = 0; v < 4; ++v) e.vertices[v] = mesh.nodeCoordinates[4 * t + v];
        e.isTetrahedron = 1;
        SetTetrahedronFaces(e);
        for (size_t f = 0; f < 4; ++f) e.faceTypes[f] = types[(t + f) % std::size(types)];
    }
    mesh.nodes.assign(mesh.nodeCoordinates.size(), FemNode{});
    mesh.nodeCount = int32_t(mesh.nodeCoordinates.size());
    mesh.tetraCount = 8;
    m.regionCount = 2;
    m.panel.currentRegion = 1;  // tetrahedron faces are picked for a region
    Select({0, 5, 9, 14, 22, 27});
    ASSERT_GT(Selected(), 3u);
    Turns("tetrahedra");
}

}  // namespace
}  // namespace norvanta::test
