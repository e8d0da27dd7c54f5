/*
 * Runs LoadSpeciesDatabase against two sources: the database files in the source tree, checked
 * against physical laws and reference values, and small files written for each test, which probe
 * the grammar, the limits and the refusals. Each fixture owns a SpeciesTables and a Model; the
 * loader fills the tables, sets the counts in the model and reports to a callback that collects
 * messages. The first successful load marks the tables as loaded, and later calls with them read
 * no file. A test that wants its files read again therefore has to replace the tables first.
 */
#include "files/species_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/model.h"

namespace norvanta {
namespace {

// The build has to define NORVANTA_TEST_DATA as a string; the database directory is found two
// levels above it, so moving either directory breaks this path.
const std::string kShipped = std::string(NORVANTA_TEST_DATA) + "/../../Database/";

DatabasePaths ShippedPaths() { return {kShipped + "species5.dat", kShipped + "chemical_reaction7.dat"}; }

// Linear search over the rows that were read. The bound is speciesCount, so the END row behind
// them is not searched, and with duplicate names the lowest row wins.
int FindSpecies(const SpeciesTables& tables, const Model& model, std::string_view name) {
    for (int s = 0; s < model.speciesCount; ++s)
        if (tables.species[s].Name() == name) return s;
    return -1;
}

// Molar mass and charge of a reaction slot; no species weighs nothing.
double MassOf(const SpeciesTables& tables, int32_t index) {
    // kNoSpecies marks an empty slot and is no table row, so it has to be tested before the index
    // is used.
    return index == kNoSpecies ? 0.0 : tables.species[index].molarMass;
}
int ChargeOf(const SpeciesTables& tables, int32_t index) {
    return index == kNoSpecies ? 0 : tables.species[index].charge;
}

// gtest builds a new fixture object for each test, so each test loads the files afresh and may
// change the tables freely. A failed ASSERT in SetUp keeps the test body from running.
class ShippedDatabases : public ::testing::Test {
protected:
    void SetUp() override {
        Status status = LoadSpeciesDatabase(*tables_, model_, [&](const std::string& m) { messages_.push_back(m); },
                                            ShippedPaths());
        ASSERT_TRUE(status.ok()) << status.reason();
        // A successful load has to be silent; a message here would mean the loader told the user
        // about a reaction it could not resolve.
        ASSERT_TRUE(messages_.empty());
    }
    // An EXPECT is used because gtest's ASSERT macros need a function returning void. A missing
    // name is recorded as a failure and -1 still goes back to the caller.
    int Row(std::string_view name) {
        int row = FindSpecies(*tables_, model_, name);
        EXPECT_GE(row, 0) << name;
        return row;
    }

