// Streamlines traced on synthetic fields whose paths are known exactly:
// trilinear interpolation reproduces a linear field, so the traced points
// follow the explicit Euler steps of the analytic field to rounding.
#include "view/display/streamlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "../solver/solver_support.h"
#include "model/boundary_kinds.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

using test_support::MakeLatticeModel;

// Sixteen cells a side leave the indices 0 to 15, so the fourteen inner ones, 1 to 14, make 14 *
// 14 = 196 inflow cells on the wall plane.
constexpr int kCells = 16;
constexpr double kSpacing = 0.01;
constexpr int kFluidRow = 2;

bool InsideFace(int j, int k) { return j >= 1 && j <= kCells - 2 && k >= 1 && k <= kCells - 2; }

// A centred cube of fluid cells, the left wall's cells inside its edges
// inflow cells.
std::unique_ptr<Model> FluidCube() {
    // The sixteen centres span 15 spacings of 0.01, so half is 0.075. The same value sets the
    // lattice origin and the half extents, which keeps the cube centred on zero. The tests rely on
    // that when they compare end points with halfExtent.
    const double half = (kCells - 1) * kSpacing / 2;
    auto m = MakeLatticeModel({kCells, kCells, kCells}, {kSpacing, kSpacing, kSpacing}, {-half, -half, -half});
    m->halfExtent = {half, half, half};
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j)
            for (int k = 0; k < kCells; ++k) {
                FluidCell& c = cells(i, j, k);
                c.regionId = 1;
                c.materialRow = kFluidRow;
                // The inflow layer lies at i = 1, not at i = 0, so the seeds start one cell inside
                // the grid.
                c.cellKind = i == 1 && InsideFace(j, k) ? kCellInflow : kCellInterior;
            }
    // Tab 0 traces the velocity; the last test switches to tabs 3 and 4 for the electric and
    // magnetic fields. With an interval of 2 the seeds take every second inflow cell along j and
    // k.
    m->resultTab = 0;
    m->streamlinesShown = true;
    m->streamlineInterval = 2;
    return m;
}

// Samples the field at the cell centres only. Between them the tracer interpolates, so just
// constant and linear fields have exactly predictable paths.
template <class Field>
void SetVelocity(Model& m, const Field& field) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) cells.data[o].velocity = field(cells.data[o].centre);
}

// The expected distance between two traced points, half a cell diagonal: sqrt(3) * 0.01 / 2, about
// 0.00866. It does not depend on the speed.
double Step() { return VecLength({kSpacing, kSpacing, kSpacing}) / 2; }

TEST(Streamlines, InterpolationReadsAUniformFlowAtFullSpeedEverywhere) {
    auto m = FluidCube();
    SetVelocity(*m, [](const Vec3&) { return Vec3{0.3, -0.2, 0.1}; });
    const double speed = VecLength({0.3, -0.2, 0.1});
    const FluidCell& c = m->fluidGrid(5, 6, 7);
    // Offsets are in half spacings, so 1.7 * h is 0.85 of a cell and the last sample lies well off
    // any symmetric position.
    const double h = kSpacing / 2;
    // A centre, a face centre, an edge midpoint and a cube centre between centres.
    for (const Vec3& offset : {Vec3{0, 0, 0}, Vec3{h, 0, 0}, Vec3{h, h, 0}, Vec3{h, h, h}, Vec3{0.3 * h, 1.7 * h, 0.9 * h}}) {
        const FieldSample s = InterpolateStreamField(*m, Add(c.centre, offset));
        EXPECT_NEAR(s.speed, speed, 1e-6 * speed);
        for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(s.vector[a], (Vec3{0.3, -0.2, 0.1})[a], 1e-14);
    }
}

