/*
 * Loads the species and reaction text files into the shared tables and copies the species data
 * into the panel's current region. Both files are parsed into local vectors first, species before
 * reactions, because reaction tokens are resolved against the species rows. Only when both parses
 * succeed are the tables and the model's counts changed, so a failure leaves them as they were.
 * Once the tables are marked loaded, later calls skip the files and do only the region copy. Parse
 * errors travel as a false return, with the reason kept in the field reader until the record loop
 * returns it as a Status.
 */
#include "files/species_database.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "files/file_bytes.h"
#include "files/number_text.h"
#include "model/model.h"

namespace norvanta {
namespace {

constexpr const char* kUnregisteredReaction = "Error! Such reaction is not registered.";

// Tests ASCII ranges directly, so the result does not depend on the locale.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Names are kept, and so compared, on their first 31 characters.
std::string_view Kept(std::string_view name) { return name.substr(0, kSpeciesNameBytes - 1); }

// Clearing the whole array first removes any longer earlier name. At most 31 of the 32 bytes are
// then written, so the last one stays zero and terminates the name.
void SetName(SpeciesRecord& row, std::string_view name) {
    row.name.fill('\0');
    std::string_view kept = Kept(name);
    std::copy(kept.begin(), kept.end(), row.name.begin());
}

// Reads the fields of one record in order. A failed read leaves the reason
// in failure(); the record's callers stop at the first.
class RecordFields {
public:
    // The argument is the number of records already finished; messages count from 1, so with 4
    // complete records an error names record 5.
    RecordFields(TextScanner& scan, const std::string& path, const char* kind, size_t complete)
        : scan_(scan), where_(path + ": " + kind + " " + std::to_string(complete + 1)), complete_(complete) {}

    // An empty token is taken as the end of the text. A true return therefore guarantees at least
    // one character, which callers rely on when they look at the first one.
    bool Token(const char* field, std::string_view& token) {
        token = scan_.NextToken();
        if (!token.empty()) return true;
        failure_ = Status::Fail(where_ + " is truncated before its " + field + " (" +
                                std::to_string(complete_) + " complete records)");
        return false;
    }

    // The output is written only after the token has parsed and proved finite; on failure it keeps
    // its former value.
    bool Real(const char* field, double& value) {
        std::string_view token;
        if (!Token(field, token)) return false;
        std::optional<double> parsed = ParseDouble(token);
        if (parsed && std::isfinite(*parsed)) {
            value = *parsed;
            return true;
        }
        return Malformed(field, token, "a finite number");
    }

    bool Integer(const char* field, int32_t& value) {
        std::string_view token;
        if (!Token(field, token)) return false;
        // Parsing into 64 bits first lets the range be checked before narrowing: 3000000000 is
        // refused instead of wrapping to a negative number.
        std::optional<int64_t> parsed = ParseInt(token);
        if (parsed && *parsed >= std::numeric_limits<int32_t>::min() &&
            *parsed <= std::numeric_limits<int32_t>::max()) {
            value = int32_t(*parsed);
            return true;
        }
        return Malformed(field, token, "a 32-bit integer");
    }

    // Returns false in every case, so a caller can record the reason and leave in one statement.
    // The text reads, for example, path, then "reaction 3: negative tail length -1".
    bool Fail(const std::string& what) {
        failure_ = Status::Fail(where_ + ": " + what);
        return false;
    }

    const Status& failure() const { return failure_; }

private:
    bool Malformed(const char* field, std::string_view token, const char* expected) {
        return Fail(std::string(field) + " \"" + std::string(token) + "\" is not " + expected);
    }

