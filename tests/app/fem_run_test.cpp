// An engineering model run as a user runs it: the bar opened through the
// File dialog, conditions as the panel builds them, the boundary confirmed,
// "Start calculation" from the toolbar; then its results on screen, the
// message of a solve that cannot be made, and a solved model saved and
// opened again.
#include <QMessageBox>

#include "app/commands.h"
#include "fem/confirm_boundary.h"
#include "fem/stress_solver.h"
#include "tests/app/app_fixture.h"
#include "tests/support/fem_models.h"
#include "tools/fem_examples.h"

namespace norvanta::test {
namespace {

// The colour map's blue end, which no pickable face shows: unselected faces
// are lit grey, applied ones flat blue-grey.
bool MapBlue(QRgb p) { return qBlue(p) > 60 && qBlue(p) > 3 * qGreen(p) && qBlue(p) > 3 * qRed(p); }

// Such pixels of the drawing, beside the legend's bar and above the axis triad.
int CountMapBlue(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height() - 201; ++y)
        for (int x = image.width() / 10; x < image.width(); ++x) count += MapBlue(image.pixel(x, y));
    return count;
}

const std::string kBar = std::string(NORVANTA_TEST_DATA) + "/../../examples/bar.msh";

class FemRunTest : public AppTest {
protected:
    void OpenBar() {
        ChooseInNextFileDialog(kBar);
        Trigger(kImportMsh);
        ASSERT_TRUE(model().mesh && !model().mesh->tetrahedra.empty());
    }
    // Runs the event loop, and with it the view's frames, for a while.
    void RunFrames(int passes) {
        for (int i = 0; i < passes; ++i) {
            QEventLoop wait;
            QTimer::singleShot(5, &wait, &QEventLoop::quit);
            wait.exec();
        }
    }
    QImage Shown() {
        view().OnDraw();
        return ReadPixels(view());
    }
};

TEST_F(FemRunTest, AHeldAndLoadedBarShowsItsVonMisesMap) {
    OpenBar();
    Model& m = model();
    fem_models::HoldAndLoadBar(m, 100);
    ASSERT_TRUE(ConfirmFemBoundary(m).ok());
    EXPECT_EQ(m.displayQuantity, DisplayQuantity::VonMisesStress);
    EXPECT_EQ(CountMapBlue(Shown()), 0) << "before the run only the pickable faces show";
    AnswerDialog<QMessageBox>([](QMessageBox& box) {
        ADD_FAILURE() << "unexpected message: " << box.text().toStdString();
        box.accept();
    }, 100);
    Trigger(kStartCalculation);
    RunFrames(20);
    EXPECT_EQ(m.stepCount, 1);
    const QImage image = Shown();
    // The stress is least at the loaded end, which shows the map's blue.
    EXPECT_GT(CountMapBlue(image), 200);
    ProcessEvents(150);  // the answer above expires before the next test
}

TEST_F(FemRunTest, ABarThatIsNotHeldStopsWithOneMessageAndDrawsNothing) {
    OpenBar();
    Model& m = model();
    fem_models::HoldAndLoadBar(m, 100, false);
    ASSERT_TRUE(ConfirmFemBoundary(m).ok());
    int messages = 0;
    std::string text;
    std::function<void(QMessageBox&)> answer = [&](QMessageBox& box) {
        ++messages;
        text = box.text().toStdString();
        EXPECT_EQ(box.windowTitle().toStdString(), kMessageTitle);
        box.accept();
    };
    AnswerDialog<QMessageBox>(answer);
    Trigger(kStartCalculation);
    RunFrames(40);
    AnswerDialog<QMessageBox>(answer, 40);  // a second box would be answered too
    RunFrames(60);
    EXPECT_EQ(messages, 1);
    EXPECT_NE(text.find("move freely"), std::string::npos) << text;
    EXPECT_FALSE(m.running);
    EXPECT_EQ(m.stepCount, 0);
    EXPECT_EQ(CountMapBlue(Shown()), 0);
}

TEST_F(FemRunTest, ASolvedModelSavedAndOpenedAgainShowsItsStoredResults) {
    OpenBar();
    fem_models::HoldAndLoadBar(model(), 100);
    ASSERT_TRUE(ConfirmFemBoundary(model()).ok());
    ASSERT_TRUE(SolveStress(model()).done());
    ScratchFolder scratch;
    const std::string path = scratch.Write("solved.fem", "");
    Data data;
    ASSERT_TRUE(data.SaveFem(model(), path).ok());

    // A fresh program opens it.
    TearDown();
    SetUp();
    ChooseInNextFileDialog(path);
    Trigger(kOpenSimulationFem);
    ASSERT_TRUE(model().resultsLoaded);
    RunFrames(5);
    EXPECT_GT(CountMapBlue(Shown()), 200);
    EXPECT_TRUE(view().timerArmed()) << "the frame cycle runs while stored results are loaded";
}

// Each example, written as make_fem_examples writes it, opens through
// File > Open Simulation, runs from the toolbar and shows its colour map,
// whose blue end lies at its coldest, least stressed or lowest-voltage side.
TEST_F(FemRunTest, EachExampleOpensSolvesAndDraws) {
    struct Row {
        const char* file;
        DisplayQuantity quantity;
    };
    const Row rows[] = {
        {"cantilever.fem", DisplayQuantity::VonMisesStress},
        {"heated_bar.fem", DisplayQuantity::Temperature},
        {"plate.fem", DisplayQuantity::Voltage},
    };
    ScratchFolder examples;
    for (const Row& row : rows) {
        const Status written = WriteFemExample(row.file, kBar, examples.path());
        ASSERT_TRUE(written.ok()) << row.file << ": " << written.reason();
        TearDown();
        SetUp();
        ChooseInNextFileDialog(examples.path() + "/" + row.file);
        Trigger(kOpenSimulationFem);
        Model& m = model();
        ASSERT_TRUE(m.mesh) << row.file;
        EXPECT_EQ(m.displayQuantity, row.quantity) << row.file;
        AnswerDialog<QMessageBox>([&](QMessageBox& box) {
            ADD_FAILURE() << row.file << ": " << box.text().toStdString();
            box.accept();
        }, 100);
        Trigger(kStartCalculation);
        RunFrames(20);
        EXPECT_EQ(m.stepCount, 1) << row.file;
        EXPECT_GT(CountMapBlue(Shown()), 200) << row.file;
        ProcessEvents(150);
    }
}

}  // namespace
}  // namespace norvanta::test
