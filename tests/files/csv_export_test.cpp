// The CSV export: its exact lines, the rows of each option, the turbulence
// columns, the C number format in any locale, failures that leave no file,
// and pandas reading every option combination into the named columns.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "files/number_text.h"
#include "model/lattice.h"
#include "tests/files/comma_locale.h"
#include "tests/files/import_helpers.h"

// POSIX leaves this declaration to the program; RunPython hands it to posix_spawn so the child
// gets the same environment.
extern char** environ;

namespace norvanta {
namespace {

using import_test::ReadText;
using import_test::TempDir;

constexpr double kSpacing = 0.01;
// Row 0 marks an obstacle in these tests, so fluid cells need another row. ExportModel gives this
// one a viscosity, which y+ divides by.
constexpr int kFluidRow = 2;

// A lattice whose every field is a distinct function of the cell, with the
// i = 0 plane outside every region.
std::unique_ptr<Model> ExportModel(CellCounts n = {9, 8, 7}) {
    auto m = std::make_unique<Model>();
    m->cellCount = n;
    m->cellSize = {kSpacing, kSpacing, kSpacing};
    m->gridMin = {-0.04, -0.035, -0.03};
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(AllocateCellGrid(*m));
    m->materials[kFluidRow].viscosity = 1.5e-5;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int k = 0; k < n[2]; ++k) {
                FluidCell& c = cells(i, j, k);
                // Distinct per cell while j and k stay below 10: cell (1, 2, 3) gives 123, hence
                // velocity (123.25, -123, 246). A row taken from the wrong cell, or with swapped
                // components, then shows.
                const double s = 100 * i + 10 * j + k;
                c.centre = {m->gridMin[0] + i * kSpacing, m->gridMin[1] + j * kSpacing, m->gridMin[2] + k * kSpacing};
                c.regionId = i == 0 ? 0 : 1;
                // Mixes obstacles into the region, so cells with a region but no fluid are
                // exported as well.
                c.materialRow = (i + j) % 3 == 0 ? 0 : kFluidRow;
                c.nearWall = (j + k) % 2;
                c.velocity = {s + 0.25, -s, 2 * s};
                c.pressure = 3 + s;
                c.density = 1.25;
                c.temperature = 300 + s;
                c.turbulentEnergy = 0.5 + s;
                c.dissipationRate = 0.75 + s;
                c.wallDistance = 1e-3 * (1 + k);
                c.frictionVelocity = 0.1 * (1 + j);
            }
    m->time = 0.25;
    m->sliceIndex = {2, 3, 4};
    return m;
}

// Empty lines are kept, since the tests count them as the ends of runs. A newline at the very end
// adds no extra entry, so the line count equals the number of newline-terminated lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Exports into a fresh directory and returns the file's whole text. A failed export is reported
// with its reason but does not stop the test, so the comparison in the caller still runs.
std::string Exported(const Model& m, const SpeciesTables& tables = {}) {
    TempDir dir;
    const std::string path = dir.Path("out.csv");
    const Status written = Data().Export(m, tables, path);
    EXPECT_TRUE(written) << written.reason();
    return ReadText(path);
}

// Expected values go through the same formatter as the program's own numbers; the literal strings
// in other tests, such as 2.500000e-01 for 0.25, pin down the format itself.
std::string E(double v) { return FormatScientific(v); }

// The first cell line after the three header lines.
std::string FirstRow(const std::vector<std::string>& lines) {
    // Runs without region cells leave empty lines ahead of the first cell, so these are skipped.
    // The text must have at least the three header lines, or the start of the search lies past the
    // end.
    const auto row = std::find_if(lines.begin() + 3, lines.end(), [](const std::string& l) { return !l.empty(); });
    return row == lines.end() ? std::string("(none)") : *row;
}

TEST(CsvExport, TitleAndHeaderLinesOfEveryColumn) {
    auto m = ExportModel();
    // The flags stand for velocity, pressure, temperature, density and the plasma elements, in
    // that order. Turbulence columns have no flag here and follow turbulenceModel.
    m->exportContents = {true, true, true, true, true};
    m->plasma = true;
    m->speciesCount = 2;
    m->turbulenceModel = 1;
    SpeciesTables tables;
    std::snprintf(tables.species[0].name.data(), tables.species[0].name.size(), "E");
    std::snprintf(tables.species[1].name.data(), tables.species[1].name.size(), "N2");
    const std::vector<std::string> lines = Lines(Exported(*m, tables));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Array of data: time=2.500000e-01 [s]");
    EXPECT_EQ(lines[1], "Mesh Number: X = 2, Y = 1, Z = 0");
    EXPECT_EQ(lines[2],
              "Position [m] (X, Y, Z),Velocity [m/s] (Vx, Vy, Vz), Pressure [Pa],Temperature [K],Density [kg/m3],"
              "Volt [V], Electromagnetic field [V/m] (Ex,Ey,Ez),  [A/m] (Bx,By,Bz), Species [mol/cm3]E, N2, "
              "k, epsiron, y(distance from wall), y+,");
    // Elements need the plasma flag.
    m->plasma = false;
    EXPECT_EQ(Lines(Exported(*m))[2],
              "Position [m] (X, Y, Z),Velocity [m/s] (Vx, Vy, Vz), Pressure [Pa],Temperature [K],Density [kg/m3],"
              "k, epsiron, y(distance from wall), y+,");
}

TEST(CsvExport, ReplayWritesTheTimeOfTheShownFrame) {
    auto m = ExportModel();
    m->frames.resize(3);
    m->frames[0].time = 0.5;
    m->frames[1].time = 0.75;
    m->frames[2].time = 1.0;
    m->currentFrame = 1;
    m->time = 1.0;  // the next frame's, as a replay leaves it
    // With results loaded the time comes from frames[currentFrame], 0.75 here, and not from the
    // model's 1.0. Clearing the flag below brings the model's own time back.
    m->resultsLoaded = true;
    EXPECT_EQ(Lines(Exported(*m))[0], "Array of data: time=7.500000e-01 [s]");
    m->resultsLoaded = false;
    EXPECT_EQ(Lines(Exported(*m))[0], "Array of data: time=1.000000e+00 [s]");
}

TEST(CsvExport, AllNodesWritesTheRegionCellsInOrderAndAnEmptyLineAfterEveryInnerRun) {
    auto m = ExportModel();
    m->exportNodes = 0;
    const std::vector<std::string> lines = Lines(Exported(*m));
    const CellCounts n = m->fluidGrid.counts();
    // Starts past the three header lines. The 9 x 8 x 7 grid then gives 8 * 8 * 7 = 448 cell lines
    // and 9 * 8 = 72 empty ones, 523 lines with the headers.
    size_t at = 3;
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j) {
            // The i = 0 runs lie outside every region: an empty line each.
            for (int k = 0; k < n[2] && i > 0; ++k) {
                const Vec3& c = m->fluidGrid(i, j, k).centre;
                ASSERT_LT(at, lines.size());
                // Contents off: the position and three spaces.
                EXPECT_EQ(lines[at++], E(c[0]) + ", " + E(c[1]) + ", " + E(c[2]) + ",   ");
            }
            ASSERT_LT(at, lines.size());
            EXPECT_EQ(lines[at++], "") << i << " " << j;
        }
    // Reaching the end exactly rules out extra lines after the last run, which the loop alone
    // would miss.
    EXPECT_EQ(at, lines.size());
}