    TextScanner& scan_;
    std::string where_;
    size_t complete_;
    Status failure_ = Status::Ok();
};

bool ReadSpecies(RecordFields& fields, SpeciesRecord& row) {
    std::string_view name;
    if (!fields.Token("name", name)) return false;
    SetName(row, name);
    // The && chain fixes the order of reading to that of the file and stops at the first bad
    // field, so its reason is not overwritten. Concentration is not in the file and keeps its
    // default of 0.
    return fields.Real("molar mass", row.molarMass) && fields.Integer("charge", row.charge) &&
           fields.Real("enthalpy", row.enthalpy) && fields.Real("entropy", row.entropy) &&
           fields.Real("coefficient A", row.coeffA) && fields.Real("coefficient B", row.coeffB);
}

Status ParseSpecies(std::string_view text, const std::string& path, std::vector<SpeciesRecord>& rows,
                    int32_t& electron) {
    TextScanner scan(text);
    electron = -1;
    while (!scan.AtEnd()) {
        // Tested only while text remains, so a file with exactly kMaxSpecies records is accepted
        // and one more record fails.
        if (rows.size() == size_t(kMaxSpecies))
            return Status::Fail(path + ": more than " + std::to_string(kMaxSpecies) +
                                " species; index " + std::to_string(kNoSpecies) + " means none");
        RecordFields fields(scan, path, "species record", rows.size());
        SpeciesRecord row;
        if (!ReadSpecies(fields, row)) return fields.failure();
        // The index is the row's position in the file, counted from 0; reactions store this number
        // to refer to the species.
        row.index = int32_t(rows.size());
        if (row.Name() == "E") electron = row.index;
        rows.push_back(row);
    }
    return Status::Ok();
}

// Keeps references only, so the species vector and the message sink must outlive the reader, and
// the species must be complete before the first record is read.
class ReactionReader {
public:
    ReactionReader(const std::vector<SpeciesRecord>& species, const MessageSink& showMessage)
        : species_(species), showMessage_(showMessage) {}

    bool Read(RecordFields& fields, ReactionRecord& row) const {
        if (!fields.Integer("type", row.type)) return false;
        for (int32_t& index : row.reactants)
            if (!Species(fields, "reactant", index)) return false;
        for (int32_t& index : row.products)
            if (!Species(fields, "product", index)) return false;
        if (!fields.Real("A", row.rateA) || !fields.Real("b", row.rateB) || !fields.Real("c", row.rateC))
            return false;
        // Type 2 has a tail without leading parameters, so 0 alone does not mean that the tail is
        // absent; the next test checks the type as well.
        int parameters = row.type == 3 ? 3 : row.type == 4 ? 7 : 0;
        if (row.type != 2 && parameters == 0) return true;

        int32_t listed = 0;
        if (!fields.Integer("tail length", listed)) return false;
        if (listed < 0) return fields.Fail("negative tail length " + std::to_string(listed));
        // Subtracting on this side keeps a huge listed length from overflowing the sum. With 50
        // slots, type 4 leaves 43 for pairs and type 3 leaves 47.
        if (listed > kReactionTailSlots - parameters)
            return fields.Fail("a tail of " + std::to_string(parameters) + " + " + std::to_string(listed) +
                               " entries exceeds " + std::to_string(kReactionTailSlots));
        // For type 4 with a listed length of 2, count is 9: slots 0 to 6 take the parameters, and
        // slots 7 and 8 take a species and its efficiency each.
        int count = parameters + int(listed);
        // Only the values are filled here; the species entries of these slots keep the kNoSpecies
        // set by the record's constructor.
        for (int t = 0; t < parameters; ++t)
            if (!fields.Real("fall-off parameter", row.tailValues[t])) return false;
        for (int t = parameters; t < count; ++t)
            if (!Species(fields, "third body", row.tailSpecies[t]) ||
                !fields.Real("efficiency", row.tailValues[t]))
                return false;
        row.tailCount = count;
        return true;
    }

private:
    bool Species(RecordFields& fields, const char* field, int32_t& index) const {
        std::string_view token;
        if (!fields.Token(field, token)) return false;
        if (!IsLetter(token[0])) {
            index = kNoSpecies;
            return true;
        }
        // The token is cut like the stored names before comparing; otherwise a name longer than 31
        // characters could never match its own row.
        auto found = std::find_if(species_.begin(), species_.end(),
                                  [&](const SpeciesRecord& s) { return s.Name() == Kept(token); });
        if (found != species_.end()) {
            index = found->index;
            return true;
        }
        if (showMessage_) showMessage_(kUnregisteredReaction);
        return fields.Fail(std::string(field) + " \"" + std::string(token) + "\" is not in the species table");
    }

