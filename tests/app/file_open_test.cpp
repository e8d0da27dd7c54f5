// File > Open 3D model through its dialog: each format puts its body on
// screen; a file that is refused says why under the program's title.
#include <QMessageBox>
#include <sstream>

#include "app/commands.h"
#include "tests/app/app_fixture.h"

namespace norvanta::test {
namespace {

// A 20 mm cube: twelve facets as ASCII STL.
std::string CubeStl() {
    const int quads[6][4][3] = {
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}},
        {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
        {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
    };
    std::ostringstream stl;
    stl << "solid cube\n";
    for (const auto& q : quads)
        for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            stl << " facet normal 0 0 0\n  outer loop\n";
            for (int v : tri) stl << "   vertex " << 20 * q[v][0] << " " << 20 * q[v][1] << " " << 20 * q[v][2] << "\n";
            stl << "  endloop\n endfacet\n";
        }
    stl << "endsolid cube\n";
    return stl.str();
}

// The same cube as five tetrahedra on its eight corners.
const int kCorners[8][3] = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {20, 20, 0}, {0, 0, 20}, {20, 0, 20}, {0, 20, 20}, {20, 20, 20}};
const int kTetrahedra[5][4] = {{1, 2, 3, 5}, {2, 3, 4, 8}, {2, 5, 6, 8}, {3, 5, 7, 8}, {2, 3, 5, 8}};

std::string CubeGmsh() {
    std::ostringstream msh;
    msh << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n8\n";
    for (int n = 0; n < 8; ++n) msh << n + 1 << " " << kCorners[n][0] << " " << kCorners[n][1] << " " << kCorners[n][2] << "\n";
    msh << "$EndNodes\n$Elements\n5\n";
    for (int e = 0; e < 5; ++e)
        msh << e + 1 << " 4 2 0 1 " << kTetrahedra[e][0] << " " << kTetrahedra[e][1] << " " << kTetrahedra[e][2] << " "
            << kTetrahedra[e][3] << "\n";
    msh << "$EndElements\n";
    return msh.str();
}

std::string CubeZ88() {
    std::ostringstream z88;
    z88 << "3 8 5 24 0 Z88 structure file\n";
    for (int n = 0; n < 8; ++n) z88 << n + 1 << " 3 " << kCorners[n][0] << " " << kCorners[n][1] << " " << kCorners[n][2] << "\n";
    for (int e = 0; e < 5; ++e) {
        z88 << e + 1 << " 16";
        for (int k = 0; k < 10; ++k) z88 << " " << kTetrahedra[e][k < 4 ? k : 0];  // mid-edge nodes are not used
        z88 << "\n";
    }
    return z88.str();
}

class FileOpen : public AppTest {
protected:
    // Drawn frames until the body fills the middle of the view, within a
    // bounded number of event-loop passes.
    int BodyPixels() {
        const QRect middle(view().width() / 2 - 60, view().height() / 2 - 60, 120, 120);
        int covered = 0;
        for (int pass = 0; pass < 100 && covered < middle.width() * middle.height(); ++pass) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            covered = CountNot(ReadPixels(view()), qRgb(0, 0, 0), middle);
        }
        return covered;
    }
    ScratchFolder files_;
};

struct Format {
    const char* name;
    int command;
    const char* file;
    std::string (*contents)();
    AnalysisKind kind;
    size_t faces;
};

TEST_F(FileOpen, EachFormatPutsItsBodyOnScreen) {
    const Format formats[] = {
        {"STL", kImportStl, "cube.stl", CubeStl, AnalysisKind::Fluid, 12},
        {"Gmsh", kImportMsh, "cube.msh", CubeGmsh, AnalysisKind::FiniteElement, 20},
        {"Z88", kImportZ88, "cube.txt", CubeZ88, AnalysisKind::FiniteElement, 20},
    };
    for (const Format& format : formats) {
        const QRect middle(view().width() / 2 - 60, view().height() / 2 - 60, 120, 120);
        view().SetZoomFactor(3);
        ChooseInNextFileDialog(files_.Write(format.file, format.contents()));
        Trigger(format.command);
        EXPECT_EQ(model().analysisKind, format.kind) << format.name;
        EXPECT_TRUE(model().geometryPresent) << format.name;
        EXPECT_EQ(view().zoomFactor(), 10.0f) << format.name << ": the importer's zoom";
        EXPECT_EQ(view().faceStates().size(), format.kind == AnalysisKind::Fluid ? 12u : 20u) << format.name;
        EXPECT_EQ(BodyPixels(), middle.width() * middle.height()) << format.name;
        // The next import starts from an empty screen.
        model().geometryPresent = false;
        view().OnDraw();
        EXPECT_EQ(CountNot(ReadPixels(view()), qRgb(0, 0, 0), middle), 0) << format.name;
    }
}

TEST_F(FileOpen, TheShippedExamplesAreDrawn) {
    struct Example {
        int command;
        const char* file;
        AnalysisKind kind;
    };
    const Example examples[] = {
        {kImportStl, "body_in_box.stl", AnalysisKind::Fluid},
        {kImportMsh, "bar.msh", AnalysisKind::FiniteElement},
        {kImportZ88, "bar_z88.txt", AnalysisKind::FiniteElement},
    };
    for (const Example& example : examples) {
        const std::string path = std::string(NORVANTA_TEST_DATA) + "/../../examples/" + example.file;
        model().geometryPresent = false;
        ChooseInNextFileDialog(path);
        Trigger(example.command);
        EXPECT_EQ(model().analysisKind, example.kind) << example.file;
        ASSERT_TRUE(model().geometryPresent) << example.file;
        EXPECT_GT(BodyPixels(), 0) << example.file << " is not on screen";
    }
}

TEST_F(FileOpen, RefusedFileShowsItsReasonUnderTheProgramTitle) {
    QString title, text;
    AnswerDialog<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        box.accept();
    });
    ChooseInNextFileDialog(files_.Write("broken.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n2\n1 0 0\n"));
    Trigger(kImportMsh);
    EXPECT_EQ(title, QString::fromLatin1(kMessageTitle));
    EXPECT_TRUE(text.contains(QStringLiteral("broken.msh"))) << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("broken.msh").size() + 10) << "with the reason: " << text.toStdString();
    EXPECT_FALSE(model().geometryPresent);
}

TEST_F(FileOpen, CancelledDialogAndRunningCalculationLoadNothing) {
    AnswerDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    Trigger(kImportStl);
    EXPECT_FALSE(model().geometryPresent);
    // While a calculation runs no dialog opens at all.
    model().running = true;
    bool asked = false;
    AnswerDialog<QFileDialog>([&asked](QFileDialog& dialog) {
        asked = true;
        dialog.reject();
    }, 20);
    Trigger(kImportStl);
    ProcessEvents(60);  // more passes than the answer retries
    EXPECT_FALSE(asked);
    model().running = false;
}

}  // namespace
}  // namespace norvanta::test