TEST(CsvExport, NodesOnSectionWritesTheShownPlanesOnly) {
    auto m = ExportModel();
    m->exportNodes = 1;
    m->sectionArrows = {false, false, false};
    EXPECT_EQ(Lines(Exported(*m)).size(), 3u);

    m->sectionArrows = {false, false, true};
    m->exportContents[0] = true;
    const std::vector<std::string> lines = Lines(Exported(*m));
    const CellCounts n = m->fluidGrid.counts();
    size_t at = 3;
    for (int i = 0; i < n[0]; ++i) {
        // On the Z plane the inner run goes over j, so there is one empty line per i and not per
        // (i, j). The i = 0 run has no region cells and leaves just its empty line.
        for (int j = 0; j < n[1] && i > 0; ++j) {
            const FluidCell& c = m->fluidGrid(i, j, 4);
            ASSERT_LT(at, lines.size());
            EXPECT_EQ(lines[at++], E(c.centre[0]) + ", " + E(c.centre[1]) + ", " + E(c.centre[2]) + ",   " +
                                       E(c.velocity[0]) + ", " + E(c.velocity[1]) + ", " + E(c.velocity[2]) + ",    ");
        }
        EXPECT_EQ(lines[at++], "");
    }
    EXPECT_EQ(at, lines.size());

    // A plane index off the grid writes nothing for it.
    m->sliceIndex[2] = n[2] + 5;
    EXPECT_EQ(Lines(Exported(*m)).size(), 3u);
}

