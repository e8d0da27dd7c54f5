// "Boundary Condition" from the tree's "Boundary" item: the patch gate, what
// it shows and stores, the numbers it refuses, and the confirmation after it.
#include <QRadioButton>
#include <cstring>

#include "app/boundary_dialog.h"
#include "tests/app/dialog_fixture.h"

namespace norvanta::test {
namespace {

// Packs the settings into their encoded bytes, so that one comparison covers all the fields the
// encoding holds. The buffer must have exactly kImageSize bytes, because the encoder takes a span
// of that fixed extent.
std::vector<uint8_t> Image(const BoundarySettings& b) {
    std::vector<uint8_t> image(BoundarySettings::kImageSize);
    EncodeBoundarySettings(b, std::span<uint8_t, BoundarySettings::kImageSize>(image.data(), image.size()));
    return image;
}

// Reaches the dialog through the tree's "Boundary" item. The tests set up the model first, let
// WithDialog drive the modal dialog, and then read what OK, a refusal or Cancel left in the model.
class BoundaryDialog : public DialogTest {
protected:
    QTreeWidgetItem* BoundaryItem() { return Item({"Boundary"}); }
    // Brings the model to the state the dialog needs: a box, its regions, then a mesh. The box is
    // given in millimetres and centred, so 2000 by 1000 by 500 reaches x = 1 and y = -0.5 in the
    // grid's units. The final ASSERT leaves only this helper, not the test that called it.
    void OpenMeshedBox() {
        OpenBox(2000, 1000, 500);
        Click(Item({"Object", "Environment"}));  // first use creates the regions
        model().automaticMesh = true;
        model().automaticMeshNumber = 16;
        WithDialog<QDialog>(Item({"Mesh"}), [](QDialog& dialog) { ClickButton(dialog, "ok"); });
        ASSERT_TRUE(model().meshSet);
    }
    // Whether each edit is enabled, by name.
    static bool Enabled(QWidget& dialog, const char* name) { return Find<QWidget>(dialog, name).isEnabled(); }
};

// WithDialog cannot serve here, since it fails when no dialog opens. The answer is armed by hand
// and the flag it sets must stay false.
TEST_F(BoundaryDialog, BeforeAMeshAFluidModelOpensNothing) {
    OpenBox(2000, 1000, 500);
    // Shared rather than local by reference, because the retrying timer holds its own copy of the
    // callback and may run it later.
    auto opened = std::make_shared<bool>(false);
    AnswerDialog<boundary>([opened](boundary& dialog) {
        *opened = true;
        // Were the dialog to open after all, this ends its modal loop, so that the test fails
        // instead of hanging.
        dialog.reject();
    }, 40);
    Click(BoundaryItem());
    // Outlasts the 40 retries, so the flag is final when it is read and no pending answer reaches
    // the next test.
    ProcessEvents(50);
    EXPECT_FALSE(*opened);
}

// The patches are typed in code here, as a right-click pick leaves them.
TEST_F(BoundaryDialog, PatchGateDecidesWhatTheRadiosEnable) {
    OpenMeshedBox();
    struct Case {
        std::vector<int32_t> types;  // of the first facets
        bool gate;
    };
    // The gate needs a facet of type 1 together with one of type 2 or 3, in either order: {1, 2}
    // and {3, 1} open it, while {1} alone or {2, 3} without a 1 do not.
    const Case cases[] = {
        {{}, false}, {{1}, false}, {{2, 3}, false}, {{1, 2}, true}, {{3, 1}, true},
    };
    for (const Case& c : cases) {
        // The mesh outlives each round, so the types of the case before must be wiped first;
        // otherwise a facet left over from {1, 2} could open the gate for a later case.
        for (MeshElement& facet : model().mesh->facets) facet.surfaceType = 0;
        for (size_t i = 0; i < c.types.size(); ++i) model().mesh->facets[i].surfaceType = c.types[i];
        // Checks the gate by itself first, so that a failure further down points to the dialog and
        // not to the facet types.
        ASSERT_EQ(HasInflowAndOutflow(model()), c.gate);
        // Both modes go back to 0 each round. Without this, the vectorMode of 1 stored by the
        // first case would satisfy the check at the end of the later ones.
        model().boundarySettings.flowRateMode = 0;
        model().boundarySettings.vectorMode = 0;
        WithDialog<boundary>(BoundaryItem(), [&c](boundary& dialog) {
            EXPECT_FALSE(Enabled(dialog, "inflowRate"));
            EXPECT_FALSE(Enabled(dialog, "patchVelocityX"));
            // The inflow temperature does not depend on the gate or on a radio.
            EXPECT_TRUE(Enabled(dialog, "inflowTemperature"));
            // The radios do not show the stored modes.
            EXPECT_FALSE(Find<QRadioButton>(dialog, "orthogonal").isChecked());
            EXPECT_FALSE(Find<QRadioButton>(dialog, "arbitrary").isChecked());
            // Choosing a radio enables its own edits if the gate is open, and choosing the other
            // one disables them again. With {1, 2} inflowRate goes from off to on to off, and the
            // patch velocity comes on last.
            ClickButton(dialog, "orthogonal");
            EXPECT_EQ(Enabled(dialog, "inflowRate"), c.gate);
            EXPECT_FALSE(Enabled(dialog, "patchVelocityY"));
            ClickButton(dialog, "arbitrary");
            EXPECT_FALSE(Enabled(dialog, "inflowRate"));
            EXPECT_EQ(Enabled(dialog, "patchVelocityZ"), c.gate);
            ClickButton(dialog, "ok");
        });
        // The radio clicked last decides what OK stores, here "arbitrary", which gives 0 and 1.
        // This holds for the cases with a closed gate too, where its edits stayed disabled.
        EXPECT_EQ(model().boundarySettings.flowRateMode, 0);
        EXPECT_EQ(model().boundarySettings.vectorMode, 1);
        EXPECT_TRUE(model().boundarySet);
    }
}

// Fills the settings with values that rounding or a swapped field would change, presses OK without
// typing, and expects the same bytes back apart from the inflow temperature.
TEST_F(BoundaryDialog, OkUnchangedKeepsEverySettingAndCopiesTheAccelerationAndTemperature) {
    OpenMeshedBox();
    BoundarySettings& b = model().boundarySettings;
    b.initialVelocity = {0.1, -0.2, 1.0 / 3};
    b.initialTemperature = 293.15;
    b.inflowRate = 12.5;
    b.inflowTemperature = 300;
    b.patchVelocity = {0, 0.7, 0};
    b.acceleration = {0, -9.80665, 0.001};
    b.forcingFrequency = {50, 0, 2.0 / 3};
    b.externalElectricField = {1e5, 0, 0};
    b.externalMagneticField = {0, 0, 1234.5};
    b.cylindricalize = 0;
    b.flowRateMode = 1;
    b.fluidFractionReset = 0;
    // Differs on purpose from the 300 in the settings: the edit shows the region's temperature, so
    // an untouched OK stores 310.25 as the inflow temperature.
    Region(model(), 0)->temperature = 310.25;
    // A copy, not a reference: b refers to the model's own settings, which OK writes to.
    BoundarySettings expected = b;
    expected.inflowTemperature = 310.25;

    WithDialog<boundary>(BoundaryItem(), [](boundary& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Boundary Condition");
        EXPECT_EQ(Find<QLineEdit>(dialog, "inflowTemperature").text(), "310.25");
        EXPECT_EQ(Find<QLineEdit>(dialog, "accelerationY").text(), "-9.80665");
        // One third needs 17 significant digits to be read back as the same double; a shorter text
        // would alter the value on an untouched OK.
        EXPECT_EQ(Find<QLineEdit>(dialog, "initialVelocityZ").text(), "0.33333333333333331");
        EXPECT_EQ(Find<QLineEdit>(dialog, "electronMobility0").text(), "3.34e-10");
        EXPECT_TRUE(Find<QLineEdit>(dialog, "rangeMinX").isReadOnly());
        // Half of the 2000 mm box, in metres.
        EXPECT_EQ(Find<QLineEdit>(dialog, "rangeMaxX").text(), "1");
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(Image(model().boundarySettings), Image(expected));
    // OK also copies the acceleration into the model's forcing amplitude, which lies outside the
    // settings and so outside their image.
    EXPECT_EQ(model().forcingAmplitude, expected.acceleration);
    EXPECT_EQ(Region(model(), 0)->temperature, 310.25);
    EXPECT_TRUE(model().boundarySet);
    EXPECT_EQ(model().panel.displayChoice, 1);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(panel().control("displayPressure"))->isChecked());
}

// Makes two visits to the dialog: the first stores its edits with OK, the second must leave that
// result as it was.
TEST_F(BoundaryDialog, EditsAreStoredOnOkAndNothingOnCancel) {
    OpenMeshedBox();
    WithDialog<boundary>(BoundaryItem(), [](boundary& dialog) {
        Type(dialog, "initialVelocityX", "1.5");
        Type(dialog, "inflowTemperature", "350");
        Type(dialog, "accelerationZ", "-9.8");
        Type(dialog, "ionMobility3", "7");
        Type(dialog, "radius", "2");
        // A click toggles the box, so the 1 expected below relies on it starting unchecked.
        ClickButton(dialog, "cylindricalize");
        ClickButton(dialog, "ok");
    });
    const BoundarySettings& b = model().boundarySettings;
    EXPECT_EQ(b.initialVelocity[0], 1.5);
    EXPECT_EQ(b.inflowTemperature, 350);
    EXPECT_EQ(Region(model(), 0)->temperature, 350);
    EXPECT_EQ(model().forcingAmplitude[2], -9.8);
    EXPECT_EQ(b.ionMobility[3], 7);
    EXPECT_EQ(model().cylinderRadius, 2);
    EXPECT_EQ(b.cylindricalize, 1);
    EXPECT_TRUE(model().cylindrical);

    // Taken after the first OK, so Cancel is measured against the stored edits and not against the
    // defaults.
    const std::vector<uint8_t> before = Image(b);
    WithDialog<boundary>(BoundaryItem(), [](boundary& dialog) {
        Type(dialog, "initialVelocityX", "3");
        Type(dialog, "radius", "5");
        ClickButton(dialog, "cancel");
    });
    EXPECT_EQ(Image(model().boundarySettings), before);
    // The radius is a field of the model and not of the settings, so the image comparison does not
    // cover it.
    EXPECT_EQ(model().cylinderRadius, 2);
}

TEST_F(BoundaryDialog, BadNumbersKeepTheDialogOpenAndTheModel) {
    OpenMeshedBox();
    // The limits differ: a temperature of 0 is refused because it must be above 0, while a radius
    // may be 0 and fails at -0.1. Empty text and "inf" count as no number.
    const BadInput cases[] = {
        {"initialTemperature", "0", "Please enter a number greater than 0."},
        {"inflowTemperature", "-5", "Please enter a number greater than 0."},
        {"radius", "-0.1", "Please enter a number of at least 0."},
        {"accelerationY", "abc", "Please enter a number."},
        {"electronMobility2", "", "Please enter a number."},
        {"frequencyX", "inf", "Please enter a number."},
    };
    const std::vector<uint8_t> before = Image(model().boundarySettings);
    for (const BadInput& c : cases) {
        WithDialog<boundary>(BoundaryItem(), [&c](boundary& dialog) {
            // A valid edit goes in before the bad one. If OK stored fields one by one until it met
            // the bad one, this 4 would show up in the image.
            Type(dialog, "initialVelocityX", "4");
            ExpectRefused(dialog, c);
        });
        EXPECT_EQ(Image(model().boundarySettings), before) << c.field;
        EXPECT_FALSE(model().boundarySet);
        EXPECT_EQ(Region(model(), 0)->temperature, 300);
    }
}

TEST_F(BoundaryDialog, ACylinderReachingTheAxisIsRefused) {
    OpenMeshedBox();
    // The watch surrounds the whole visit, because the message box opens on top of the dialog
    // while the OK click is still being handled. The refused dialog stays open, and WithDialog
    // then rejects it.
    const QString message = MessageDuring([&] {
        WithDialog<boundary>(BoundaryItem(), [](boundary& dialog) {
            ClickButton(dialog, "cylindricalize");
            Type(dialog, "radius", "0.1");  // the grid reaches y = -0.5
            ClickButton(dialog, "ok");
        });
    });
    EXPECT_EQ(message, "the cylinder radius must keep every cell centre off the axis");
    EXPECT_FALSE(model().boundarySet);
    // A refused boundary leaves boundarySet false, and the start command must then not begin a
    // run.
    Trigger(kStartCalculation);
    EXPECT_FALSE(model().running);
}

TEST_F(BoundaryDialog, ANewMeshNeedsTheBoundaryAgainBeforeAStart) {
    OpenMeshedBox();
    model().timeIncrement = 1e-4;
    WithDialog<boundary>(BoundaryItem(), [](boundary& dialog) { ClickButton(dialog, "ok"); });
    ASSERT_TRUE(model().boundarySet);
    // Meshing again with unchanged numbers is enough to clear boundarySet.
    WithDialog<QDialog>(Item({"Mesh"}), [](QDialog& dialog) { ClickButton(dialog, "ok"); });
    EXPECT_FALSE(model().boundarySet);
    Trigger(kStartCalculation);
    EXPECT_FALSE(model().running);
    WithDialog<boundary>(BoundaryItem(), [](boundary& dialog) { ClickButton(dialog, "ok"); });
    Trigger(kStartCalculation);
    EXPECT_TRUE(model().running);
    // The same command stops a calculation that is running.
    Trigger(kStartCalculation);
    EXPECT_FALSE(model().running);
}

TEST_F(BoundaryDialog, AFiniteElementModelKeepsItsFieldControlsAndShowsItsProblem) {
    Open(kImportMsh, ExamplePath("bar.msh"));
    Menu(Item({"Object"}), {"Add New Object"});
    Menu(Object(2), {"Add New Control", "Temperature"});
    ASSERT_TRUE(model().hasTemperature);
    BoundarySettings& b = model().boundarySettings;
    // These belong to controls that are disabled for this kind of model. They are set to distinct
    // values so that a lost or reset one shows in the image; OK must hand them back as it found
    // them.
    b.externalElectricField = {5, 6, 7};
    b.ionMobility = {1, 2, 3, 4};
    b.cylindricalize = 1;
    model().cylinderRadius = 0.5;
    const std::vector<uint8_t> before = Image(b);
    WithDialog<boundary>(BoundaryItem(), [](boundary& dialog) {
        for (const char* name : {"electricFieldX", "magneticFieldZ", "electronMobility0", "ionMobility3",
                                 "cylindricalize", "radius"})
            EXPECT_FALSE(Enabled(dialog, name)) << name;
        EXPECT_TRUE(Enabled(dialog, "accelerationX"));
        EXPECT_EQ(Find<QLineEdit>(dialog, "electricFieldY").text(), "6");
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(Image(model().boundarySettings), before);
    EXPECT_EQ(model().cylinderRadius, 0.5);
    EXPECT_TRUE(model().boundarySet);
    // The temperature control added above decides which quantity is displayed once the boundary is
    // confirmed.
    EXPECT_EQ(model().displayQuantity, DisplayQuantity::Temperature);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(panel().control("displayTemperature"))->isChecked());
    EXPECT_TRUE(Shown("displayTemperature"));
    EXPECT_TRUE(Shown("displayHeatFlow"));
    EXPECT_FALSE(Shown("resultTabs"));
}

}  // namespace
}  // namespace norvanta::test
