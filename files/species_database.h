#pragma once
// The species and reaction databases: two whitespace-separated text files,
// read once per process into tables that the input panel holds and the
// reacting flow reads.
//
// Species file, per record: name, molar mass [g/mol], charge number,
// standard enthalpy [J/mol] and entropy [J/(mol K)] at 298 K, and A, B of
// cp = A + B T [J/(mol K)].
// Reaction file, per record: type; reactants 1..3 and products 1..3 as
// species tokens; A, b, c of k = A T^b exp(c / T) [mol, cm3, s, K]; then by
// type: 2: n and n (species, efficiency) pairs; 3 or 4: n, 3 or 7 fall-off
// parameters and n pairs; other types nothing. A token starting with a
// letter names a species read before; any other token means no species.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/field_grid.h"
#include "model/status.h"

namespace norvanta {

struct Model;

constexpr int kReactionRows = 1000;
constexpr int kReactionTailSlots = 50;
constexpr int kSpeciesNameBytes = 32;  // 31 characters and the terminator
// Index kNoSpecies stands for no species, so one row fewer is usable.
constexpr int kMaxSpecies = kSpeciesSlots - 1;

struct SpeciesRecord {
    std::array<char, kSpeciesNameBytes> name{};  // zero-terminated
    int32_t index = 0;
    int32_t charge = 0;
    double molarMass = 0;  // g/mol
    double enthalpy = 0;   // standard enthalpy of formation at 298 K, J/mol
    double entropy = 0;    // standard entropy at 298 K, J/(mol K)
    double coeffA = 0;     // cp = coeffA + coeffB T, J/(mol K)
    double coeffB = 0;
    double concentration = 0;  // mol/cm3; 0 when loaded, set per region

    std::string_view Name() const {
        return {name.data(), size_t(std::find(name.begin(), name.end(), '\0') - name.begin())};
    }
};

struct ReactionRecord {
    ReactionRecord() { tailSpecies.fill(kNoSpecies); }

    std::array<int32_t, 3> reactants{kNoSpecies, kNoSpecies, kNoSpecies};
    std::array<int32_t, 3> products{kNoSpecies, kNoSpecies, kNoSpecies};
    double rateA = 0;  // k = rateA T^rateB exp(rateC / T)
    double rateB = 0;
    double rateC = 0;
    // 2 third body, 3 fall-off, 4 fall-off with broadening, 7 in the
    // electron temperature; other types have no tail.
    int32_t type = 0;
    // Type 2: one entry per third-body efficiency. Types 3 and 4: first the
    // 3 or 7 fall-off parameters (their species entries mean nothing), then
    // the efficiencies.
    int32_t tailCount = 0;
    std::array<int32_t, kReactionTailSlots> tailSpecies;
    std::array<double, kReactionTailSlots> tailValues{};
};

// Held by the input panel and read by the solver. Rows past the counts in
// the Model are "END" species and empty reactions once loaded.
struct SpeciesTables {
    std::array<SpeciesRecord, kSpeciesSlots> species{};
    std::array<ReactionRecord, kReactionRows> reactions{};
    bool loaded = false;
};

struct DatabasePaths {
    std::string species = "./Database/species5.dat";
    std::string reactions = "./Database/chemical_reaction7.dat";
};

// Receives the text of a message box for the user.
using MessageSink = std::function<void(const std::string&)>;

// Reads both files into the tables and sets speciesCount, reactionCount and
// electronSpecies (-1 without a species "E") in the model, unless the tables
// are loaded already. Then, loaded either way, copies the species data into
// the panel's current region when it is 1 or higher and exists.
//
// Fails with a reason, changing neither the tables nor the model, when a
// file cannot be read, a record is truncated or has a malformed number,
// there are more than kMaxSpecies species or kReactionRows reactions, or a
// tail length is negative or exceeds kReactionTailSlots. A reaction naming a
// species that the table lacks also shows the user "Error! Such reaction is
// not registered." through showMessage, when it is set. Names compare on their first 31
// characters, as kept; the first row of a name is the one taken.
Status LoadSpeciesDatabase(SpeciesTables& tables, Model& model, const MessageSink& showMessage,
                           const DatabasePaths& paths = {});

}  // namespace norvanta