TEST(CsvExport, PressureIsDensityTimesKinematicPressureUnlessCompressible) {
    auto m = ExportModel({9, 2, 2});
    m->exportNodes = 0;
    m->exportContents = {false, true, false, false, false};
    // The first cell written, because the i = 0 plane lies outside the regions. Its 1.2 * 10 gives
    // 12 in the incompressible case, against the plain 10 once compressible is set.
    FluidCell& c = m->fluidGrid(1, 0, 0);
    c.density = 1.2;
    c.pressure = 10;
    const std::string prefix = E(c.centre[0]) + ", " + E(c.centre[1]) + ", " + E(c.centre[2]) + ",   ";
    EXPECT_EQ(FirstRow(Lines(Exported(*m))), prefix + "1.200000e+01,    ");
    m->compressible = true;
    EXPECT_EQ(FirstRow(Lines(Exported(*m))), prefix + "1.000000e+01,    ");
}

// One combination of turbulence settings and cell state, with the exact text expected after the
// position. The spaces in the tail are part of the check, as they vary between cases.
struct TurbulenceCase {
    const char* name;
    bool les;
    int exportNodes;
    int plane;  // shown section
    bool nearWall;
    int materialRow;
    const char* tail;  // after the position; k 0.5, epsilon 0.75, y 0.002, y+ 20
};

// Without LES a fluid cell gets k and epsilon, plus wall distance and y+ when it is near a wall.
// With LES a fluid cell away from walls gets none of them. An obstacle near a wall gets k, epsilon
// and the distance, without y+, when LES exports all nodes.
const TurbulenceCase kTurbulenceCases[] = {
    {"off, X plane, near wall", false, 1, 0, true, kFluidRow,
     "5.000000e-01, 7.500000e-01,     2.000000e-03,    2.000000e+01,    "},
    {"off, Y plane, near wall", false, 1, 1, true, kFluidRow,
     "5.000000e-01, 7.500000e-01,    2.000000e-03,    2.000000e+01,    "},
    {"off, X plane, away from walls", false, 1, 0, false, kFluidRow, "5.000000e-01, 7.500000e-01,    "},
    {"off, X plane, obstacle", false, 1, 0, true, 0, ""},
    {"off, all nodes, near wall", false, 0, 0, true, kFluidRow,
     "5.000000e-01, 7.500000e-01,    2.000000e-03,    2.000000e+01,    "},
    {"off, all nodes, obstacle", false, 0, 0, true, 0, ""},
    {"LES, X plane, near wall", true, 1, 0, true, kFluidRow,
     "5.000000e-01, 7.500000e-01,    2.000000e-03,    2.000000e+01,    "},
    {"LES, Z plane, away from walls", true, 1, 2, false, kFluidRow, ""},
    {"LES, Z plane, obstacle", true, 1, 2, true, 0, ""},
    {"LES, all nodes, near wall", true, 0, 0, true, kFluidRow,
     "5.000000e-01, 7.500000e-01,    2.000000e-03,    2.000000e+01,    "},
    {"LES, all nodes, obstacle near wall", true, 0, 0, true, 0, "5.000000e-01, 7.500000e-01,    2.000000e-03,    "},
    {"LES, all nodes, away from walls", true, 0, 0, false, kFluidRow, ""},
};

