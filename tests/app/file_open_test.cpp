// File > Open 3D model through its dialog: each format puts its body on
// screen; a file that is refused says why under the program's title.
#include <QMessageBox>
#include <QStatusBar>
#include <cmath>
#include <set>
#include <sstream>

#include "app/commands.h"
#include "tests/app/app_fixture.h"

namespace norvanta::test {
namespace {

// A 20 mm cube: twelve facets as ASCII STL.
std::string CubeStl() {
    // Corners are in units of the edge length. The four corners of a face run counter-clockwise
    // seen from outside: the first face goes (0,0,1), (1,0,1), (1,1,1), which turns about +z. Keep
    // that order when editing, because the normals written below are all zero and only the winding
    // tells the outside.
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
            // Splitting a face along its 0-2 diagonal gives two facets with the same winding. The
            // first face's second facet, 0 2 3, is written as (0,0,20), (20,20,20), (0,20,20).
            for (int v : tri) stl << "   vertex " << 20 * q[v][0] << " " << 20 * q[v][1] << " " << 20 * q[v][2] << "\n";
            stl << "  endloop\n endfacet\n";
        }
    stl << "endsolid cube\n";
    return stl.str();
}

// The same cube as five tetrahedra on its eight corners.
const int kCorners[8][3] = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {20, 20, 0}, {0, 0, 20}, {20, 0, 20}, {0, 20, 20}, {20, 20, 20}};
// Node numbers start at 1, so 8 is kCorners[7]. The first four cut off the cube's corners 1, 4, 6
// and 7; the last fills the middle and shares one face with each of them.
const int kTetrahedra[5][4] = {{1, 2, 3, 5}, {2, 3, 4, 8}, {2, 5, 6, 8}, {3, 5, 7, 8}, {2, 3, 5, 8}};

// An element row holds its number, type 4 (the four-node tetrahedron), the count of tags, two tags
// and then the nodes. The first row reads "1 4 2 0 1 1 2 3 5". The counts 8 and 5 are literals and
// must follow the tables above.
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
    // The header's counts must agree with the rows below: 3 dimensions, 8 nodes, 5 elements and 24
    // degrees of freedom, which is 8 nodes times the 3 given in each node row.
    z88 << "3 8 5 24 0 Z88 structure file\n";
    for (int n = 0; n < 8; ++n) z88 << n + 1 << " 3 " << kCorners[n][0] << " " << kCorners[n][1] << " " << kCorners[n][2] << "\n";
    for (int e = 0; e < 5; ++e) {
        z88 << e + 1 << " 16";
        // Ten node numbers are written per element, so the six after the corners repeat the first
        // corner to stay valid numbers. The first element becomes 1 2 3 5 1 1 1 1 1 1.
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
        // Stops early only when all 120 x 120 = 14400 pixels differ from the black background.
        // Otherwise it uses up the 100 passes and returns the last count, so a body that never
        // fills the square gives a low number, not a failure; the caller decides what is enough.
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
        // A value other than the expected 10, set anew for each format, so that the zoom left by
        // the previous import cannot satisfy the check below.
        view().SetZoomFactor(3);
        ChooseInNextFileDialog(files_.Write(format.file, format.contents()));
        Trigger(format.command);
        EXPECT_EQ(model().analysisKind, format.kind) << format.name;
        EXPECT_TRUE(model().geometryPresent) << format.name;
        EXPECT_EQ(view().zoomFactor(), 10.0f) << format.name << ": the importer's zoom";
        // Twelve are the STL facets. Twenty are 5 tetrahedra with 4 faces each, the faces shared
        // between neighbours counted twice: 12 outer ones plus 2 x 4 inner ones.
        EXPECT_EQ(view().faceStates().size(), format.kind == AnalysisKind::Fluid ? 12u : 20u) << format.name;
        EXPECT_EQ(BodyPixels(), middle.width() * middle.height()) << format.name;
        // The next import starts from an empty screen.
        model().geometryPresent = false;
        view().OnDraw();
        // Without an empty square here, BodyPixels could count the previous body and pass for a
        // format that drew nothing.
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
        // Cleared so that the flag checked after the import was set by this example and not by the
        // one before.
        model().geometryPresent = false;
        ChooseInNextFileDialog(path);
        Trigger(example.command);
        EXPECT_EQ(model().analysisKind, example.kind) << example.file;
        ASSERT_TRUE(model().geometryPresent) << example.file;
        // The examples need not cover the middle square as the cube does, so one lit pixel is
        // enough.
        EXPECT_GT(BodyPixels(), 0) << example.file << " is not on screen";
    }
}

