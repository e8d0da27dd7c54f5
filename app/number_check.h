#pragma once
// The rules a typed number must meet and the message that names a miss.
// Dialogs check their fields with them on OK, the panel's edits as typed.
#include <QString>
#include <limits>
#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

namespace norvanta {

struct NumberRule {
    bool integer = false;
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool lowExcluded = false, highExcluded = false;

    static NumberRule Any() { return {}; }
    static NumberRule Between(double low, double high) { return {false, low, high}; }
    static NumberRule IntegerBetween(double low, double high) { return {true, low, high}; }
    static NumberRule GreaterThan(double low) { return {false, low, kNone, true}; }
    static NumberRule AtLeast(double low) { return {false, low}; }
    static NumberRule IntegerAtLeast(double low) { return {true, low}; }
    static NumberRule StrictlyBetween(double low, double high) { return {false, low, high, true, true}; }

private:
    static constexpr double kNone = std::numeric_limits<double>::infinity();
};

// The finite number the text holds under the rule, or the message that
// says what is wanted.
struct CheckedNumber {
    std::optional<double> value;
    QString message;
};
CheckedNumber CheckNumber(const QString& text, const NumberRule& rule);

struct NumberField {
    QLineEdit* edit;
    NumberRule rule;
};

// Checks the fields in the order given; the first that fails shows its
// message in a message box over `parent` and takes the focus.
bool CheckFields(QWidget* parent, const std::vector<NumberField>& fields);

}  // namespace norvanta