TEST(CsvExport, TurbulenceColumnsOfEveryCase) {
    for (const TurbulenceCase& t : kTurbulenceCases) {
        auto m = ExportModel({3, 3, 3});
        const GridView<FluidCell> cells = m->fluidGrid.view();
        // Leaves the middle cell as the sole region cell. It lies on the three planes at index 1,
        // so whichever section is shown, FirstRow finds this cell.
        for (size_t o = 0; o < cells.size(); ++o) cells.data[o].regionId = 0;
        FluidCell& c = m->fluidGrid(1, 1, 1);
        c.regionId = 1;
        c.nearWall = t.nearWall;
        c.materialRow = t.materialRow;
        c.turbulentEnergy = 0.5;
        c.dissipationRate = 0.75;
        c.wallDistance = 0.002;
        c.frictionVelocity = 0.15;  // y+ = 0.002 * 0.15 / 1.5e-5 = 20
        m->turbulenceModel = 1;
        m->largeEddySimulation = t.les;
        m->exportNodes = t.exportNodes;
        m->sliceIndex = {1, 1, 1};
        m->sectionArrows = {t.plane == 0, t.plane == 1, t.plane == 2};
        const std::vector<std::string> lines = Lines(Exported(*m));
        const std::string position = E(c.centre[0]) + ", " + E(c.centre[1]) + ", " + E(c.centre[2]) + ",   ";
        EXPECT_EQ(FirstRow(lines), position + t.tail) << t.name;
    }
}

TEST_F(CommaLocale, CsvExportWritesTheSameBytes) {
    auto m = ExportModel();
    m->exportNodes = 0;
    m->exportContents = {true, true, true, true, false};
    m->turbulenceModel = 1;
    // The fixture's SetUp has already switched to the comma locale, so the reference text needs an
    // explicit return to C first.
    std::setlocale(LC_NUMERIC, "C");
    const std::string inC = Exported(*m);
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
    const std::string inGerman = Exported(*m);
    EXPECT_EQ(inGerman, inC);
    // Equal texts alone would also pass if both had decimal commas; this makes sure the shared
    // form has a point.
    EXPECT_NE(inC.find("2.500000e-01"), std::string::npos);
}

TEST(CsvExport, ATargetThatCannotBeWrittenGivesTheMessageAndLeavesNoFile) {
    auto m = ExportModel();
    TempDir dir;
    const std::string folder = dir.Path("folder");
    std::filesystem::create_directory(folder);
    // Two ways to fail: a parent directory that does not exist, and a target that is itself a
    // directory.
    for (const std::string& path : {dir.Path("missing/out.csv"), folder}) {
        const Status s = Data().Export(*m, {}, path);
        EXPECT_FALSE(s) << path;
        EXPECT_EQ(s.reason(), "Can not write the file " + path + ".");
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The export must not create the missing parent on its way to failing.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("missing")));
    // Only the folder remains: no partial file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1);
}

TEST(CsvExport, AFailedExportKeepsTheFileThatWasThere) {
    auto m = ExportModel();
    TempDir dir;
    const std::string path = dir.Write("kept.csv", "what the user had\n");
    // A folder named like the temporary file makes the write fail.
    std::filesystem::create_directory(path + ".saving");
    // The failure comes at the temporary name, before the target is replaced, so the old contents
    // must survive.
    EXPECT_FALSE(Data().Export(*m, {}, path));
    EXPECT_EQ(ReadText(path), "what the user had\n");
}

