// An engineering model run as a user runs it: the bar opened through the
// File dialog, conditions as the panel builds them, the boundary confirmed,
// "Start calculation" from the toolbar; then its results on screen, the
// message of a solve that cannot be made, and a solved model saved and
// opened again. Last, the README's walk-through of the example bar, every
// step clicked through menus, tree, view, panel and dialogs.
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <cstdio>
#include <filesystem>

#include "app/boundary_dialog.h"
#include "app/commands.h"
#include "fem/confirm_boundary.h"
#include "fem/stress_solver.h"
#include "tests/app/dialog_fixture.h"
#include "tests/support/fem_models.h"
#include "tests/support/tetrahedron_bar.h"
#include "tools/fem_examples.h"

namespace norvanta::test {
namespace {

// The colour map's blue end, which no pickable face shows: unselected faces
// are lit grey, applied ones flat blue-grey.
bool MapBlue(QRgb p) { return qBlue(p) > 60 && qBlue(p) > 3 * qGreen(p) && qBlue(p) > 3 * qRed(p); }

// Its red end, at the highest stress.
bool MapRed(QRgb p) { return qRed(p) > 150 && qRed(p) > 3 * qGreen(p) && qRed(p) > 3 * qBlue(p); }

// Pixels of the drawing in such a colour, beside the legend's bar and above the axis triad.
int CountMap(const QImage& image, bool (*colour)(QRgb)) {
    int count = 0;
    for (int y = 0; y < image.height() - 201; ++y)
        for (int x = image.width() / 10; x < image.width(); ++x) count += colour(image.pixel(x, y));
    return count;
}
int CountMapBlue(const QImage& image) { return CountMap(image, MapBlue); }

const std::string kBar = std::string(NORVANTA_TEST_DATA) + "/../../examples/bar.msh";

class FemRunTest : public DialogTest {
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

namespace norvanta::test {
namespace {

// The example bar, 100 x 10 x 10 mm of "Structural Steel (default)", held at
// x = 0 and pulled along x with 1000 N at x = 100 mm: CalculiX ccx, C3D4 on
// the same mesh with the same held nodes and nodal loads, moves the loaded
// end by 4.83e-6 m on average (F L / (E A) = 4.85e-6 m).
constexpr double kCcxEndDisplacement = 4.83e-6;

class SolvingTheExampleBar : public FemRunTest {
protected:
    // Opens the menu bar's menu by a click on its title, then chooses the
    // entries of `path` in it and its submenus.
    void ChooseInMenuBar(const QString& title, std::vector<QString> path) {
        QMenuBar& bar = *frame().menuBar();
        QAction* menu = nullptr;
        for (QAction* action : bar.actions())
            if (action->text() == title) menu = action;
        ASSERT_NE(menu, nullptr) << title.toStdString();
        ChooseInNextMenu(std::move(path));
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(menu).center());
        ProcessEvents(20);
    }
    // Clicks the toolbar button whose prompt is `prompt`.
    void ClickToolbar(const QString& prompt) {
        auto* bar = frame().findChild<QToolBar*>(QStringLiteral("toolBar"));
        ASSERT_NE(bar, nullptr);
        QAction* button = nullptr;
        for (QAction* action : bar->actions())
            if (action->text() == prompt) button = action;
        ASSERT_NE(button, nullptr) << prompt.toStdString();
        QTest::mouseClick(bar->widgetForAction(button), Qt::LeftButton);
        ProcessEvents();
    }
    void TypeInPanel(const char* name, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(panel().control(name));
        ASSERT_NE(edit, nullptr) << name;
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        ProcessEvents();
    }
    // Right-clicks the middle face of the bar's end at `plane`, seen along x
    // from outside, and applies it to the object's region.
    void PickAndApplyEnd(QTreeWidgetItem* object, double plane, bool flipped) {
        Click(object);
        ClickToolbar(QStringLiteral("Projection along with X axis"));
        if (flipped) ClickToolbar(QStringLiteral("Flip projection"));
        view().OnDraw();
        const std::vector<uint32_t> end = EndFaces(*model().mesh, plane);
        ASSERT_FALSE(end.empty());
        const uint32_t f = end[end.size() / 2];
        const MeshElement& t = model().mesh->tetrahedra[f / 4];
        Vec3 centroid{};
        for (int k : kTetrahedronFaces[f % 4])
            for (size_t a = 0; a < 3; ++a) centroid[a] += model().mesh->nodeCoordinates[t.nodes[size_t(k)]][a] / 3;
        QTest::mouseClick(&view(), Qt::RightButton, {}, ToWindow(view(), centroid).toPoint());
        ProcessEvents();
        for (uint32_t e : end) ASSERT_EQ(FaceType(e), 1) << "the whole end is picked";
        QTest::mouseClick(panel().control("applyButton"), Qt::LeftButton);
        ProcessEvents();
        for (uint32_t e : end) ASSERT_EQ(FaceType(e), 200) << "the end is applied";
    }
    int32_t FaceType(uint32_t f) { return model().mesh->tetrahedra[f / 4].faceTypes[f % 4]; }
    // The view along z, as both programs show it.
    QImage AlongZ() {
        ClickToolbar(QStringLiteral("Projection along with Z axis"));
        return Shown();
    }
};

TEST_F(SolvingTheExampleBar, AsTheReadmeWalksThroughIt) {
    ChooseInNextFileDialog(kBar);
    ChooseInMenuBar(QStringLiteral("File"), {QStringLiteral("Open 3D model"), QStringLiteral("Engineering (.msh)")});
    ASSERT_TRUE(model().mesh && !model().mesh->tetrahedra.empty());
    ASSERT_EQ(model().analysisKind, AnalysisKind::FiniteElement);

    AddObjects(2);
    ASSERT_EQ(Object(2)->text(0), "Item1");
    ASSERT_EQ(Object(3)->text(0), "Item2");
    const double start = model().gridMin[0], end = model().gridMax[0];
    EXPECT_NEAR(end - start, 0.1, 1e-12) << "the bar's 100 mm in metres";

    PickAndApplyEnd(Object(2), start, false);
    Menu(Object(2), {QStringLiteral("Add New Control"), QStringLiteral("Displacement")});
    Click(Item({"Object", "Item1", "Displacement"}));
    for (const char* edit : {"displacementX", "displacementY", "displacementZ"}) TypeInPanel(edit, "0");
    EXPECT_TRUE(Region(model(), 2)->displacementControl);

    PickAndApplyEnd(Object(3), end, true);
    Menu(Object(3), {QStringLiteral("Add New Control"), QStringLiteral("Force")});
    Click(Item({"Object", "Item2", "Force"}));
    TypeInPanel("forceX", "1000");
    EXPECT_EQ(Region(model(), 3)->force, (Vec3{1000, 0, 0}));

    WithDialog<boundary>(Item({"Boundary"}), [](boundary& dialog) { EXPECT_EQ(OkWithMessage(dialog), ""); });
    ASSERT_TRUE(model().boundarySet);
    EXPECT_EQ(model().displayQuantity, DisplayQuantity::VonMisesStress);
    const QImage before = AlongZ();
    EXPECT_EQ(CountMap(before, MapRed), 0) << "before the run only the pickable faces show";

    auto watch = std::make_shared<MessageWatch>();
    AnswerMessages(watch);
    ClickToolbar(QStringLiteral("Start calculation"));
    RunFrames(20);
    watch->armed = false;
    EXPECT_EQ(watch->text, "") << "no message";
    ASSERT_EQ(model().stepCount, 1);
    // Away from the held end the bar carries F / A, the map's highest stress.
    const QImage solved = Shown();
    EXPECT_GT(CountMap(solved, MapRed), 20000);
    double stress = 0;
    int middle = 0;
    for (const MeshElement& t : model().mesh->tetrahedra) {
        bool inMiddle = true;
        for (uint32_t n : t.nodes) inMiddle = inMiddle && std::abs(model().mesh->nodeCoordinates[n][0] - (start + end) / 2) < 0.02;
        if (!inMiddle) continue;
        stress += t.vonMises;
        ++middle;
    }
    ASSERT_GT(middle, 0);
    EXPECT_NEAR(stress / middle, 1e7, 0.01e7) << "von Mises stress of the middle 40 mm, against F / A";

    double sum = 0;
    int count = 0;
    for (size_t n = 0; n < model().mesh->nodes.size(); ++n)
        if (model().mesh->nodeCoordinates[n][0] > end - 1e-9) {
            sum += model().mesh->nodes[n].displacement[0];
            ++count;
        }
    ASSERT_GT(count, 0);
    const double mean = sum / count;
    EXPECT_NEAR(mean, kCcxEndDisplacement, 0.01 * kCcxEndDisplacement) << "mean x-displacement of the loaded end";
    std::printf("mean x-displacement of the loaded end: %.6g m over %d nodes; middle von Mises %.6g Pa\n", mean, count,
                stress / middle);

    const std::string path = scratch_.path() + "/bar.fem";
    ChooseInNextFileDialog(path);
    ChooseInMenuBar(QStringLiteral("File"), {QStringLiteral("Save")});
    ASSERT_TRUE(std::filesystem::exists(path));

    // A fresh program opens the saved file and shows the same map.
    TearDown();
    SetUp();
    ChooseInNextFileDialog(path);
    ChooseInMenuBar(QStringLiteral("File"), {QStringLiteral("Open Simulation"), QStringLiteral("Engineering-FEM(.fem)")});
    ASSERT_TRUE(model().resultsLoaded);
    RunFrames(5);
    const QImage reopened = AlongZ();
    // The file keeps the nodes' stresses in single precision: a colour may
    // move by one level.
    int differing = 0;
    for (int y = 0; y < solved.height(); ++y)
        for (int x = 0; x < solved.width(); ++x) {
            const QRgb a = solved.pixel(x, y), b = reopened.pixel(x, y);
            differing += std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                         std::abs(qBlue(a) - qBlue(b)) > 1;
        }
    EXPECT_EQ(differing, 0) << "the reopened map";
}

}  // namespace
}  // namespace norvanta::test