// The example is a sphere inside the box that bounds the fluid. The box is
// seen from within and the sphere from outside, lit: taking the sphere's
// facets away must change the picture exactly where the sphere is, inside
// the box's outline, seen along Z and after a turn of the trackball.
TEST_F(FileOpen, TheExampleShowsItsBodyInsideTheBox) {
    ChooseInNextFileDialog(std::string(NORVANTA_TEST_DATA) + "/../../examples/body_in_box.stl");
    Trigger(kImportStl);
    ASSERT_TRUE(model().geometryPresent);
    // A reference to the model's own list: assigning to it below changes what the next OnDraw
    // shows.
    std::vector<MeshElement>& facets = model().mesh->facets;
    // The box's facets lie in its faces; the sphere's in none of them.
    auto onBox = [&](const MeshElement& f) {
        // A facet counts as the box's when all three vertices share one coordinate with the same
        // bounding plane. A facet that merely touches a plane with one or two vertices does not.
        for (size_t c = 0; c < 3; ++c)
            for (double plane : {model().gridMin[c], model().gridMax[c]})
                if (std::abs(f.vertices[0][c] - plane) < 1e-9 && std::abs(f.vertices[1][c] - plane) < 1e-9 &&
                    std::abs(f.vertices[2][c] - plane) < 1e-9)
                    return true;
        return false;
    };
    std::vector<MeshElement> box, sphere;
    for (const MeshElement& f : facets) (onBox(f) ? box : sphere).push_back(f);
    ASSERT_EQ(box.size(), 12u);
    ASSERT_GT(sphere.size(), 100u);
    Vec3 centre{0, 0, 0};
    for (const MeshElement& f : sphere)
        for (const Vec3& v : f.vertices)
            for (size_t c = 0; c < 3; ++c) centre[c] += v[c] / double(3 * sphere.size());
    // Refers into the separate copy `sphere`, so it stays valid while `facets` is reassigned.
    const Vec3& onSphere = sphere.front().vertices[0];
    const double radius =
        std::hypot(onSphere[0] - centre[0], onSphere[1] - centre[1], onSphere[2] - centre[2]);
    ASSERT_NEAR(radius, 0.010, 0.0005);
    const std::vector<MeshElement> all = facets;

    for (const bool turned : {false, true}) {
        const char* camera = turned ? "after a trackball turn" : "along Z";
        // The turn adds to the current camera, so the untouched view along Z has to come first.
        if (turned) view().RotateView(40, 1, 0.6f, 0.2f);
        facets = all;
        view().OnDraw();
        const QImage withSphere = ReadPixels(view());
        facets = box;
        // The count is kept beside the list and has to change with it, both here and when the full
        // list is put back; otherwise it would still include the removed sphere.
        model().mesh->facetCount = int32_t(box.size());
        view().OnDraw();
        const QImage boxOnly = ReadPixels(view());
        facets = all;
        model().mesh->facetCount = int32_t(all.size());

        const QPointF middle = ToWindow(view(), centre);
        const QPointF rim = ToWindow(view(), {centre[0], centre[1] + radius, centre[2]});
        const QPointF rimX = ToWindow(view(), {centre[0] + radius, centre[1], centre[2]});
        // After the turn one of the two offsets may point partly towards the viewer and look
        // shortened, so the longer one is taken as the radius on screen.
        const double pixels = std::max(std::hypot(rim.x() - middle.x(), rim.y() - middle.y()),
                                       std::hypot(rimX.x() - middle.x(), rimX.y() - middle.y()));
        ASSERT_GT(pixels, 20) << camera;
        int changedInside = 0, changedOutside = 0, insideDisc = 0, boxBehind = 0;
        std::set<QRgb> shades;
        for (int y = 0; y < withSphere.height(); ++y)
            for (int x = 0; x < withSphere.width(); ++x) {
                const double r = std::hypot(x + 0.5 - middle.x(), y + 0.5 - middle.y());
                const QRgb a = withSphere.pixel(x, y) & 0xFFFFFF, b = boxOnly.pixel(x, y) & 0xFFFFFF;
                // The ring between 0.8 and 1.2 radii is left out, since the faceted outline and
                // the estimated radius are not exact to the pixel. With a radius of 50 pixels,
                // those nearer than 40 are inside and those beyond 60 outside.
                if (r < 0.8 * pixels) {
                    ++insideDisc;
                    if (a != b) ++changedInside;
                    if (b != 0) ++boxBehind;
                    shades.insert(a);
                } else if (r > 1.2 * pixels && a != b) {
                    ++changedOutside;
                }
            }
        EXPECT_EQ(boxBehind, insideDisc) << camera << ": the sphere is inside the box's outline";
        // A tenth may stay equal, as a lit sphere pixel can happen to have the colour of the wall
        // behind it.
        EXPECT_GT(changedInside, insideDisc * 9 / 10) << camera << ": the sphere is on screen";
        EXPECT_EQ(changedOutside, 0) << camera << ": the sphere is drawn where it is";
        // Lit facets at many angles, not one flat colour.
        EXPECT_GT(shades.size(), 20u) << camera;
        for (QRgb shade : shades) EXPECT_NE(shade, 0u) << camera;
    }
}