// The columns pandas should find in a file: (row, label, written value).
struct Expectation {
    // Counts region cells from 0 in export order; the empty lines between runs are not counted.
    size_t row;
    // A header piece between two commas, without the space in front. "Position [m] (X, Y, Z)"
    // therefore yields three labels, the first with an open bracket and the last with a closing
    // one.
    std::string label;
    std::string value;
};

// Appends the values one cell should show, under the same option rules as the export. x is the
// cell's offset in the field grid, which must have the same layout as the fluid grid and is read
// only when plasma contents are on.
void ExpectRow(std::vector<Expectation>& out, size_t row, const Model& m, const FluidCell& c, size_t x,
               const std::vector<std::string>& species) {
    auto add = [&](const std::string& label, double v) { out.push_back({row, label, E(v)}); };
    add("Position [m] (X", c.centre[0]);
    add("Y", c.centre[1]);
    add("Z)", c.centre[2]);
    if (m.exportContents[0]) {
        add("Velocity [m/s] (Vx", c.velocity[0]);
        add("Vy", c.velocity[1]);
        add("Vz)", c.velocity[2]);
    }
    // The product is right for incompressible models, so a caller that sets compressible would
    // need the plain pressure here.
    if (m.exportContents[1]) add("Pressure [Pa]", c.density * c.pressure);
    if (m.exportContents[2]) add("Temperature [K]", c.temperature);
    if (m.exportContents[3]) add("Density [kg/m3]", c.density);
    if (m.exportContents[4] && m.plasma) {
        const FieldCell& f = m.fieldGrid.data()[x];
        add("Volt [V]", f.potential);
        add("Electromagnetic field [V/m] (Ex", f.electricField[0]);
        add("Ez)", f.electricField[2]);
        add("[A/m] (Bx", f.magneticField[0]);
        add("Bz)", f.magneticField[2]);
        // The header has no comma between the unit and the first species, so the two form one
        // label: "Species [mol/cm3]E".
        add("Species [mol/cm3]" + species[0], f.concentration[0]);
        add(species[1], f.concentration[1]);
    }
    if (m.turbulenceModel == 1 && c.materialRow >= 1 && (!m.largeEddySimulation || c.nearWall)) {
        add("k", c.turbulentEnergy);
        add("epsiron", c.dissipationRate);
        if (c.nearWall) {
            add("y(distance from wall)", c.wallDistance);
            // Cell (2, 2, 1) has distance 0.002 and friction velocity 0.3, so y+ is 0.002 * 0.3 /
            // 1.5e-5 = 40. The row check above keeps obstacles, which have no viscosity set here,
            // out of this division.
            add("y+", c.wallDistance * c.frictionVelocity / m.materials[size_t(c.materialRow)].viscosity);
        }
    }
}