    std::unique_ptr<SpeciesTables> tables_ = std::make_unique<SpeciesTables>();
    Model model_;
    std::vector<std::string> messages_;
};

TEST_F(ShippedDatabases, HoldTheSpeciesTheProgramNeeds) {
    for (const char* name : {"H2", "He", "Ar", "N2", "O2", "CO2", "E", "Ar+", "N2+", "O2+", "N", "O", "H", "He+",
                             "CO", "H2O", "OH", "NO"})
        Row(name);
    // Has to stop the test on failure, because the index is used for table access in the lines
    // below.
    ASSERT_GE(model_.electronSpecies, 0);
    EXPECT_EQ(tables_->species[model_.electronSpecies].Name(), "E");
    EXPECT_EQ(tables_->species[model_.electronSpecies].charge, -1);
    // The row right after the last species carries the name END, so speciesCount is both the
    // number of species and the index of the terminator.
    EXPECT_EQ(tables_->species[model_.speciesCount].Name(), "END");
    EXPECT_GT(model_.reactionCount, 0);
    EXPECT_TRUE(tables_->loaded);
}

TEST_F(ShippedDatabases, SpeciesDataAgreeWithKnownThermochemistry) {
    // Heat capacity is modelled as the straight line coeffA + coeffB * T. Checking two
    // temperatures tests the slope as well: between 298 K and 1000 K the value must rise by about
    // 3.6 J/(mol K), with 3 % allowed at each point.
    const SpeciesRecord& n2 = tables_->species[Row("N2")];
    // NIST-JANAF: cp of N2 is 29.12 J/(mol K) at 298 K and 32.70 at 1000 K.
    EXPECT_NEAR(n2.coeffA + n2.coeffB * 298.0, 29.12, 0.03 * 29.12);
    EXPECT_NEAR(n2.coeffA + n2.coeffB * 1000.0, 32.70, 0.03 * 32.70);
    // By convention a formation enthalpy is zero for an element in its reference state, hence the
    // exact comparison; the electron follows the same rule.
    for (const char* element : {"H2", "He", "Ar", "N2", "O2", "E"})
        EXPECT_EQ(tables_->species[Row(element)].enthalpy, 0.0) << element;
    // Water vapour: -241.8 kJ/mol, 188.8 J/(mol K).
    const SpeciesRecord& water = tables_->species[Row("H2O")];
    // Enthalpies are stored in J/mol, so the table value in kJ/mol is scaled by 1000.
    EXPECT_NEAR(water.enthalpy, -241.8e3, 0.5e3);
    EXPECT_NEAR(water.entropy, 188.8, 0.5);

    // An ion lies one ionisation energy above its parent (J/mol from eV).
    struct Ion { const char* ion; const char* parent; double ionisationEv; };
    // The Faraday constant turns eV per particle into J/mol. For argon 15.76 * 96485.3 gives about
    // 1.5206e6 J/mol, and 1 % of that, about 15200, is the allowed difference.
    for (const Ion& c : {Ion{"Ar+", "Ar", 15.76}, Ion{"He+", "He", 24.59}, Ion{"N2+", "N2", 15.58},
                         Ion{"O2+", "O2", 12.07}}) {
        const SpeciesRecord& ion = tables_->species[Row(c.ion)];
        const SpeciesRecord& parent = tables_->species[Row(c.parent)];
        EXPECT_NEAR(ion.enthalpy - parent.enthalpy, c.ionisationEv * 96485.3, 0.01 * c.ionisationEv * 96485.3)
            << c.ion;
        EXPECT_EQ(ion.charge, 1) << c.ion;
        // The ion has lost one electron, so the two molar masses must differ by exactly the
        // electron's row. This ties three records together: ion, parent and E.
        EXPECT_NEAR(parent.molarMass - ion.molarMass, tables_->species[model_.electronSpecies].molarMass, 1e-6);
    }
}

TEST_F(ShippedDatabases, EveryReactionConservesChargeAndMass) {
    // Collects the types that occur, so that the checks after the loop can prove that each kind of
    // record was really met.
    std::set<int> types;
    for (int r = 0; r < model_.reactionCount; ++r) {
        const ReactionRecord& reaction = tables_->reactions[r];
        types.insert(reaction.type);
        double massIn = 0, massOut = 0;
        int chargeIn = 0, chargeOut = 0;
        // A record has three slots on each side. Empty ones add zero to both sums, so they need no
        // special case here.
        for (int k = 0; k < 3; ++k) {
            massIn += MassOf(*tables_, reaction.reactants[k]);
            massOut += MassOf(*tables_, reaction.products[k]);
            chargeIn += ChargeOf(*tables_, reaction.reactants[k]);
            chargeOut += ChargeOf(*tables_, reaction.products[k]);
        }
        // Without this check a record whose slots are all empty would pass the balance as 0 = 0.
        EXPECT_GT(massIn, 0) << "reaction " << r + 1;
        // Finer than an electron's mass, so a lost electron shows as well.
        EXPECT_NEAR(massIn, massOut, 1e-5) << "reaction " << r + 1;
        EXPECT_EQ(chargeIn, chargeOut) << "reaction " << r + 1;
        EXPECT_GT(reaction.rateA, 0) << "reaction " << r + 1;

        // The tail of a type 3 record starts with three fall-off parameters and that of type 4
        // with seven; the third bodies follow. With one third body a type 3 record has tailCount
        // 4, and its only species sits at index 3.
        int parameters = reaction.type == 3 ? 3 : reaction.type == 4 ? 7 : 0;
        // Type 2 needs its own test: it has third bodies but no parameters, so its zero looks like
        // that of the types without a tail. The strict comparison below demands at least one third
        // body.
        if (reaction.type == 2 || parameters > 0) {
            EXPECT_GT(reaction.tailCount, parameters) << "reaction " << r + 1;
            for (int t = parameters; t < reaction.tailCount; ++t) {
                EXPECT_NE(reaction.tailSpecies[t], kNoSpecies) << "reaction " << r + 1;
                EXPECT_GE(reaction.tailValues[t], 0) << "reaction " << r + 1;
            }
        } else {
            // The remaining types have no tail at all, so a count above zero would mean that the
            // reader took part of the next record for one.
            EXPECT_EQ(reaction.tailCount, 0) << "reaction " << r + 1;
        }
    }
    // Guards the loop above against passing without having seen a tail of each kind or a type 7
    // record.
    for (int type : {2, 3, 4, 7}) EXPECT_TRUE(types.count(type)) << "no reaction of type " << type;
    // Either number, 0 or 1, counts as a plain reaction here.
    EXPECT_TRUE(types.count(1) || types.count(0)) << "no plain reaction";
}

TEST_F(ShippedDatabases, ElectronImpactIonisationNeedsTheIonisationEnergy) {
    // c = -E / k of a type 7 ionisation lies near the threshold in kelvin.
    const int electron = model_.electronSpecies;
    int found = 0;
    for (int r = 0; r < model_.reactionCount; ++r) {
        const ReactionRecord& reaction = tables_->reactions[r];
        // Sorts the species of a record by role. E + Ar -> E + E + Ar+ gives two electrons out,
        // Ar+ as the ion and Ar as the parent. The -1 values stay when no product has charge 1 or
        // no reactant is a heavy species.
        int electronsOut = 0, ion = -1, parent = -1;
        for (int32_t p : reaction.products) {
            electronsOut += p == electron;
            if (p != kNoSpecies && tables_->species[p].charge == 1) ion = p;
        }
        for (int32_t q : reaction.reactants)
            if (q != kNoSpecies && q != electron) parent = q;
        // Two electrons among the products single out ionisation from the other type 7 records.
        // The filter comes before the ASSERTs because the skipped records may well have no ion.
        if (reaction.type != 7 || electronsOut != 2) continue;
        ASSERT_GE(ion, 0) << "reaction " << r + 1;
        ASSERT_GE(parent, 0) << "reaction " << r + 1;
        // Dividing J/mol by the gas constant gives kelvin. For argon about 1.5206e6 / 8.3145 is
        // near 182900 K, and the fitted rate may lie 20 % to either side.
        double thresholdK = (tables_->species[ion].enthalpy - tables_->species[parent].enthalpy) / 8.314462618;
        EXPECT_NEAR(-reaction.rateC, thresholdK, 0.2 * thresholdK) << "reaction " << r + 1;
        ++found;
    }
    // Without a minimum the test would pass on a database in which the filter matches nothing.
    EXPECT_GE(found, 2);
}

TEST_F(ShippedDatabases, LaterCallsOnlyCopyIntoTheCurrentRegion) {
    // SetUp has already loaded the tables, so the call below finds them filled. currentRegion
    // chooses the record that receives the species, and that record has to exist beforehand.
    model_.regions[1] = std::make_unique<RegionRecord>();
    model_.regionCount = 2;
    model_.panel.currentRegion = 1;
    // Neither path exists, so an attempt to read a file again would turn the call into a failure.
    const DatabasePaths missing{"/nonexistent/species5.dat", "/nonexistent/chemical_reaction7.dat"};
    // Changed in memory after loading. Finding this value in the region shows that the copy comes
    // from the table and not from the file.
    tables_->species[Row("O2")].concentration = 8.9e-6;

    // No callback is given, so this path has to work without one.
    ASSERT_TRUE(LoadSpeciesDatabase(*tables_, model_, nullptr, missing).ok());
    const RegionRecord& region = *model_.regions[1];
    for (int s = 0; s < model_.speciesCount; ++s) {
        const SpeciesRecord& row = tables_->species[s];
        EXPECT_EQ(region.speciesMolarMass[s], row.molarMass);
        EXPECT_EQ(region.speciesCharge[s], row.charge);
        EXPECT_EQ(region.speciesConcentration[s], row.concentration);
        EXPECT_EQ(region.speciesEnthalpy[s], row.enthalpy);
        EXPECT_EQ(region.speciesEntropy[s], row.entropy);
        EXPECT_EQ(region.speciesCoeffA[s], row.coeffA);
        EXPECT_EQ(region.speciesCoeffB[s], row.coeffB);
    }
    EXPECT_EQ(region.speciesConcentration[Row("O2")], 8.9e-6);
    // Copying covers only the species that were read; the slot belonging to the END row stays
    // zero.
    EXPECT_EQ(region.speciesMolarMass[model_.speciesCount], 0.0);

    // The Enclosure (region 0) never receives species.
    model_.regions[0] = std::make_unique<RegionRecord>();
    // The call still succeeds for region 0 and simply leaves its arrays at zero.
    model_.panel.currentRegion = 0;
    ASSERT_TRUE(LoadSpeciesDatabase(*tables_, model_, nullptr, missing).ok());
    EXPECT_EQ(model_.regions[0]->speciesMolarMass[Row("O2")], 0.0);
}

// Databases written to a directory of their own.
class DatabaseVariants : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time, in one
        // process or several, from writing into each other's directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("norvanta-db-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        paths_ = {(dir_ / "species5.dat").string(), (dir_ / "chemical_reaction7.dat").string()};
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed clean-up cannot disturb the
        // test's result.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void Write(const std::string& species, const std::string& reactions) {
        // Each stream is a temporary that closes at the end of its statement, so the text is on
        // disk before Load opens it. Binary mode keeps the CRLF case byte for byte, and opening
        // replaces what an earlier case wrote.
        std::ofstream(paths_.species, std::ios::binary) << species;
        std::ofstream(paths_.reactions, std::ios::binary) << reactions;
    }
    // Uses the fixture's tables each time, so a second call in one test sees whatever the first
    // one left, including the loaded mark.
    Status Load() {
        return LoadSpeciesDatabase(*tables_, model_, [&](const std::string& m) { messages_.push_back(m); }, paths_);
    }

