// The finite-element results on screen, read back: the colour map's ends at
// a bar's held ends, arrows along the solved flux, field and displacement,
// and no interior face.
#include "fem/boundary_values.h"
#include "fem/confirm_boundary.h"
#include "fem/potential_solver.h"
#include "fem/stress_solver.h"
#include "tests/fem/fem_support.h"
#include "tests/support/fem_models.h"
#include "tests/view/view_fixture.h"

namespace norvanta::test {
namespace {

// Pixels where one channel stands well above the other two.
bool Reddish(QRgb p) { return qRed(p) > 60 && qRed(p) > 3 * qGreen(p) && qRed(p) > 3 * qBlue(p); }
bool Bluish(QRgb p) { return qBlue(p) > 60 && qBlue(p) > 3 * qGreen(p) && qBlue(p) > 3 * qRed(p); }

class FemDrawingTest : public ViewTest {
protected:
    // A bar of 0.4 x 0.1 x 0.1 m, centred, solved and shown from its first
    // result frame on, without the legend, so only results are drawn.
    Model& LoadBar() {
        fem_test::MeshSource source = fem_test::StructuredBox({8, 2, 2}, {0.4, 0.1, 0.1});
        for (Vec3& p : source.nodes) p = Minus(p, {0.2, 0.05, 0.05});
        host_.model_ = fem_test::MakeModel(source);
        Model& m = model();
        m.halfExtent = {0.2, 0.05, 0.05};
        for (size_t c = 0; c < 3; ++c) {
            m.gridMin[c] = -m.halfExtent[c];
            m.gridMax[c] = m.halfExtent[c];
            m.view.lightPositions[0][c] = float(-1.5 * m.halfExtent[c]);
            m.view.lightPositions[1][c] = float(1.5 * m.halfExtent[c]);
        }
        m.view.lightPositions[0][3] = m.view.lightPositions[1][3] = 1;
        m.geometryPresent = true;
        m.view.geometryLoaded = true;
        view_->SetResultDisplayCalls();
        view_->calls.drawLegend = nullptr;
        // The whole bar in the view: 640 pixels span 0.54 m.
        view_->SetZoomFactor(20);
        return m;
    }
    // Regions 2 and 3 applied at the bar's start and end, the boundary confirmed.
    bool ApplyAtEndsAndConfirm(Model& m) {
        fem_models::ApplyFaces(m, 2, [](const Vec3& p) { return p[0] < -0.2 + 1e-9; });
        fem_models::ApplyFaces(m, 3, [](const Vec3& p) { return p[0] > 0.2 - 1e-9; });
        const Status confirmed = ConfirmFemBoundary(m);
        EXPECT_TRUE(confirmed.ok()) << confirmed.reason();
        return confirmed.ok();
    }
    void ShowResults(DisplayQuantity quantity) {
        model().displayQuantity = quantity;
        model().stepCount = 1;
    }
    // The window position of a model point through the view's matrices.
    QPointF Screen(const Vec3& p) const {
        const Matrix4& mv = view_->modelViewMatrix();
        const Matrix4& pr = view_->projectionMatrix();
        std::array<double, 4> eye{}, clip{};
        for (size_t r = 0; r < 4; ++r)
            eye[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
        for (size_t r = 0; r < 4; ++r)
            clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
        return {(clip[0] / clip[3] + 1) / 2 * kWidth, (1 - clip[1] / clip[3]) / 2 * kHeight};
    }
    // What was drawn, outside the corner of the axis triad.
    Blob Drawn(const QImage& image) {
        const QRgb background = image.pixel(kWidth - 2, 2);
        Blob blob;
        double sx = 0, sy = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (x < 201 && y >= kHeight - 201) continue;
                if ((image.pixel(x, y) & 0xFFFFFF) == (background & 0xFFFFFF)) continue;
                ++blob.count;
                sx += x;
                sy += y;
                blob.box |= QRect(x, y, 1, 1);
            }
        if (blob.count) blob.centre = {sx / blob.count, sy / blob.count};
        return blob;
    }
    // How far the arrows' pixels lie from their anchors, on screen.
    QPointF ArrowShift(const std::vector<Vec3>& anchors) {
        const Blob arrows = Drawn(Frame());
        EXPECT_GT(arrows.count, 50);
        QPointF mean;
        for (const Vec3& a : anchors) mean += Screen(a);
        return arrows.centre - mean / double(anchors.size());
    }
    // The bar with its ends held at temperatures (the heat flow) or voltages
    // (the electric field), solved: how far the arrows lie from the
    // tetrahedra's centroids.
    QPointF HeldBarArrowShift(DisplayQuantity quantity, double start, double end) {
        Model& m = LoadBar();
        const bool voltage = quantity == DisplayQuantity::ElectricField;
        m.hasElectronics = voltage;
        m.hasTemperature = !voltage;
        for (double value : {start, end}) {
            if (voltage) fem_test::AddVoltageRegion(m, value);
            else fem_test::AddTemperatureRegion(m, value);
        }
        EXPECT_TRUE(ApplyAtEndsAndConfirm(m) && SolveFemPotential3D(m).done());
        ShowResults(quantity);
        return ArrowShift(Centroids());
    }
    std::vector<Vec3> Centroids() {
        std::vector<Vec3> c;
        for (const MeshElement& t : model().mesh->tetrahedra) {
            Vec3 s{};
            for (const Vec3& v : t.vertices) s = Add(s, Scale(v, 0.25));
            c.push_back(s);
        }
        return c;
    }
};

TEST_F(FemDrawingTest, ABarAtZeroAndOneHundredShowsTheMapsEndsAtItsEnds) {
    Model& m = LoadBar();
    m.hasTemperature = true;
    fem_test::AddTemperatureRegion(m, 0);
    fem_test::AddTemperatureRegion(m, 100);
    ASSERT_TRUE(ApplyAtEndsAndConfirm(m));
    const FemOutcome solved = SolveFemPotential3D(m);
    ASSERT_TRUE(solved.done()) << solved.status.reason();
    ShowResults(DisplayQuantity::Temperature);
    const QImage image = Frame();
    const QPointF start = Screen({-0.19, 0, 0.05}), end = Screen({0.19, 0, 0.05});
    auto at = [&](QPointF p) { return image.pixel(p.toPoint()); };
    EXPECT_TRUE(Bluish(at(start))) << std::hex << at(start);
    EXPECT_TRUE(Reddish(at(end))) << std::hex << at(end);
    // Halfway it is neither end.
    const QRgb middle = at(Screen({0, 0, 0.05}));
    EXPECT_FALSE(Bluish(middle) || Reddish(middle)) << std::hex << middle;
}

TEST_F(FemDrawingTest, InteriorFacesAreNeverDrawn) {
    Model& m = LoadBar();
    for (FemNode& n : m.mesh->nodes) n.vonMises = 1;
    m.hasForce = true;
    ShowResults(DisplayQuantity::VonMisesStress);
    EXPECT_GT(Drawn(Frame()).count, 1000);
    // Every face marked as shared: the whole mesh is inside.
    for (MeshElement& t : m.mesh->tetrahedra) t.faceShared = {1, 1, 1, 1};
    EXPECT_EQ(Drawn(Frame()).count, 0);
}

TEST_F(FemDrawingTest, HeatFlowArrowsPointFromHotToCold) {
    const QPointF shift = HeldBarArrowShift(DisplayQuantity::HeatFlow, 400, 300);
    EXPECT_GT(shift.x(), 2) << "hot at the left, the heat flows right";
    // Arrows in front hide parts of those behind, so across the bar the
    // shift is not quite zero.
    EXPECT_LT(std::abs(shift.y()), shift.x()) << shift.x() << ", " << shift.y();
}

TEST_F(FemDrawingTest, FieldArrowsPointFromHighToLowPotential) {
    const QPointF shift = HeldBarArrowShift(DisplayQuantity::ElectricField, 0, 10);
    EXPECT_LT(shift.x(), -2) << "high at the right, the field points left";
}

TEST_F(FemDrawingTest, DisplacementArrowsFollowTheLoad) {
    Model& m = LoadBar();
    m.hasForce = true;
    RegionRecord& hold = fem_test::AddRegion(m);
    hold.displacementControl = 1;
    RegionRecord& load = fem_test::AddRegion(m);
    load.forceControl = 1;
    load.force = {0, -1000, 0};
    ASSERT_TRUE(ApplyAtEndsAndConfirm(m));
    const FemOutcome solved = SolveStress(m);
    ASSERT_TRUE(solved.done()) << solved.status.reason();
    ShowResults(DisplayQuantity::Displacement);
    const QPointF shift = ArrowShift(m.mesh->nodeCoordinates);
    EXPECT_GT(shift.y(), 2) << "pulled down, the arrows point down the screen";
}

}  // namespace
}  // namespace norvanta::test
