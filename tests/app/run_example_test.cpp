// The example project run from the window: made with the example tool,
// opened through the File dialog, started, paused and reset; a model the
// start check refuses says why, and a run that stops by itself says why in
// the status bar until it is reset.
#include <QEvent>
#include <QStatusBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "model/boundary_kinds.h"
#include "solver/advance/frame_advance.h"
#include "tests/app/app_fixture.h"
#include "tools/example_projects.h"

namespace norvanta::test {
namespace {

// Ticks of the 3D view's frame timer, the one repeating 0 ms timer.
class TickCounter : public QObject {
public:
    int ticks = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            if (auto* timer = qobject_cast<QTimer*>(watched); timer && timer->interval() == 0 && !timer->isSingleShot())
                ++ticks;
        return false;
    }
};

class RunExample : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::ifstream stl(std::string(NORVANTA_TEST_DATA) + "/../../examples/body_in_box.stl", std::ios::binary);
        std::ostringstream bytes;
        bytes << stl.rdbuf();
        const std::filesystem::path copied = files_.Write("body_in_box.stl", bytes.str());
        const Status made = MakeBodyInBoxProject(copied.parent_path().string());
        ASSERT_TRUE(made) << made.reason();
        project_ = (copied.parent_path() / "body_in_box.dsf").string();
        ChooseInNextFileDialog(project_);
        Trigger(kOpenSimulationFdm);
        ASSERT_TRUE(model().geometryPresent && model().gridAllocated && model().meshSet && model().boundarySet);
        ASSERT_FALSE(model().resultsLoaded) << "the example holds no frame";
        // Every frame of a fluid model calls the advance once.
        view().calls.advanceFrame = [this, advance = view().calls.advanceFrame] {
            const int32_t step = model().stepCount;
            const double time = model().time;
            const bool advanced = advance();
            advances.push_back({step, model().stepCount, model().time - time, model().timeIncrement, advanced});
            return advanced;
        };
    }

    // The middle of the view, where the sphere and the box's far face are.
    int BodyPixels() {
        const QRect middle(view().width() / 2 - 40, view().height() / 2 - 40, 80, 80);
        const RgbBytes b = FromColorRef(model().colourRefs[0]);
        return CountNot(ReadPixels(view()), qRgb(b.red, b.green, b.blue), middle);
    }

    // Processes events until `done`, within a bounded number of passes.
    template <typename Done>
    bool RunUntil(Done done, int passes = 2000) {
        for (int pass = 0; pass < passes && !done(); ++pass) QCoreApplication::processEvents();
        return done();
    }

    struct Advance {
        int32_t stepBefore, stepAfter;
        double timeGained, timeIncrement;
        bool advanced;
    };
    std::vector<Advance> advances;
    ScratchFolder files_;
    std::string project_;
};