// A body with a face missing loads, and the status bar says what is wrong.
TEST_F(FileOpen, OpenBodyIsToldInTheStatusBar) {
    std::string stl = CubeStl();
    const size_t facet = stl.find(" facet normal");
    // The second search starts one character later, or it would find the same facet again and
    // erase nothing. Eleven facets remain, and the three edges of the missing one now belong to a
    // single facet each, hence the 3 in the message.
    stl.erase(facet, stl.find(" facet normal", facet + 1) - facet);  // the first facet
    ChooseInNextFileDialog(files_.Write("open_cube.stl", stl));
    Trigger(kImportStl);
    ASSERT_TRUE(model().geometryPresent);
    EXPECT_EQ(frame().statusBar()->currentMessage().toStdString(), "The body is not closed: 3 open edges.");
    // A closed body adds nothing to the idle text.
    ChooseInNextFileDialog(files_.Write("cube.stl", CubeStl()));
    Trigger(kImportStl);
    // This import follows the open one in the same window, so it also shows that the earlier
    // warning is replaced.
    EXPECT_EQ(frame().statusBar()->currentMessage().toStdString(), "Ready");
}

TEST_F(FileOpen, RefusedFileShowsItsReasonUnderTheProgramTitle) {
    QString title, text;
    // Set up before the command, since the box appears while Trigger is still running. The texts
    // are copied out before accept() closes it.
    AnswerDialog<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        box.accept();
    });
    // The file announces two nodes but ends after the first.
    ChooseInNextFileDialog(files_.Write("broken.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n2\n1 0 0\n"));
    Trigger(kImportMsh);
    EXPECT_EQ(title, QString::fromLatin1(kMessageTitle));
    EXPECT_TRUE(text.contains(QStringLiteral("broken.msh"))) << text.toStdString();
    // The name alone is not enough: the text must be more than ten characters longer than it.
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
    // The answer still rejects a dialog that should not have opened, so that the test fails at the
    // check instead of waiting in it. It holds a reference to the local `asked`, so its 20 tries
    // have to be over before the test returns.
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
