/*
 * Checks typed numbers against a rule of bounds and wholeness, and words the message for a refused
 * one. CheckFields passes each field's text to CheckNumber, which parses it, tests wholeness and
 * then range, and returns either the value or a message.
 */
#include "app/number_check.h"

#include <QLineEdit>
#include <cmath>

#include "app/commands.h"
#include "files/number_text.h"

namespace norvanta {
namespace {

// Whole bounds in full, as users type them.
QString Number(double value) {
    // Below 1e15 a double holds whole numbers exactly and the cast to int64_t cannot overflow.
    // Larger and infinite values go to FormatGeneral.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(int64_t(value));
    return QString::fromStdString(FormatGeneral(value));
}

QString RangeMessage(const NumberRule& rule) {
    // An infinite bound means no limit on that side, so it is not named as one of a pair.
    const bool low = std::isfinite(rule.low), high = std::isfinite(rule.high);
    const QString kind = rule.integer ? QStringLiteral("an integer") : QStringLiteral("a number");
    if (low && high && !rule.lowExcluded && !rule.highExcluded)
        return QStringLiteral("Please enter %1 between %2 and %3.").arg(kind, Number(rule.low), Number(rule.high));
    // An integer that is out of range has already been seen to be one.
    if (low && high)
        return QStringLiteral("Please enter a number greater than %1 and less than %2.")
            .arg(Number(rule.low), Number(rule.high));
    if (rule.lowExcluded) return QStringLiteral("Please enter a number greater than %1.").arg(Number(rule.low));
    return QStringLiteral("Please enter a number of at least %1.").arg(Number(rule.low));
}

bool Meets(double value, const NumberRule& rule) {
    if (rule.integer && value != std::trunc(value)) return false;
    // An excluded bound refuses the bound itself: with low 0 excluded, 0 fails, otherwise it
    // passes.
    if (rule.lowExcluded ? !(value > rule.low) : !(value >= rule.low)) return false;
    return rule.highExcluded ? value < rule.high : value <= rule.high;
}

}  // namespace

CheckedNumber CheckNumber(const QString& text, const NumberRule& rule) {
    const std::optional<double> parsed = ParseDouble(text.trimmed().toStdString());
    // Infinity and NaN are refused here, so the tests below see finite values only.
    if (!parsed || !std::isfinite(*parsed))
        return {std::nullopt, rule.integer ? QStringLiteral("Please enter an integer.")
                                           : QStringLiteral("Please enter a number.")};
    // Tested before the range so that the message fits: for whole numbers from 1 to 10, "2.5" is
    // told to be an integer, while "12" is told the range. "3.0" counts as whole.
    if (rule.integer && *parsed != std::trunc(*parsed)) return {std::nullopt, QStringLiteral("Please enter an integer.")};
    if (!Meets(*parsed, rule)) return {std::nullopt, RangeMessage(rule)};
    return {parsed, {}};
}

// Stops at the first field that fails, so the order of the list is the order of complaints and one
// box is shown per call. An empty list passes.
bool CheckFields(QWidget* parent, const std::vector<NumberField>& fields) {
    for (const NumberField& field : fields) {
        const CheckedNumber checked = CheckNumber(field.edit->text(), field.rule);
        if (checked.value) continue;
        ShowMessageBox(parent, checked.message);
        field.edit->setFocus();
        // With the whole entry selected, typing replaces it.
        field.edit->selectAll();
        return false;
    }
    return true;
}

}  // namespace norvanta