    std::filesystem::path dir_;
    DatabasePaths paths_;
    // Held by pointer so that a loop over cases can swap in fresh, unloaded tables.
    std::unique_ptr<SpeciesTables> tables_ = std::make_unique<SpeciesTables>();
    Model model_;
    std::vector<std::string> messages_;
};

// The columns are name, molar mass, charge, enthalpy, entropy, coeffA and coeffB. A, B and C
// become rows 0, 1 and 2, the indices the tests expect in reactions.
const char* const kThreeSpecies =
    "A 1.0 0 0 100 20 0.01\n"
    "B 2.0 0 -5.5e3 110 21 0\n"
    "C 3.0 0 1e3 120 22 0\n";

// Names run S0, S1 and so on, so that they stay distinct.
std::string ManySpecies(int count) {
    std::string text;
    for (int s = 0; s < count; ++s) text.append("S").append(std::to_string(s)).append(" 1 0 0 0 0 0\n");
    return text;
}

// The records name A and B, so the species text used with them has to define both.
std::string ManyReactions(int count) {
    std::string text;
    for (int r = 0; r < count; ++r) text += "1 A 0 0 B 0 0 1 0 0\n";
    return text;
}

// A reaction of the type with `listed` third bodies (all A) after its
// fall-off parameters.
std::string TailOf(int type, int listed) {
    // The written length counts the third bodies without the parameters. TailOf(3, 1) gives "3 A 0
    // 0 B 0 0 1 0 0 1 1 1 1 A 1.5": length 1, three parameters, then one pair.
    std::string text = std::to_string(type) + " A 0 0 B 0 0 1 0 0 " + std::to_string(listed);
    for (int p = 0; p < (type == 3 ? 3 : type == 4 ? 7 : 0); ++p) text += " 1";
    for (int t = 0; t < listed; ++t) text += " A 1.5";
    return text + "\n";
}

