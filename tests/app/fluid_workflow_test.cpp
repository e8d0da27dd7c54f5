// The fluid example from the README, step by step in the real window: the
// body imported, the sphere made a steel object, the walls picked as inflow
// and outflow, meshed, the flow rate set, run, saved, reopened, replayed and
// the shown frame exported as CSV. Menus, buttons and list rows are found by
// the texts the README names.
#include <QAbstractButton>
#include <QListWidget>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <cstdlib>
#include <set>

#include "app/boundary_dialog.h"
#include "app/export_file_dialog.h"
#include "app/lattice_dialog.h"
#include "files/number_text.h"
#include "model/boundary_kinds.h"
#include "view/display/quantities.h"
#include "tests/app/dialog_fixture.h"

namespace norvanta::test {
namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The comma-separated pieces of a row without their padding; the row's
// trailing separator gives no piece.
std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1) {
        const size_t first = row.find_first_not_of(' ', start);
        fields.push_back(row.substr(first, comma - first));
    }
    EXPECT_EQ(row.find_first_not_of(' ', start), std::string::npos) << "the row ends with a separator: " << row;
    return fields;
}

class FluidWorkflow : public DialogTest {
protected:
    // The menu entry reached from the menu bar by texts, e.g. File > Save.
    QAction* MenuEntry(std::vector<QString> texts) {
        QList<QAction*> entries = frame().menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& text : texts) {
            found = nullptr;
            for (QAction* entry : entries)
                if (entry->text() == text) found = entry;
            if (!found) {
                ADD_FAILURE() << "no menu entry " << text.toStdString();
                return nullptr;
            }
            if (found->menu()) entries = found->menu()->actions();
        }
        return found;
    }
    void ChooseMenu(std::vector<QString> texts) {
        QAction* entry = MenuEntry(std::move(texts));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        ProcessEvents();
    }
    void ChooseMenuAndFile(std::vector<QString> texts, const std::string& path) {
        ChooseInNextFileDialog(path);
        ChooseMenu(std::move(texts));
    }

    // A click on the toolbar button whose tip is `tip`.
    void ToolbarClick(const QString& tip) {
        for (QAction* action : frame().toolBar()->actions())
            if (action->toolTip() == tip) {
                QWidget* button = frame().toolBar()->widgetForAction(action);
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
                ProcessEvents();
                return;
            }
        FAIL() << "no toolbar button " << tip.toStdString();
    }

    // A click on the panel's button (or radio) shown with `text`.
    void PanelClick(const QString& text) {
        for (QAbstractButton* button : panel().findChildren<QAbstractButton*>())
            if (button->text() == text && button->isVisible()) {
                const bool indicator = button->isCheckable();
                QTest::mouseClick(button, Qt::LeftButton, {},
                                  indicator ? QPoint(6, button->height() / 2) : button->rect().center());
                ProcessEvents();
                return;
            }
        FAIL() << "no button " << text.toStdString();
    }
    void TabClick(const QString& text) {
        auto* tabs = panel().findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        for (int t = 0; t < tabs->count(); ++t)
            if (tabs->tabText(t) == text) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
                ProcessEvents();
                return;
            }
        FAIL() << "no tab " << text.toStdString();
    }
    void ListClick(const char* list, const QString& text) {
        auto* rows = qobject_cast<QListWidget*>(panel().control(list));
        ASSERT_NE(rows, nullptr);
        const QList<QListWidgetItem*> found = rows->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(found.front()).center());
        ProcessEvents();
    }

    // A right click on the model point's place in the view, and the frame it asks for.
    void RightClick(const Vec3& p) {
        QTest::mouseClick(&view(), Qt::RightButton, {}, ToWindow(view(), p).toPoint());
        ProcessEvents();
    }
    QRgb PixelAt(const Vec3& p) {
        view().OnDraw();
        return ReadPixels(view()).pixel(ToWindow(view(), p).toPoint()) & 0xFFFFFF;
    }
    static bool Near(QRgb a, QRgb b, int tolerance) {
        return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    }

    // The box's facets in the plane x = `plane`, and the centroid of the first.
    std::vector<uint32_t> WallFacets(double plane) {
        std::vector<uint32_t> wall;
        const std::vector<MeshElement>& facets = model().mesh->facets;
        for (uint32_t f = 0; f < facets.size(); ++f) {
            bool on = true;
            for (size_t v = 0; v < 3; ++v) on = on && std::abs(facets[f].vertices[v][0] - plane) < 1e-9;
            if (on) wall.push_back(f);
        }
        return wall;
    }
    // The mean vertex of the facets off the box's faces.
    Vec3 SphereCentre() {
        Vec3 sum{};
        int count = 0;
        for (const MeshElement& f : model().mesh->facets) {
            bool onBox = false;
            for (size_t a = 0; a < 3; ++a)
                for (double plane : {model().gridMin[a], model().gridMax[a]}) {
                    bool on = true;
                    for (size_t v = 0; v < 3; ++v) on = on && std::abs(f.vertices[v][a] - plane) < 1e-9;
                    onBox = onBox || on;
                }
            if (onBox) continue;
            for (size_t v = 0; v < 3; ++v)
                for (size_t a = 0; a < 3; ++a) sum[a] += f.vertices[v][a];
            count += 3;
        }
        for (double& c : sum) c /= std::max(count, 1);
        return sum;
    }
    Vec3 Centroid(uint32_t f) {
        const auto& v = model().mesh->facets[f].vertices;
        Vec3 c{};
        for (size_t k = 0; k < 3; ++k) c[k] = (v[0][k] + v[1][k] + v[2][k]) / 3;
        return c;
    }
    int Count(const std::vector<uint32_t>& facets, int32_t type) {
        int n = 0;
        for (uint32_t f : facets) n += model().mesh->facets[f].surfaceType == type;
        return n;
    }

    // The on-screen rectangle of the box's corners.
    QRect BoxOnScreen() {
        QRectF r;
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p;
            for (size_t a = 0; a < 3; ++a) p[a] = (corner >> a & 1) ? model().gridMax[a] : model().gridMin[a];
            const QPointF at = ToWindow(view(), p);
            r |= QRectF(at, QSizeF(1, 1));
        }
        return r.toRect().intersected(QRect(0, 0, view().width(), view().height()));
    }
    // Pixels in a colour of the map above its blue end, which is also the
    // outflow's colour.
    static int PressureColoured(const QImage& image, QRect area) {
        std::vector<Rgb> map;
        for (int q = 13; q <= 256; ++q) map.push_back(ColourMap(q / 256.0, 0, 1));
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                for (const Rgb& c : map)
                    if (std::abs(qRed(p) - int(c.red * 255)) <= 12 && std::abs(qGreen(p) - int(c.green * 255)) <= 12 &&
                        std::abs(qBlue(p) - int(c.blue * 255)) <= 12) {
                        ++count;
                        break;
                    }
            }
        return count;
    }

    template <typename Done>
    bool RunUntil(Done done, int passes = 20000) {
        for (int pass = 0; pass < passes && !done(); ++pass) QCoreApplication::processEvents();
        return done();
    }
};