// Runs the interpreter directly, without a shell, so paths need no quoting. Returns true when the
// process started, ended normally and exited with 0; output receives what it printed in either
// case.
bool RunPython(const std::vector<std::string>& args, const TempDir& dir, std::string& output) {
    const std::string python = "/usr/bin/python3";
    const std::string outPath = dir.Path("reader.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Order matters: descriptor 1 is opened on the file first, then copied to 2, so error messages
    // land in the same file as normal output.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // -I is Python's isolated mode: PYTHON* variables and the user's own site directory are
    // ignored, so personal settings do not change the result.
    std::vector<std::string> all = {python, "-I"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of the vector, which must not change until the spawn
    // is done. The null pointer added afterwards ends the argument list.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Evaluated left to right: pid is valid only after a successful spawn, and the exit status has
    // a meaning only after a normal exit.
    const bool ran = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    output = ReadText(outPath);
    return ran;
}

// Writes 2 * 32 * 3 = 192 exports with a file of expected values beside each, then starts Python
// once for the whole set.
TEST(CsvExport, PandasReadsEveryOptionCombinationIntoTheNamedColumns) {
    TempDir dir;
    SpeciesTables tables;
    const std::vector<std::string> species = {"E", "Ar+"};
    for (size_t s = 0; s < species.size(); ++s)
        std::snprintf(tables.species[s].name.data(), tables.species[s].name.size(), "%s", species[s].c_str());
    std::vector<std::string> args = {std::string(NORVANTA_TEST_DATA) + "/check_csv_columns.py"};
    int file = 0;
    for (int nodes = 0; nodes < 2; ++nodes)
        for (int contents = 0; contents < 32; ++contents)
            for (int turbulence = 0; turbulence < 3; ++turbulence) {
                auto m = ExportModel({4, 4, 3});
                m->exportNodes = nodes;
                m->sectionArrows = {true, false, true};
                m->sliceIndex = {1, 2, 1};
                // Bit b of the counter switches column group b: contents = 5 is binary 00101 and
                // turns on velocity and temperature.
                for (size_t b = 0; b < 5; ++b) m->exportContents[b] = contents >> b & 1;
                // 0 is no turbulence model, 1 the model without LES and 2 the model with it.
                m->turbulenceModel = turbulence > 0;
                m->largeEddySimulation = turbulence == 2;
                m->plasma = true;
                m->speciesCount = 2;
                EXPECT_TRUE(AllocFieldGrid(*m));
                // Potential and several components grow with the offset, so a row joined with
                // another cell's field values does not match.
                for (size_t o = 0; o < m->fieldGrid.size(); ++o) {
                    FieldCell& f = m->fieldGrid.data()[o];
                    f.potential = 7 + double(o);
                    f.electricField = {1.5 * double(o), 0, -2.0};
                    f.magneticField = {0.25, 0, 3e-3 * double(o)};
                    f.concentration[0] = 1e-9 * double(o);
                    f.concentration[1] = 2.5;
                }
                // The rows in the order written, with their cells' offsets.
                std::vector<size_t> order;
                const GridView<FluidCell> cells = m->fluidGrid.view();
                // Applies the export's region filter, so positions in order equal the row numbers
                // in the file.
                auto keep = [&](int i, int j, int k) {
                    if (cells(i, j, k).regionId != 0) order.push_back(cells.Offset(i, j, k));
                };
                const CellCounts n = m->fluidGrid.counts();
                if (nodes == 0) {
                    for (int i = 0; i < n[0]; ++i)
                        for (int j = 0; j < n[1]; ++j)
                            for (int k = 0; k < n[2]; ++k) keep(i, j, k);
                } else {
                    // The X plane comes first and the Z plane second, with the Y section off.
                    // Cells on both planes, such as (1, 2, 1), are listed twice; 12 rows from X
                    // and 12 from Z, less the i = 0 cells, make 24.
                    for (int j = 0; j < n[1]; ++j)
                        for (int k = 0; k < n[2]; ++k) keep(1, j, k);
                    for (int i = 0; i < n[0]; ++i)
                        for (int j = 0; j < n[1]; ++j) keep(i, j, 1);
                }
                std::vector<Expectation> expected;
                for (size_t r = 0; r < order.size(); ++r)
                    ExpectRow(expected, r, *m, cells.data[order[r]], order[r], species);
                // The running number keeps the files apart, as they must exist together until
                // Python reads them at the end.
                const std::string path = dir.Path("case" + std::to_string(file++) + ".csv");
                ASSERT_TRUE(Data().Export(*m, tables, path));
                // Tabs separate the fields because labels contain spaces. The stream closes at the
                // end of the iteration, so the expectations are on disk before Python starts.
                std::ofstream expect(path + ".expect");
                expect << "rows\t" << order.size() << "\n";
                for (const Expectation& e : expected) expect << e.row << "\t" << e.label << "\t" << e.value << "\n";
                args.push_back(path);
            }
    std::string output;
    EXPECT_TRUE(RunPython(args, dir, output)) << output;
}

}  // namespace
}  // namespace norvanta
