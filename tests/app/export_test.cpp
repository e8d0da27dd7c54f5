// File > "Export Option" and File > "Export" through their dialogs.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "app/export_file_dialog.h"
#include "model/lattice.h"
#include "tests/app/app_fixture.h"

namespace norvanta::test {
namespace {

// A group box has a title and no text(), so it needs its own overload; for other controls the
// template below is chosen.
QString Label(const QGroupBox& box) { return box.title(); }
template <typename T>
QString Label(const T& control) { return control.text(); }

// Finds a control by its visible text, which must match exactly, trailing spaces included. When
// none matches, it records a failure and returns null.
template <typename T>
T* Named(QWidget& parent, const char* text) {
    for (T* w : parent.findChildren<T*>())
        if (Label(*w) == QString::fromLatin1(text)) return w;
    ADD_FAILURE() << "no control " << text;
    return nullptr;
}

class Export : public AppTest {
protected:
    // A made step on a small grid of region cells.
    void MakeResult() {
        // Stands in for a calculation: it fills the cells and the step data directly, without
        // running the solver.
        Model& m = model();
        m.cellCount = {9, 8, 7};
        m.cellSize = {0.01, 0.01, 0.01};
        ASSERT_TRUE(AllocateCellGrid(m));
        const GridView<FluidCell> cells = m.fluidGrid.view();
        for (size_t o = 0; o < cells.size(); ++o) {
            cells.data[o].regionId = 1;
            // Density and pressure are chosen together, as the exported pressure is their product:
            // 1.2 * 10 = 12.
            cells.data[o].density = 1.2;
            cells.data[o].pressure = 10;
        }
        // Export does nothing while the step count is 0.
        m.stepCount = 1;
        m.time = 0.004;
        m.exportNodes = 0;
        // The order is velocity, pressure, temperature, density, elements, so this selects
        // pressure alone.
        m.exportContents = {false, true, false, false, false};
    }
    // Returns an empty string when the file cannot be opened, so a missing export fails the text
    // checks that follow.
    std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ScratchFolder files_;
};

// Starts from a mixed selection, so that both the shown state and each change made by a click can
// be told apart.
TEST_F(Export, OptionDialogShowsTheModelsChoicesAndOkStoresThem) {
    model().exportNodes = 1;
    model().exportContents = {true, false, true, false, false};
    model().plasma = false;
    bool shown = false;
    // Must be armed before the command is triggered: the dialog runs its own event loop, and
    // Trigger returns only after it closes. That also keeps the captured locals alive while the
    // answer uses them.
    AnswerDialog<export_file>([&](export_file& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), "Dialog");
        EXPECT_NE(Named<QGroupBox>(dialog, "Output "), nullptr);
        EXPECT_NE(Named<QGroupBox>(dialog, "Contents"), nullptr);
        EXPECT_TRUE(Named<QRadioButton>(dialog, "Nodes on Section")->isChecked());
        EXPECT_TRUE(Named<QCheckBox>(dialog, "Velocity")->isChecked());
        EXPECT_FALSE(Named<QCheckBox>(dialog, "Pressure")->isChecked());
        EXPECT_TRUE(Named<QCheckBox>(dialog, "Temperature")->isChecked());
        EXPECT_FALSE(Named<QCheckBox>(dialog, "Elements")->isEnabled());
        EXPECT_NE(Named<QLabel>(dialog, "If k-epsiron is active, k and epsiron are included."), nullptr);
        Named<QRadioButton>(dialog, "All Nodes")->click();
        // Clicks toggle: velocity goes off and density comes on, while temperature stays on
        // untouched, which gives {false, false, true, true, false}.
        Named<QCheckBox>(dialog, "Velocity")->click();
        Named<QCheckBox>(dialog, "Density")->click();
        Named<QPushButton>(dialog, "OK")->click();
    });
    Trigger(kExportOption);
    ASSERT_TRUE(shown);
    EXPECT_EQ(model().exportNodes, 0);
    EXPECT_EQ(model().exportContents, (std::array<bool, 5>{false, false, true, true, false}));
}

TEST_F(Export, OptionDialogCancelStoresNothingAndElementsNeedPlasma) {
    model().plasma = true;
    model().exportContents = {false, false, false, false, true};
    bool shown = false;
    AnswerDialog<export_file>([&](export_file& dialog) {
        shown = true;
        EXPECT_TRUE(Named<QCheckBox>(dialog, "Elements")->isEnabled());
        EXPECT_TRUE(Named<QCheckBox>(dialog, "Elements")->isChecked());
        Named<QCheckBox>(dialog, "Elements")->click();
        Named<QRadioButton>(dialog, "All Nodes")->click();
        Named<QPushButton>(dialog, "CANCEL")->click();
    });
    Trigger(kExportOption);
    ASSERT_TRUE(shown);
    // "All Nodes" would have stored 0; the 1 is the value the model had before the dialog opened.
    EXPECT_EQ(model().exportNodes, 1);
    EXPECT_EQ(model().exportContents, (std::array<bool, 5>{false, false, false, false, true}));
}

TEST_F(Export, NothingBeforeTheFirstStep) {
    bool asked = false;
    AnswerDialog<QFileDialog>([&asked](QFileDialog& dialog) {
        asked = true;
        // If the file dialog did open, it has to be closed for Trigger to return and the check to
        // fail properly.
        dialog.reject();
    }, 20);
    Trigger(kExport);
    ProcessEvents(60);  // more passes than the answer retries
    EXPECT_FALSE(asked);
}

TEST_F(Export, WritesTheChosenFileAndRemembersItsPath) {
    MakeResult();
    const std::string path = files_.Write("result.csv", "");
    // Write supplies a path in the scratch folder but also creates the file. It is removed so that
    // the text read later can only come from the export.
    std::filesystem::remove(path);
    ChooseInNextFileDialog(path);
    Trigger(kExport);
    EXPECT_EQ(model().csvPath, path);
    const std::string text = Read(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Array of data: time=4.000000e-03 [s]");
    // With pressure alone selected, the header has no other column after the position.
    EXPECT_NE(text.find("\nPosition [m] (X, Y, Z),Pressure [Pa],\n"), std::string::npos);
    // The value is 1.2 * 10 = 12, the cell's density times its stored pressure.
    EXPECT_NE(text.find(",   1.200000e+01,    \n"), std::string::npos);
}

TEST_F(Export, AFileThatCannotBeWrittenIsToldAndNothingIsLeft) {
    MakeResult();
    const std::string path = files_.Write("result.csv", "");
    std::filesystem::remove(path);
    // A folder where the file is written before it takes its name.
    std::filesystem::create_directory(path + ".saving");
    ChooseInNextFileDialog(path);
    QString told;
    // Two answers now wait at once. Each looks for its own dialog type, so the one for the message
    // box keeps retrying while the file dialog is up.
    AnswerDialog<QMessageBox>([&](QMessageBox& box) {
        told = box.windowTitle() + "|" + box.text();
        box.accept();
    });
    Trigger(kExport);
    EXPECT_EQ(told.toStdString(), "Norvanta ver2.0|Can not write the file " + path + ".");
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace norvanta::test