TEST_F(DatabaseVariants, ReadsRecordsAsTheGrammarSays) {
    // A record is the type, three reactants, three products and three rate numbers; types 2, 3 and
    // 4 add a tail. In the first one the 2 after -500 announces the pairs B 2.5 and C 0.4.
    Write(kThreeSpecies,
          "2 A B 0 C C 0 1.5e10 -1 -500 2 B 2.5 C 0.4\n"
          "3 A 0 0 C 0 0 2e12 0.5 0 1 3e15 -1.2 -100 B 6\n"
          "7 A 0 0 B 0 0 1 2 3\n");
    ASSERT_TRUE(Load().ok());
    EXPECT_EQ(model_.speciesCount, 3);
    EXPECT_EQ(model_.reactionCount, 3);
    // No row is called E, which is reported as -1.
    EXPECT_EQ(model_.electronSpecies, -1);
    const SpeciesRecord& b = tables_->species[1];
    EXPECT_EQ(b.Name(), "B");
    EXPECT_EQ(b.index, 1);
    EXPECT_EQ(b.molarMass, 2.0);
    EXPECT_EQ(b.enthalpy, -5.5e3);
    EXPECT_EQ(b.entropy, 110);
    EXPECT_EQ(b.coeffA, 21);
    EXPECT_EQ(tables_->species[0].coeffB, 0.01);
    EXPECT_EQ(tables_->species[3].Name(), "END");
    // A row far behind the three records still carries its own number.
    EXPECT_EQ(tables_->species[99].index, 99);

    const ReactionRecord& third = tables_->reactions[0];
    EXPECT_EQ(third.type, 2);
    EXPECT_EQ(third.reactants, (std::array<int32_t, 3>{0, 1, kNoSpecies}));
    EXPECT_EQ(third.products, (std::array<int32_t, 3>{2, 2, kNoSpecies}));
    EXPECT_EQ(third.rateA, 1.5e10);
    EXPECT_EQ(third.rateB, -1);
    EXPECT_EQ(third.rateC, -500);
    ASSERT_EQ(third.tailCount, 2);
    EXPECT_EQ(third.tailSpecies[0], 1);
    EXPECT_EQ(third.tailValues[0], 2.5);
    EXPECT_EQ(third.tailSpecies[1], 2);
    EXPECT_EQ(third.tailValues[1], 0.4);

    const ReactionRecord& falloff = tables_->reactions[1];
    // The file says 1, but the stored count is 3 parameters + 1 third body = 4. Parameters fill
    // only tailValues, and B with its efficiency follows in slot 3.
    ASSERT_EQ(falloff.tailCount, 4);
    EXPECT_EQ(falloff.tailValues[0], 3e15);
    EXPECT_EQ(falloff.tailValues[1], -1.2);
    EXPECT_EQ(falloff.tailValues[2], -100);
    EXPECT_EQ(falloff.tailSpecies[3], 1);
    EXPECT_EQ(falloff.tailValues[3], 6);

    EXPECT_EQ(tables_->reactions[2].tailCount, 0);
    EXPECT_EQ(tables_->reactions[2].rateC, 3);
    // The row behind the last reaction has to be blank. Its slots hold kNoSpecies, because 0 would
    // name species A.
    EXPECT_EQ(tables_->reactions[3].tailCount, 0);
    EXPECT_EQ(tables_->reactions[3].reactants[0], kNoSpecies);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DatabaseVariants, AcceptsTheLimitsAndOddButValidFiles) {
    const std::string longName(40, 'x');
    struct Case {
        const char* what;
        std::string species, reactions;
        int speciesCount, reactionCount, electron;
    };
    // These sit exactly on the limits. The 50 tail entries include the parameters, hence 3 + 47
    // and 7 + 43. In the case with E, S0 to S4 take rows 0 to 4, so E is row 5.
    const Case cases[] = {
        {"99 species", ManySpecies(99), "", 99, 0, -1},
        {"1000 reactions", kThreeSpecies, ManyReactions(1000), 3, 1000, -1},
        {"a type 2 tail of 50", kThreeSpecies, TailOf(2, 50), 3, 1, -1},
        {"a type 3 tail of 3 + 47", kThreeSpecies, TailOf(3, 47), 3, 1, -1},
        {"a type 4 tail of 7 + 43", kThreeSpecies, TailOf(4, 43), 3, 1, -1},
        {"an empty reaction file", kThreeSpecies, "", 3, 0, -1},
        {"E at row 5", ManySpecies(5) + "E 5.4858e-4 -1 0 20.98 20.786 0\n", "", 6, 0, 5},
        {"CRLF lines and a +sign", "A +1.0 +0 0 1 2 3\r\nB 1 0 0 1 2 3\r\n", "1 A 0 0 B 0 0 1 0 0\r\n", 2, 1, -1},
    };
    for (const Case& c : cases) {
        // The loaded mark of the previous case would make Load skip the new files. The model is
        // reused, so each load also has to overwrite the old counts.
        tables_ = std::make_unique<SpeciesTables>();
        Write(c.species, c.reactions);
        Status status = Load();
        ASSERT_TRUE(status.ok()) << c.what << ": " << status.reason();
        EXPECT_EQ(model_.speciesCount, c.speciesCount) << c.what;
        EXPECT_EQ(model_.reactionCount, c.reactionCount) << c.what;
        EXPECT_EQ(model_.electronSpecies, c.electron) << c.what;
    }
    // A long name is kept on 31 characters and a token equal on those
    // resolves to it; tokens not starting with a letter mean none.
    Write(kThreeSpecies + longName + "y 1 0 0 0 0 0\n", "1 " + longName + "z 0 - A +x 9Q 1 0 0\n");
    tables_ = std::make_unique<SpeciesTables>();
    ASSERT_TRUE(Load().ok());
    EXPECT_EQ(tables_->species[3].Name(), longName.substr(0, 31));
    // The two long tokens differ only in their 41st character, so both are cut to the same name in
    // row 3. "0" and "-" leave the other reactant slots empty, as "+x" and "9Q" do for the
    // products.
    EXPECT_EQ(tables_->reactions[0].reactants, (std::array<int32_t, 3>{3, kNoSpecies, kNoSpecies}));
    EXPECT_EQ(tables_->reactions[0].products, (std::array<int32_t, 3>{0, kNoSpecies, kNoSpecies}));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DatabaseVariants, RefusesBadFilesWithTheirReasonAndChangesNothing) {
    struct Case {
        const char* what;
        std::string species, reactions;
        std::string reason;  // a part of the reason
        bool unregistered;   // the user is told about the reaction
    };
    // Record numbers in the reasons start at 1. A number has to use up its whole token, so 2.0x
    // fails, and 3000000000 exceeds the 32-bit maximum of 2147483647. Thirty x and one y make
    // exactly 31 characters, so the last letter still tells y from z.
    const Case cases[] = {
        {"unknown reactant", kThreeSpecies, "1 A 0 0 B 0 0 1 0 0\n1 A Xe 0 B 0 0 1 0 0\n",
         "reaction 2: reactant \"Xe\" is not in the species table", true},
        {"unknown third body", kThreeSpecies, "2 A 0 0 B 0 0 1 0 0 1 Kr 2\n",
         "third body \"Kr\" is not in the species table", true},
        {"a reaction without species", "", "1 A 0 0 0 0 0 1 0 0\n", "reactant \"A\" is not in", true},
        {"names differing within 31 characters", kThreeSpecies + std::string(30, 'x') + "y 1 0 0 0 0 0\n",
         "1 " + std::string(30, 'x') + "z 0 0 A 0 0 1 0 0\n", "is not in the species table", true},
        {"100 species", ManySpecies(100), "", "more than 99 species", false},
        {"1001 reactions", kThreeSpecies, ManyReactions(1001), "more than 1000 reactions", false},
        {"malformed molar mass", "A 1.0 0 0 1 2 3\nB 2.0x 0 0 1 2 3\n", "",
         "species record 2: molar mass \"2.0x\" is not a finite number", false},
        {"fractional charge", "A 1.0 0.5 0 1 2 3\n", "", "charge \"0.5\" is not a 32-bit integer", false},
        {"charge out of range", "A 1.0 3000000000 0 1 2 3\n", "", "is not a 32-bit integer", false},
        {"infinite entropy", "A 1.0 0 0 inf 2 3\n", "", "entropy \"inf\" is not a finite number", false},
        {"decimal comma", "A 1,0 0 0 1 2 3\n", "", "molar mass \"1,0\"", false},
        {"malformed rate", kThreeSpecies, "1 A 0 0 B 0 0 1e5e 0 0\n", "A \"1e5e\" is not a finite number", false},
        {"malformed type", kThreeSpecies, "x1 A 0 0 B 0 0 1 0 0\n", "type \"x1\" is not a 32-bit integer", false},
        {"malformed efficiency", kThreeSpecies, "2 A 0 0 B 0 0 1 0 0 1 C two\n", "efficiency \"two\"", false},
        {"truncated species record", "A 1.0 0 0 1 2 3\nB 2.0 0 0\n", "",
         "species record 2 is truncated before its entropy (1 complete records)", false},
        {"truncated reaction", kThreeSpecies, "1 A 0 0 B 0 0 1 0 0\n1 A 0 0 B 0 0 1 0\n",
         "reaction 2 is truncated before its c (1 complete records)", false},
        {"truncated tail", kThreeSpecies, "4 A 0 0 B 0 0 1 0 0 1 1 2 3 4 5 6 7 C\n",
         "truncated before its efficiency", false},
        {"truncated fall-off parameters", kThreeSpecies, "3 A 0 0 B 0 0 1 0 0 0 1 2\n",
         "truncated before its fall-off parameter", false},
        {"missing tail length", kThreeSpecies, "2 A 0 0 B 0 0 1 0 0\n", "truncated before its tail length", false},
        {"type 2 tail of 51", kThreeSpecies, TailOf(2, 51), "a tail of 0 + 51 entries exceeds 50", false},
        {"type 3 tail of 3 + 48", kThreeSpecies, TailOf(3, 48), "a tail of 3 + 48 entries exceeds 50", false},
        {"type 4 tail of 7 + 44", kThreeSpecies, TailOf(4, 44), "a tail of 7 + 44 entries exceeds 50", false},
        {"negative tail length", kThreeSpecies, "2 A 0 0 B 0 0 1 0 0 -1\n", "negative tail length -1", false},
    };
    for (const Case& c : cases) {
        tables_ = std::make_unique<SpeciesTables>();
        // Marks the tables and the model with values that these files do not produce, so that a
        // partial write by a failing load is visible.
        tables_->species[0].name = {'k', 'e', 'e', 'p'};
        tables_->reactions[0].rateA = 42;
        model_.speciesCount = 7;
        model_.reactionCount = 8;
        model_.electronSpecies = 9;
        messages_.clear();
        Write(c.species, c.reactions);

        Status status = Load();
        EXPECT_FALSE(status.ok()) << c.what;
        EXPECT_NE(status.reason().find(c.reason), std::string::npos) << c.what << ": " << status.reason();
        // Only an unknown species reaches the user through the callback; the other failures are
        // told by the status alone.
        if (c.unregistered)
            EXPECT_EQ(messages_, std::vector<std::string>{"Error! Such reaction is not registered."}) << c.what;
        else
            EXPECT_TRUE(messages_.empty()) << c.what;
        EXPECT_FALSE(tables_->loaded) << c.what;
        EXPECT_EQ(tables_->species[0].Name(), "keep") << c.what;
        // Some cases fail in their second record, after a valid first one. Rows parsed before the
        // failure must not show up in the tables.
        EXPECT_EQ(tables_->species[1].Name(), "") << c.what;
        EXPECT_EQ(tables_->reactions[0].rateA, 42) << c.what;
        EXPECT_EQ(model_.speciesCount, 7) << c.what;
        EXPECT_EQ(model_.reactionCount, 8) << c.what;
        EXPECT_EQ(model_.electronSpecies, 9) << c.what;
    }
}