TEST_F(FluidWorkflow, FromTheExampleBodyToTheExportedFrame) {
    // File > Open 3D model > "Fluid dynamics(.stl)".
    ChooseMenuAndFile({"File", "Open 3D model", "Fluid dynamics(.stl)"}, ExamplePath("body_in_box.stl"));
    ASSERT_TRUE(model().geometryPresent);
    const std::vector<uint32_t> inlet = WallFacets(model().gridMin[0]), outlet = WallFacets(model().gridMax[0]);
    ASSERT_EQ(inlet.size(), 2u);
    ASSERT_EQ(outlet.size(), 2u);
    const Vec3 sphereCentre = SphereCentre();

    // The first click in the tree makes the Enclosure and the Environment;
    // "Add New Object" makes "Item1".
    Click(Item({"Object", "Environment"}));
    ASSERT_EQ(model().regionCount, 2);
    Menu(Item({"Object"}), {"Add New Object"});
    Click(Item({"Object", "Item1"}));
    ASSERT_EQ(model().panel.currentRegion, 2);

    // Along x from the +x side: the sphere in front of the -x wall.
    ToolbarClick("Projection along with X axis");
    ToolbarClick("Flip projection");
    view().OnDraw();
    ToolbarClick("Select region which consists of volume");
    RightClick(sphereCentre);
    const RegionRecord& item1 = *Region(model(), 2);
    PanelClick("Apply");
    int sphereFacets = 0;
    for (const MeshElement& f : model().mesh->facets) sphereFacets += f.ownerRegion == 2;
    EXPECT_GT(sphereFacets, 500) << "the whole sphere belongs to Item1";
    EXPECT_TRUE(Near(PixelAt(sphereCentre), qRgb(51, 128, 128), 6)) << std::hex << PixelAt(sphereCentre);
    PanelClick("SOLID");
    ASSERT_EQ(item1.isSolid, 1);
    ListClick("solidList", "Structural Steel (default)");
    PanelClick("Select");
    const MaterialRecord& steel = model().materials[size_t(FirstSolidRow(model()))];
    ASSERT_EQ(RecordName(steel.name), "Structural Steel (default)");
    EXPECT_EQ(item1.density, steel.density);
    EXPECT_EQ(item1.isSolid, 1);

    // Surface mode: the -x wall once (inflow), the +x wall twice (outflow).
    ToolbarClick("Select a surface individually");
    const Vec3 onInlet = Centroid(inlet[0]);
    RightClick(onInlet);
    EXPECT_EQ(Count(inlet, kSurfaceInflow), 2);
    EXPECT_TRUE(Near(PixelAt(onInlet), qRgb(51, 51, 51), 2)) << std::hex << PixelAt(onInlet);
    ToolbarClick("Flip projection");
    view().OnDraw();
    const Vec3 onOutlet = Centroid(outlet[0]);
    RightClick(onOutlet);
    RightClick(onOutlet);
    EXPECT_EQ(Count(outlet, kSurfaceOutflow), 2);
    EXPECT_EQ(Count(inlet, kSurfaceInflow), 2);
    EXPECT_TRUE(Near(PixelAt(onOutlet), qRgb(0, 0, 255), 2)) << std::hex << PixelAt(onOutlet);

    // "Mesh": Automatic, 24.
    WithDialog<Lattice>(Item({"Mesh"}), [](Lattice& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Mesh controler");
        ClickButton(dialog, "automatic");
        ASSERT_TRUE(Find<QCheckBox>(dialog, "automatic").isChecked());
        EXPECT_EQ(Find<QCheckBox>(dialog, "automatic").text(), "Automatic");
        Type(dialog, "meshNumber", "24");
        ClickButton(dialog, "ok");
    });
    ASSERT_TRUE(model().meshSet);
    EXPECT_EQ(model().meshNumber, (std::array<int32_t, 3>{24, 12, 12}));

    // "Boundary": "Orthogonal to the Boundary", 6 L/min.
    WithDialog<boundary>(Item({"Boundary"}), [](boundary& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Boundary Condition");
        EXPECT_EQ(Find<QRadioButton>(dialog, "orthogonal").text(), "Orthogonal to the Boundary");
        ClickButton(dialog, "orthogonal");
        Type(dialog, "inflowRate", "6");
        ClickButton(dialog, "ok");
    });
    ASSERT_TRUE(model().boundarySet);
    EXPECT_EQ(model().boundarySettings.flowRateMode, 1);
    EXPECT_EQ(model().boundarySettings.inflowRate, 6);

    // "Start calculation": the first step at once, then one per frame.
    view().OnDraw();
    const QImage faces = ReadPixels(view());
    ToolbarClick("Start calculation");
    ASSERT_TRUE(model().running) << model().runStopReason;
    const double firstTime = std::strtod(Text("timeReadout").toUtf8().constData(), nullptr);
    const int32_t firstStep = model().stepCount;
    ASSERT_TRUE(RunUntil([&] { return model().stepCount >= firstStep + 20 || !model().running; }));
    ASSERT_TRUE(model().running) << model().runStopReason;
    ToolbarClick("Start calculation");  // pauses
    ASSERT_TRUE(RunUntil([&] { return !view().timerArmed(); }));
    EXPECT_FALSE(model().running);
    const double pausedTime = model().time;
    EXPECT_GT(std::strtod(Text("timeReadout").toUtf8().constData(), nullptr), firstTime);
    EXPECT_EQ(Text("timeReadout"), QString::fromStdString(FormatGeneral(pausedTime)));
    // The air flows in through the -x wall: along +x in the first fluid cells
    // beside it.
    double inflowSide = 0;
    for (size_t n = 0; n < model().fluidGrid.size(); ++n) {
        const FluidCell& c = model().fluidGrid.view().data[n];
        if (c.regionId == 1 && c.materialRow != 0 && c.centre[0] < model().domainMin[0] + 2 * model().cellSize[0])
            inflowSide += c.velocity[0];
    }
    EXPECT_GT(inflowSide, 0);

    // The walls behind the sphere now show the pressure in the legend's colours.
    view().OnDraw();
    const QRect box = BoxOnScreen();
    const int wallPixels = box.width() * box.height();
    EXPECT_LT(PressureColoured(faces, box), wallPixels / 100);
    const QImage pressure = ReadPixels(view());
    EXPECT_GT(PressureColoured(pressure, box), wallPixels / 8) << "the far wall fills a part of the box's outline";

    // The section and streamline controls show once a tab is chosen.
    TabClick("Pressure");
    TabClick("Velocity");
    PanelClick("SL with Interval:");
    ASSERT_TRUE(model().streamlinesShown);
    view().OnDraw();
    const QImage streamlines = ReadPixels(view());
    int drawn = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) drawn += streamlines.pixel(x, y) != pressure.pixel(x, y);
    EXPECT_GT(drawn, 100) << "streamlines in the box";

    // File > Save, then File > Open Simulation of that file: the replay runs.
    const std::string project = scratch_.path() + "/body_run.dsf";
    ChooseMenuAndFile({"File", "Save"}, project);
    ASSERT_TRUE(std::filesystem::exists(project));
    ChooseMenuAndFile({"File", "Open Simulation", "Fluid  dynamics-FDM(.dsf)"}, project);
    ASSERT_TRUE(model().resultsLoaded);
    ASSERT_FALSE(model().frames.empty());
    EXPECT_EQ(tree().topLevelItem(0)->text(0).toStdString(), project);
    ASSERT_TRUE(RunUntil([&] { return view().timerArmed(); }, 200)) << "the replay runs";
    ToolbarClick("Start animation saved previously");  // pauses the replay
    EXPECT_TRUE(model().replayPaused);

    // File > "Export Option": All Nodes, Velocity, Pressure; then File > "Export".
    AnswerDialog<export_file>([](export_file& dialog) {
        // From the defaults: "Nodes on Section" and no contents.
        for (const QString text : {"All Nodes", "Velocity", "Pressure", "OK"})
            for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                if (button->text() == text)
                    QTest::mouseClick(button, Qt::LeftButton, {},
                                      button->isCheckable() ? QPoint(6, button->height() / 2) : button->rect().center());
    });
    ChooseMenu({"File", "Export Option"});
    ASSERT_EQ(model().exportNodes, 0);
    ASSERT_EQ(model().exportContents, (std::array<bool, 5>{true, true, false, false, false}));
    const std::string csv = scratch_.path() + "/body_run.csv";
    ChooseMenuAndFile({"File", "Export"}, csv);

    const ResultFrame& shown = model().frames[model().currentFrame];
    const std::vector<std::string> lines = Lines(csv);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Array of data: time=" + FormatScientific(shown.time) + " [s]");
    EXPECT_EQ(lines[1], "Mesh Number: X = 24, Y = 12, Z = 12");
    EXPECT_EQ(lines[2], "Position [m] (X, Y, Z),Velocity [m/s] (Vx, Vy, Vz), Pressure [Pa],");
    EXPECT_EQ(shown.time, double(float(pausedTime))) << "the frame saved at the pause, its time a float as stored";

    // The rows: every cell inside a region, i then j then k, an empty line
    // after every run along k.
    const CellCounts n = model().fluidGrid.counts();
    ASSERT_EQ(shown.counts, n);
    size_t line = 3;
    std::set<int32_t> regions;
    int mismatches = 0, rows = 0, pressured = 0;
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j) {
            for (int k = 0; k < n[2]; ++k) {
                const FluidCell& cell = model().fluidGrid(i, j, k);
                if (cell.regionId == 0) continue;
                regions.insert(cell.regionId);
                ASSERT_LT(line, lines.size());
                const std::vector<std::string> fields = Fields(lines[line++]);
                ASSERT_EQ(fields.size(), 7u) << lines[line - 1];
                const FrameCell& f = shown.cells[size_t((i * n[1] + j) * n[2] + k)];
                const double expected[7] = {cell.centre[0], cell.centre[1], cell.centre[2], f.velocity[0],
                                            f.velocity[1],  f.velocity[2],  double(f.density) * double(f.pressure)};
                ++rows;
                pressured += f.pressure != 0;
                for (size_t c = 0; c < 7; ++c)
                    if (fields[c] != FormatScientific(expected[c]) && ++mismatches <= 5)
                        ADD_FAILURE() << "cell " << i << " " << j << " " << k << " column " << c << ": " << fields[c]
                                      << " where " << FormatScientific(expected[c]);
            }
            ASSERT_LT(line, lines.size());
            EXPECT_EQ(lines[line++], "") << "after the run of cell " << i << " " << j;
        }
    EXPECT_EQ(line, lines.size()) << "nothing after the last run";
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(pressured, rows / 2) << "the frame holds the run's pressure, not a fresh grid's";
    EXPECT_EQ(regions, (std::set<int32_t>{1, 2})) << "the air and the steel sphere";
}

}  // namespace
}  // namespace norvanta::test