TEST(Streamlines, UniformFlowTracesStraightLinesOfConstantSpeedToTheGridsEnd) {
    auto m = FluidCube();
    SetVelocity(*m, [](const Vec3&) { return Vec3{0.5, 0, 0}; });
    Streamlines lines;
    lines.Trace(*m);
    // Seeds: the inflow plane i = 1 from j, k = 1 on every second cell.
    const int perAxis = (kCells - 2 + 1) / 2;
    // perAxis is 15 / 2 = 7 in integer division, for the seed indices 1, 3, ..., 13; two axes give
    // 49 lines.
    ASSERT_EQ(lines.count(), size_t(perAxis * perAxis));
    EXPECT_FLOAT_EQ(lines.speedMax(), 0.5f);
    for (size_t l = 0; l < lines.count(); ++l) {
        const auto line = lines.line(l);
        // Three points are the least that the checks below need, since they read both the last
        // point and the one before it.
        ASSERT_GE(line.size(), 3u);
        for (size_t s = 0; s + 1 < line.size(); ++s) {
            EXPECT_NEAR(line[s + 1].position[0] - line[s].position[0], Step(), 1e-12);
            // Exact equality holds because the field has no y or z component, so a step adds zero
            // to these coordinates.
            EXPECT_EQ(line[s + 1].position[1], line[0].position[1]);
            EXPECT_EQ(line[s + 1].position[2], line[0].position[2]);
            // The speed check leaves out the last two points; the final one has speed zero, as
            // asserted below.
            if (s + 2 < line.size()) {
                EXPECT_FLOAT_EQ(line[s].speed, 0.5f);
            }
        }
        // It ends at its first point outside the grid, with no field there.
        EXPECT_GE(line.back().position[0], m->halfExtent[0]);
        EXPECT_LT(line[line.size() - 2].position[0], m->halfExtent[0]);
        EXPECT_EQ(line.back().speed, 0.0f);
    }
}

// Each step moves a distance h along the tangent, at right angles to the radius, so r^2 grows by
// h^2 whatever omega is. With h^2 = 7.5e-5, a point at r^2 = 0.0036 goes to 0.003675. A tracer of
// higher order would stay nearer the circle and fail here.
TEST(Streamlines, SolidBodyRotationAddsTheSquaredStepToTheSquaredRadiusAtEveryStep) {
    auto m = FluidCube();
    const double omega = 3.0;
    SetVelocity(*m, [&](const Vec3& p) { return Vec3{-omega * p[1], omega * p[0], 0}; });
    Streamlines lines;
    lines.Trace(*m);
    ASSERT_GT(lines.count(), 0u);
    const double h2 = Step() * Step();
    size_t checkedSteps = 0;
    for (size_t l = 0; l < lines.count(); ++l) {
        const auto line = lines.line(l);
        // The step onto the final point is left out, so the growth is tested only on steps before
        // the line's end.
        for (size_t s = 0; s + 2 < line.size(); ++s) {
            const Vec3& a = line[s].position;
            const Vec3& b = line[s + 1].position;
            const double ra = a[0] * a[0] + a[1] * a[1], rb = b[0] * b[0] + b[1] * b[1];
            EXPECT_NEAR(rb - ra, h2, 1e-12) << "line " << l << " step " << s;
            EXPECT_EQ(b[2], a[2]);
            ++checkedSteps;
        }
    }
    // Keeps the test from passing on a few very short lines that hardly exercise the loop.
    EXPECT_GT(checkedSteps, 100u);
}

// setUp is a plain function pointer, so the lambdas in the table must not capture anything. It
// runs after a uniform flow has been written, and so changes one condition of a model that would
// otherwise draw lines.
struct QuietCase {
    const char* name;
    void (*setUp)(Model&);
};

// Each leaves no streamline to draw: none traced, or nothing above the
// speed floor.
const QuietCase kQuietCases[] = {
    {"interval 0", [](Model& m) { m.streamlineInterval = 0; }},
    {"pressure tab", [](Model& m) { m.resultTab = 1; }},
    {"temperature tab", [](Model& m) { m.resultTab = 2; }},
    {"no candidate cell",
     [](Model& m) {
         const GridView<FluidCell> cells = m.fluidGrid.view();
         // With the inflow cells turned into interior ones, the flow is still there but nothing is
         // left to seed from.
         for (size_t o = 0; o < cells.size(); ++o) cells.data[o].cellKind = kCellInterior;
     }},
    {"section seeding with no section shown",
     [](Model& m) {
         m.streamlinesOnSection = true;
         m.sectionArrows = {false, false, false};
     }},
    {"section index outside the grid",
     [](Model& m) {
         m.streamlinesOnSection = true;
         m.sectionArrows = {true, false, false};
         // Index 19 is past the last plane, 15, and has to be handled without reading a cell
         // there.
         m.sliceIndex = {kCells + 3, 0, 0};
     }},
    {"fluid at rest", [](Model& m) { SetVelocity(m, [](const Vec3&) { return Vec3{1e-5, 0, 0}; }); }},
};

TEST(Streamlines, CasesThatDrawNothing) {
    for (const QuietCase& c : kQuietCases) {
        auto m = FluidCube();
        SetVelocity(*m, [](const Vec3&) { return Vec3{0.5, 0, 0}; });
        c.setUp(*m);
        Streamlines lines;
        lines.Trace(*m);
        // Either outcome counts as quiet. The case at rest still has its inflow seeds, so it may
        // trace lines and pass through the low maximum speed of 1e-5 instead of through a zero
        // count.
        EXPECT_TRUE(lines.count() == 0 || lines.speedMax() < kStreamlineSpeedFloor) << c.name;
    }
}

