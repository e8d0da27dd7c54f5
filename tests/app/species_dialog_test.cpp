// "Species" from a click on a row of the panel's species list: one dialog
// per click, the region's own values shown and stored, and the row after OK.
#include <QTableWidget>
#include <cstring>

#include "app/boundary_dialog.h"
#include "files/species_database.h"
#include "tests/app/dialog_fixture.h"

namespace norvanta::test {
namespace {

// Answers every "Species" dialog with `use` until disarmed, counting them.
struct SpeciesWatch {
    // ClickRow clears this when it is done; the round still queued then returns without queueing
    // another, which ends the chain.
    bool armed = true;
    int opened = 0;
    // Runs while the dialog is open, inside its modal event loop.
    std::function<void(boundary_plasma&)> use;
};

// The zero timer fires as soon as an event loop runs, including the loop of a modal dialog, so the
// dialog is answered while the click that opened it is still waiting. The shared pointer keeps the
// watch alive for a round still queued after ClickRow has returned.
void AnswerSpecies(std::shared_ptr<SpeciesWatch> watch) {
    QTimer::singleShot(0, [watch] {
        if (!watch->armed) return;
        // With no modal widget, or one of another class, the cast gives null and the round just
        // queues the next.
        if (auto* dialog = qobject_cast<boundary_plasma*>(QApplication::activeModalWidget())) {
            ++watch->opened;
            watch->use(*dialog);
            // A dialog that `use` leaves open would otherwise keep the click from returning.
            if (dialog->isVisible()) dialog->reject();
        }
        // Queued after `use`, so no second round can start while it works, and a second dialog
        // would still be counted.
        AnswerSpecies(watch);
    });
}

class SpeciesDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Two species, which become rows 0 and 1 of the list.
        const DatabasePaths paths{scratch_.Write("species.dat", "E 0.00054858 -1 0 0 20.786 0\nAR 39.948 0 0 154.8 20.786 0\n"),
                                  scratch_.Write("reactions.dat", "")};
        Open(kImportStl, ExamplePath("body_in_box.stl"));
        Menu(Item({"Object"}), {"Add New Object"});
        ASSERT_TRUE(LoadSpeciesDatabase(panel().speciesTables(), model(), {}, paths));
        RegionRecord& region = *Region(model(), 2);
        region.mhdControl = 1;
        // Slot 1 belongs to row 1. The values show any loss on the way through text: the first and
        // -1/3 need 17 digits, and 2e-300 is far below what a float can hold.
        region.speciesConcentration[1] = 1.2345678901234567e-7;
        region.speciesEnthalpy[1] = -1.0 / 3;
        region.speciesCoeffB[1] = 2e-300;
        Click(Object(2));
        ASSERT_TRUE(Shown("speciesList"));
    }
    QTableWidget& List() { return *qobject_cast<QTableWidget*>(panel().control("speciesList")); }
    // Clicks the row and lets `use` work in each "Species" that opens; returns how many did.
    int ClickRow(int row, std::function<void(boundary_plasma&)> use) {
        auto watch = std::make_shared<SpeciesWatch>();
        watch->use = std::move(use);
        AnswerSpecies(watch);
        QTableWidget& list = List();
        // The viewport receives the click because visualItemRect gives viewport coordinates.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row, 0)).center());
        // Still armed here, so a dialog that opens late, after the click has returned, is counted
        // too.
        ProcessEvents(20);
        watch->armed = false;
        return watch->opened;
    }
    // Joins six arrays of kRegionSpeciesSlots doubles end to end, array a starting at a *
    // kRegionSpeciesSlots doubles. Comparing bytes catches a change of a single bit, and in slots
    // of other rows as well.
    std::vector<uint8_t> SpeciesBytes() {
        const RegionRecord& r = *Region(model(), 2);
        std::vector<uint8_t> bytes(sizeof(double) * kRegionSpeciesSlots * 6);
        const double* arrays[6] = {r.speciesConcentration, r.speciesCharge, r.speciesEnthalpy,
                                   r.speciesEntropy, r.speciesCoeffA, r.speciesCoeffB};
        for (int a = 0; a < 6; ++a)
            std::memcpy(bytes.data() + a * sizeof(double) * kRegionSpeciesSlots, arrays[a],
                        sizeof(double) * kRegionSpeciesSlots);
        return bytes;
    }
};

TEST_F(SpeciesDialog, OneClickOpensOneDialogShowingTheRegionsValuesAndANoChangeOkKeepsThem) {
    const std::vector<uint8_t> before = SpeciesBytes();
    const int opened = ClickRow(1, [](boundary_plasma& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Species");
        // The last digit differs from the literal in SetUp, 6 against 7, but both texts read back
        // as the same double, which is why OK leaves the bytes as they were.
        EXPECT_EQ(Find<QLineEdit>(dialog, "concentration").text(), "1.2345678901234566e-07");
        EXPECT_EQ(Find<QLineEdit>(dialog, "enthalpy").text(), "-0.33333333333333331");
        EXPECT_EQ(Find<QLineEdit>(dialog, "coeffB").text(), "2e-300");
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(SpeciesBytes(), before);
    // No row stays selected for editing once the dialog has closed.
    EXPECT_EQ(panel().speciesRow, -1);
}

TEST_F(SpeciesDialog, AConcentrationAboveOneIsStoredAndShown) {
    EXPECT_EQ(ClickRow(0, [](boundary_plasma& dialog) {
                  Type(dialog, "concentration", "1.5");
                  Type(dialog, "entropy", "12");
                  ClickButton(dialog, "ok");
              }),
              1);
    EXPECT_EQ(Region(model(), 2)->speciesConcentration[0], 1.5);
    EXPECT_EQ(Region(model(), 2)->speciesEntropy[0], 12);
    // Column 2 holds the concentration and column 5 the entropy, with six decimals. Row 1 must
    // still show its own value, 1.2345678901234567e-7 rounded to 1.234568e-07.
    EXPECT_EQ(List().item(0, 2)->text(), "1.500000e+00");
    EXPECT_EQ(List().item(0, 5)->text(), "1.200000e+01");
    EXPECT_EQ(List().item(1, 2)->text(), "1.234568e-07");

    const std::vector<uint8_t> before = SpeciesBytes();
    EXPECT_EQ(ClickRow(0, [](boundary_plasma& dialog) {
                  Type(dialog, "concentration", "7");
                  ClickButton(dialog, "cancel");
              }),
              1);
    EXPECT_EQ(SpeciesBytes(), before);
}

TEST_F(SpeciesDialog, BadNumbersKeepTheDialogOpenAndTheRegion) {
    const BadInput cases[] = {
        {"concentration", "-1", "Please enter a number of at least 0."},
        {"charge", "abc", "Please enter a number."},
        {"coeffB", "", "Please enter a number."},
    };
    const std::vector<uint8_t> before = SpeciesBytes();
    for (const BadInput& c : cases) {
        // Row 1 holds the values set in SetUp, so a refused text that got stored would change the
        // bytes.
        ClickRow(1, [&c](boundary_plasma& dialog) { ExpectRefused(dialog, c); });
        EXPECT_EQ(SpeciesBytes(), before) << c.field;
    }
}

TEST_F(SpeciesDialog, NoDialogWithoutARegionOfOneOrMore) {
    for (int region : {0, -100}) {
        // Set straight in the model, with no click in the tree. The click on the row still takes
        // place, and the count of 0 shows that no "Species" opened.
        model().panel.currentRegion = region;
        EXPECT_EQ(ClickRow(1, [](boundary_plasma&) {}), 0) << region;
    }
}

}  // namespace
}  // namespace norvanta::test