TEST_F(DatabaseVariants, AMissingFileFailsSilentlyAndTheNextCallReadsAgain) {
    Write(kThreeSpecies, "1 A 0 0 B 0 0 1 0 0\n");
    // The species file is still good, so this load fails only after half of the data could be had.
    std::filesystem::remove(paths_.reactions);
    Status status = Load();
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("chemical_reaction7.dat"), std::string::npos) << status.reason();
    std::filesystem::remove(paths_.species);
    // With both files gone, the reason names the species file.
    EXPECT_NE(Load().reason().find("species5.dat"), std::string::npos);
    EXPECT_TRUE(messages_.empty());
    // The first attempt had three valid species to read, yet the count is still at its initial
    // zero.
    EXPECT_EQ(model_.speciesCount, 0);

    Write(kThreeSpecies, "1 A 0 0 B 0 0 1 0 0\n");
    // Same tables as in the failed calls: a failure must not leave them marked as loaded.
    ASSERT_TRUE(Load().ok());
    EXPECT_EQ(model_.speciesCount, 3);
    EXPECT_EQ(model_.reactionCount, 1);

    // Loaded once: changed files are not read again.
    Write(ManySpecies(5), "");
    // A new read would give five species named S0 to S4 and no reaction.
    ASSERT_TRUE(Load().ok());
    EXPECT_EQ(model_.speciesCount, 3);
    EXPECT_EQ(tables_->species[0].Name(), "A");
}

}  // namespace
}  // namespace norvanta