TEST(Streamlines, AZeroOrNonFiniteFieldEndsTheTrace) {
    auto m = FluidCube();
    SetVelocity(*m, [](const Vec3&) { return Vec3{}; });
    Streamlines lines;
    lines.Trace(*m);
    ASSERT_GT(lines.count(), 0u);
    // A seed on a zero field stops at once: two points at the seed, no line drawn.
    EXPECT_EQ(lines.line(0).size(), 2u);
    EXPECT_EQ(lines.line(0)[1].position, lines.line(0)[0].position);

    // A NaN three cells downstream ends the lines through it there.
    SetVelocity(*m, [](const Vec3&) { return Vec3{0.5, 0, 0}; });
    const GridView<FluidCell> cells = m->fluidGrid.view();
    // The whole plane i = 5 is spoiled, so no line can pass beside it. Interpolation between the
    // centres 4 and 5 already mixes in the NaN, which is why the lines must end short of centre 5.
    for (int j = 0; j < kCells; ++j)
        for (int k = 0; k < kCells; ++k) cells(5, j, k).velocity[0] = std::numeric_limits<double>::quiet_NaN();
    // The same object is traced again, and the new result must replace the lines of the zero
    // field.
    lines.Trace(*m);
    ASSERT_GT(lines.count(), 0u);
    for (size_t l = 0; l < lines.count(); ++l) {
        const auto line = lines.line(l);
        EXPECT_LT(line.back().position[0], m->fluidGrid(5, 0, 0).centre[0]);
        for (const StreamSegment& s : line) EXPECT_TRUE(std::isfinite(s.position[0]));
    }
    // The maximum must come from the valid samples, with no NaN carried into it.
    EXPECT_FLOAT_EQ(lines.speedMax(), 0.5f);
}

TEST(Streamlines, SectionSeedsAreTheCandidatesOfEveryShownPlaneWithoutInterval) {
    auto m = FluidCube();
    SetVelocity(*m, [](const Vec3&) { return Vec3{0.5, 0, 0}; });
    m->streamlinesOnSection = true;
    m->sectionArrows = {true, false, false};
    // Only the X index counts while just the X arrow is on; Y index 4 comes into use when the
    // second arrow is set below.
    m->sliceIndex = {1, 4, 4};
    Streamlines lines;
    lines.Trace(*m);
    // The X plane through the inflow cells: j, k from 1 to N - 2.
    EXPECT_EQ(lines.count(), size_t((kCells - 2) * (kCells - 2)));
    // The row i = 1, j = 4 lies in both planes and is seeded once for each: 196 + 14 = 210 lines,
    // with no removal of duplicates.
    m->sectionArrows = {true, true, false};
    lines.Trace(*m);
    // The Y plane adds its one inflow cell row, i = 1.
    EXPECT_EQ(lines.count(), size_t((kCells - 2) * (kCells - 2) + (kCells - 2)));
}

TEST(Streamlines, FieldTabsSeedOnTheCutCellsOfPlasmaRegionsAndTraceTheirField) {
    auto m = FluidCube();
    ASSERT_TRUE(AllocFieldGrid(*m));
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j)
            for (int k = 0; k < kCells; ++k) {
                // The seeds of the field tabs are cut cells, placed here at i = 2 so that they
                // differ from the inflow cells at i = 1.
                cells(i, j, k).cutCell[0] = i == 2 && InsideFace(j, k);
                m->fieldGrid(i, j, k).electricField = {0, 0.7, 0};
                m->fieldGrid(i, j, k).magneticField = {0, 0, 0.9};
            }
    m->resultTab = 3;
    Streamlines lines;
    lines.Trace(*m);
    EXPECT_EQ(lines.count(), 0u) << "no region has the plasma control";
    // The cells carry regionId 1, so this control makes their cut cells eligible. The trace before
    // it shows that cut cells alone are not enough.
    m->regions[1]->mhdControl = 1;
    lines.Trace(*m);
    ASSERT_GT(lines.count(), 0u);
    EXPECT_FLOAT_EQ(lines.speedMax(), 0.7f);
    // The electric field points along +y, so the second point must lie above the seed; a trace of
    // the resting fluid would not move.
    EXPECT_GT(lines.line(0)[1].position[1], lines.line(0)[0].position[1]);
    m->resultTab = 4;
    lines.Trace(*m);
    EXPECT_FLOAT_EQ(lines.speedMax(), 0.9f);
}

}  // namespace
}  // namespace norvanta