    const std::vector<SpeciesRecord>& species_;
    const MessageSink& showMessage_;
};

Status ParseReactions(std::string_view text, const std::string& path, const std::vector<SpeciesRecord>& species,
                      const MessageSink& showMessage, std::vector<ReactionRecord>& rows) {
    TextScanner scan(text);
    ReactionReader reader(species, showMessage);
    while (!scan.AtEnd()) {
        if (rows.size() == size_t(kReactionRows))
            return Status::Fail(path + ": more than " + std::to_string(kReactionRows) + " reactions");
        RecordFields fields(scan, path, "reaction", rows.size());
        ReactionRecord row;
        if (!reader.Read(fields, row)) return fields.failure();
        rows.push_back(row);
    }
    return Status::Ok();
}

// Expects sizes already limited by the parsers. Since at most kMaxSpecies rows arrive, one fewer
// than the table holds, at least one "END" row always follows the species.
void Commit(const std::vector<SpeciesRecord>& species, const std::vector<ReactionRecord>& reactions,
            int32_t electron, SpeciesTables& tables, Model& model) {
    for (size_t i = 0; i < tables.species.size(); ++i) {
        SpeciesRecord& row = tables.species[i];
        if (i < species.size()) {
            row = species[i];
        } else {
            row = SpeciesRecord();
            SetName(row, "END");
            row.index = int32_t(i);
        }
    }
    // Emptying every row first leaves the ones past the copied reactions without species, rates or
    // tail.
    tables.reactions.fill(ReactionRecord());
    std::copy(reactions.begin(), reactions.end(), tables.reactions.begin());
    tables.loaded = true;
    model.speciesCount = int32_t(species.size());
    model.reactionCount = int32_t(reactions.size());
    model.electronSpecies = electron;
}

// Does nothing when no region is selected or the region does not exist. Rows are taken by the
// model's count, so if that exceeds the number of species loaded, the extra ones come from the
// "END" rows.
void CopyIntoCurrentRegion(const SpeciesTables& tables, Model& model) {
    if (model.panel.currentRegion < 1) return;
    RegionRecord* region = Region(model, model.panel.currentRegion);
    if (!region) return;
    // A project file may have set the count; the table holds no more rows.
    int count = std::clamp(model.speciesCount, 0, kMaxSpecies);
    for (int s = 0; s < count; ++s) {
        const SpeciesRecord& row = tables.species[s];
        region->speciesMolarMass[s] = row.molarMass;
        region->speciesCharge[s] = row.charge;
        // Replaces the region's own concentration with the one in the table row.
        region->speciesConcentration[s] = row.concentration;
        region->speciesEnthalpy[s] = row.enthalpy;
        region->speciesEntropy[s] = row.entropy;
        region->speciesCoeffA[s] = row.coeffA;
        region->speciesCoeffB[s] = row.coeffB;
    }
}

}  // namespace

Status LoadSpeciesDatabase(SpeciesTables& tables, Model& model, const MessageSink& showMessage,
                           const DatabasePaths& paths) {
    if (!tables.loaded) {
        std::string text;
        std::vector<SpeciesRecord> species;
        std::vector<ReactionRecord> reactions;
        int32_t electron = -1;
        if (Status read = ReadFileBytes(paths.species, text); !read) return read;
        if (Status parsed = ParseSpecies(text, paths.species, species, electron); !parsed) return parsed;
        // Reuses the buffer of the species file. The parsed rows hold their own copies of the
        // names, so nothing still points into the old text.
        if (Status read = ReadFileBytes(paths.reactions, text); !read) return read;
        if (Status parsed = ParseReactions(text, paths.reactions, species, showMessage, reactions); !parsed)
            return parsed;
        Commit(species, reactions, electron, tables, model);
    }
    CopyIntoCurrentRegion(tables, model);
    return Status::Ok();
}

}  // namespace norvanta
