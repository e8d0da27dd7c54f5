// "Solver Setting" from the tree's "Solver" item: what it shows and stores,
// the numbers it refuses and its enabling rules.
#include <QButtonGroup>
#include <QRadioButton>
#include <tuple>

#include "app/solver_dialog.h"
#include "tests/app/dialog_fixture.h"

namespace norvanta::test {
namespace {

// Fixture for the tests of the tree's "Option" > "Solver" item. A test sets fields through
// model(), opens the dialog with WithDialog and works in it inside the lambda, then compares the
// model after the dialog has gone.
class SolverDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Open(kImportStl, ExamplePath("body_in_box.stl"));
    }
    // Looked up anew at each call, so no test holds a tree pointer from one dialog to the next.
    QTreeWidgetItem* SolverItem() { return Item({"Option", "Solver"}); }
    // make_tuple copies the values, so a result kept in `before` is a snapshot that later writes
    // to the model don't reach; std::tie would hold references and compare the model with itself.
    // A setting left out of this list can change on Cancel or a refusal without these tests
    // noticing.
    auto Stored() {
        const Model& m = model();
        return std::make_tuple(m.timeIncrement, m.baseTimeIncrement, m.stepsToInput, m.iterationNumber,
                               m.saveInterval, m.cp, m.cv, m.heatCapacityRatio, m.cMu, m.sqrtCMu,
                               m.smagorinskyConstant, m.c1, m.c2, m.sigmaK, m.sigmaEpsilon, m.diffusionSolver,
                               m.productionTerm, m.autoAdjust, m.turbulenceModel, m.largeDeformation,
                               m.compressible, m.largeEddySimulation, m.solveVelocity, m.solveTemperature,
                               m.thermalRadiation);
    }
};

TEST_F(SolverDialog, ShowsTheModelAndStoresOnOk) {
    // The values set here differ from those typed below, so showing the model and storing the
    // edits are checked apart.
    model().timeIncrement = 2.5e-4;
    model().iterationNumber = 30;
    model().cMu = 0.0625;
    model().diffusionSolver = 1;
    model().productionTerm = 1;
    model().thermalRadiation = true;
    WithDialog<SolverInput>(SolverItem(), [](SolverInput& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Solver Setting");
        EXPECT_EQ(Find<QLineEdit>(dialog, "timeIncrement").text(), "0.00025");
        EXPECT_EQ(Find<QLineEdit>(dialog, "iterationNumber").text(), "30");
        EXPECT_EQ(Find<QLineEdit>(dialog, "cm").text(), "0.0625");
        // diffusionSolver 1 shows as "explicitly"; the click on "implicitly" further down must
        // bring it back to 0.
        EXPECT_TRUE(Find<QRadioButton>(dialog, "explicitly").isChecked());
        EXPECT_TRUE(Find<QRadioButton>(dialog, "productionKatoLaunder").isChecked());
        EXPECT_TRUE(Find<QCheckBox>(dialog, "thermalRadiation").isChecked());
        Type(dialog, "timeIncrement", "1e-5");
        Type(dialog, "cm", "0.09");
        Type(dialog, "cp", "1000");
        Type(dialog, "cv", "800");
        Type(dialog, "iterationNumber", "55");
        Type(dialog, "saveInterval", "0.5");
        ClickButton(dialog, "implicitly");
        // The box starts ticked from the model, so this one click clears it.
        ClickButton(dialog, "thermalRadiation");
        ClickButton(dialog, "ok");
    });
    // Exact comparison: the text "1e-5" must be read as the same double as the literal.
    EXPECT_EQ(model().timeIncrement, 1e-5);
    // No field for this one is typed into: OK stores the time increment here as well.
    EXPECT_EQ(model().baseTimeIncrement, 1e-5);
    EXPECT_EQ(model().cMu, 0.09);
    // Derived from the typed "cm": sqrt(0.09) = 0.3. The root may round in its last bits, so the
    // comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(model().sqrtCMu, 0.3);
    // Derived from the typed heat capacities, cp / cv = 1000 / 800 = 1.25, which a double holds
    // exactly.
    EXPECT_EQ(model().heatCapacityRatio, 1.25);
    EXPECT_EQ(model().iterationNumber, 55);
    EXPECT_EQ(model().saveInterval, 0.5);
    EXPECT_EQ(model().diffusionSolver, 0);
    EXPECT_FALSE(model().thermalRadiation);

    // Taken after the first OK, so the cancelled round is measured against what that OK stored. It
    // edits a text field and a check box to cover both kinds of input.
    const auto before = Stored();
    WithDialog<SolverInput>(SolverItem(), [](SolverInput& dialog) {
        Type(dialog, "timeIncrement", "0.1");
        ClickButton(dialog, "thermalRadiation");
        ClickButton(dialog, "cancel");
    });
    EXPECT_EQ(Stored(), before);
}