TEST_F(RunExample, StartStepsEveryTickPausesAndResetBringsTheFacesBack) {
    // The project as the example describes it: two triangles on each x face
    // of the 120 x 60 x 60 mm box, the inflow in vector mode, the mesh and a
    // frame every 100 steps.
    const SelectionGroups& groups = *model().selectionGroups;
    ASSERT_EQ(groups.groupCount, 2) << "the inflow and the outflow face";
    const std::vector<MeshElement>& facets = model().mesh->facets;
    const int32_t types[2] = {kSurfaceInflow, kSurfaceFreeOutflow};
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(groups.groupMemberCount[size_t(g)], 1);
        EXPECT_NEAR(groups.groupArea[size_t(g)], 0.06 * 0.06, 1e-9);
        for (int member = 0; member <= 1; ++member) {
            const MeshElement& f = facets.at(groups.groupMembers[size_t(g)][size_t(member)]);
            EXPECT_EQ(f.surfaceType, types[g]);
            for (int v = 0; v < 3; ++v) EXPECT_NEAR(f.vertices[size_t(v)][0], g == 0 ? -0.06 : 0.06, 1e-9);
        }
    }
    EXPECT_EQ(model().regionCount, 2);
    EXPECT_TRUE(model().boundarySettings.vectorMode);
    EXPECT_FALSE(model().boundarySettings.flowRateMode);
    EXPECT_NEAR(model().boundarySettings.patchVelocity[0], 0.1, 1e-7);
    EXPECT_EQ(model().meshNumber, (std::array<int32_t, 3>{64, 32, 32}));
    EXPECT_NEAR(model().saveInterval / model().timeIncrement, 100, 1e-4);
    view().OnDraw();
    const int bodyAtStepZero = BodyPixels();
    ASSERT_GT(bodyAtStepZero, 0) << "the body is on screen";

    TickCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    advances.clear();
    Trigger(kStartCalculation);
    ASSERT_TRUE(model().running);
    ASSERT_EQ(model().stepCount, 1) << "the first step at once";
    EXPECT_EQ(BodyPixels(), 0) << "the pickable faces are gone after step 1";
    ASSERT_TRUE(RunUntil([&] { return model().stepCount >= 6; }));
    QCoreApplication::instance()->removeEventFilter(&counter);
    ASSERT_TRUE(model().running) << model().runStopReason;
    EXPECT_EQ(int(advances.size()), counter.ticks + 1) << "one frame per tick after the first";
    for (const Advance& a : advances) {
        EXPECT_TRUE(a.advanced);
        EXPECT_EQ(a.stepAfter, a.stepBefore + 1);
        EXPECT_NEAR(a.timeGained, a.timeIncrement, 1e-12);
        EXPECT_GT(a.timeGained, 0);
    }

    Trigger(kStartCalculation);
    EXPECT_FALSE(model().running);
    ASSERT_TRUE(RunUntil([&] { return !view().timerArmed(); }));
    const int32_t paused = model().stepCount;
    const double pausedTime = model().time;
    for (int pass = 0; pass < 50; ++pass) QCoreApplication::processEvents();
    view().OnDraw();
    EXPECT_EQ(model().stepCount, paused) << "a second start pauses";
    EXPECT_EQ(model().time, pausedTime);

    Trigger(kResetProcedure);
    EXPECT_EQ(model().stepCount, 0);
    EXPECT_EQ(model().time, 0);
    view().OnDraw();
    EXPECT_EQ(BodyPixels(), bodyAtStepZero) << "the faces are back";
}

TEST_F(RunExample, AModelTheStartCheckRefusesSaysWhyAndDoesNotStart) {
    model().turbulenceModel = 1;
    const std::string reason = CheckStartCalculation(model()).reason();
    ASSERT_FALSE(reason.empty());
    QString title, text;
    AnswerDialog<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        box.accept();
    });
    Trigger(kStartCalculation);
    EXPECT_EQ(title, QString::fromLatin1(kMessageTitle));
    EXPECT_EQ(text.toStdString(), reason);
    EXPECT_FALSE(model().running);
    EXPECT_FALSE(view().timerArmed());
    for (const Advance& a : advances) EXPECT_FALSE(a.advanced) << "no step";
    EXPECT_EQ(model().stepCount, 0);
}

TEST_F(RunExample, ARunWhoseFrameCannotBeWrittenStopsWithItsReasonInTheStatusBar) {
    std::filesystem::remove(project_);
    model().saveInterval = model().timeIncrement;  // the first step writes a frame
    Trigger(kStartCalculation);
    EXPECT_FALSE(model().running);
    EXPECT_EQ(model().stepCount, 1) << "the step itself succeeded";
    ASSERT_NE(model().runStopReason.find("could not be written"), std::string::npos) << model().runStopReason;
    ASSERT_TRUE(RunUntil([&] { return !view().timerArmed(); }));
    EXPECT_EQ(frame().statusBar()->currentMessage().toStdString(), model().runStopReason);
    // Hovering a command shows its prompt; once it clears, the reason returns.
    frame().statusBar()->showMessage(QStringLiteral("a prompt"));
    frame().statusBar()->clearMessage();
    EXPECT_EQ(frame().statusBar()->currentMessage().toStdString(), model().runStopReason);
    Trigger(kResetProcedure);
    EXPECT_EQ(frame().statusBar()->currentMessage(), QStringLiteral("Ready"));
}

}  // namespace
}  // namespace norvanta::test