TEST_F(SolverDialog, BadNumbersKeepTheDialogOpenAndTheModel) {
    // Rows give the field, the text typed and the message expected. Three lower bounds differ:
    // "greater than 0" refuses 0 itself, "at least 0" is tried with a negative number, and "at
    // least 1" is tried with 0. An empty text, a cut-off exponent such as "1e", "nan" and "1e400",
    // which is beyond a double, get the same message as letters do.
    const BadInput cases[] = {
        {"timeIncrement", "0", "Please enter a number greater than 0."},
        {"timeIncrement", "abc", "Please enter a number."},
        {"stepsToInput", "-1", "Please enter a number of at least 0."},
        {"stepsToInput", "1.5", "Please enter an integer."},
        {"iterationNumber", "0", "Please enter a number of at least 1."},
        {"saveInterval", "-0.01", "Please enter a number of at least 0."},
        {"cp", "0", "Please enter a number greater than 0."},
        {"cv", "-1", "Please enter a number greater than 0."},
        {"cm", "1e", "Please enter a number."},
        {"cs", "-0.1", "Please enter a number of at least 0."},
        {"c1", "1e400", "Please enter a number."},
        {"c2", "", "Please enter a number."},
        {"sigmaK", "0", "Please enter a number greater than 0."},
        {"sigmaE", "nan", "Please enter a number."},
    };
    const auto before = Stored();
    for (const BadInput& c : cases) {
        WithDialog<SolverInput>(SolverItem(), [&c](SolverInput& dialog) {
            Type(dialog, "timeIncrement", "0.002");  // a good field before the bad one is not stored either
            ExpectRefused(dialog, c);
        });
        // Checked after each case against the one snapshot, so the first case that leaks a value
        // is named in the message.
        EXPECT_EQ(Stored(), before) << c.field << " " << c.text;
    }
}

// Opens the dialog on six combinations of model flags and compares four check boxes with the
// table, both for their tick and for being enabled.
TEST_F(SolverDialog, EnablingRules) {
    // The defaulted comparison lets EXPECT_EQ check tick and enabling in one go.
    struct State {
        bool checked, enabled;
        bool operator==(const State&) const = default;
    };
    struct Case {
        bool twoFluid, plasma, turbulence, compressible, hasTemperature;
        State compressibleCheck, largeDeformation, largeEddy, temperature;
    };
    // Columns follow Case: five flags, then {checked, enabled} for four boxes. In the second row
    // turbulence and temperature are on without two fluids, so large eddy and temperature keep the
    // model's tick and stay enabled, while large deformation is disabled. In the fifth row plasma
    // shows "compressible" ticked but locked; the sixth, without plasma, leaves it free.
    const Case cases[] = {
        {false, false, false, false, false, {false, true}, {false, false}, {false, false}, {false, false}},
        {false, false, true, false, true, {false, true}, {false, false}, {true, true}, {true, true}},
        {true, false, true, false, false, {false, false}, {false, true}, {true, true}, {false, false}},
        // Laminar two-fluid runs leave "Compressible " enabled: the turbulence
        // rule enables it after the two-fluid rule disabled it.
        {true, false, false, false, false, {false, true}, {false, true}, {false, false}, {false, false}},
        {false, true, true, true, true, {true, false}, {false, false}, {true, true}, {true, true}},
        {false, false, false, true, false, {true, true}, {false, false}, {false, false}, {false, false}},
    };
    for (const Case& c : cases) {
        Model& m = model();
        m.twoFluid = c.twoFluid;
        m.plasma = c.plasma;
        m.turbulenceModel = c.turbulence ? 1 : 0;
        m.compressible = c.compressible;
        m.hasTemperature = c.hasTemperature;
        // Both this flag and solveTemperature start true, so an unticked box in the table is the
        // dialog's doing and not the model's. largeDeformation starts false and is expected
        // unticked in all six rows.
        m.largeEddySimulation = true;
        m.largeDeformation = false;
        m.solveTemperature = true;
        WithDialog<SolverInput>(SolverItem(), [&c](SolverInput& dialog) {
            const auto state = [&dialog](const char* name) {
                const auto& check = Find<QCheckBox>(dialog, name);
                return State{check.isChecked(), check.isEnabled()};
            };
            EXPECT_EQ(state("compressible"), c.compressibleCheck) << c.twoFluid << c.plasma << c.turbulence;
            EXPECT_EQ(state("largeDeformation"), c.largeDeformation) << c.twoFluid << c.plasma << c.turbulence;
            EXPECT_EQ(state("largeEddySimulation"), c.largeEddy) << c.twoFluid << c.plasma << c.turbulence;
            EXPECT_EQ(state("solveTemperature"), c.temperature) << c.twoFluid << c.plasma << c.turbulence;
        });
    }
}

// Follows the rule through clicks in an open dialog, where EnablingRules looks at the state on
// opening.
TEST_F(SolverDialog, TurbulenceWithCompressibleForcesLargeEddySimulation) {
    model().twoFluid = false;
    // Turbulence starts off and compressible on, so it is the click that brings the two together.
    model().turbulenceModel = 0;
    model().compressible = true;
    WithDialog<SolverInput>(SolverItem(), [](SolverInput& dialog) {
        auto& largeEddy = Find<QCheckBox>(dialog, "largeEddySimulation");
        ClickButton(dialog, "turbulenceModel");
        EXPECT_TRUE(largeEddy.isChecked());
        EXPECT_FALSE(largeEddy.isEnabled());
        EXPECT_FALSE(Find<QCheckBox>(dialog, "largeDeformation").isEnabled());
        // The second click turns turbulence off again, which must also take away the tick that the
        // first one forced; OK then stores large eddy simulation as false.
        ClickButton(dialog, "turbulenceModel");
        EXPECT_FALSE(largeEddy.isChecked());
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(model().turbulenceModel, 0);
    EXPECT_TRUE(model().compressible);
    EXPECT_FALSE(model().largeEddySimulation);
}

}  // namespace
}  // namespace norvanta::test
