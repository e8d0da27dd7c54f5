/*
 * Converts between text and numbers independently of the locale, and cuts a text into tokens and
 * lines. NextToken and NextLine move one shared position, so calls can be mixed; the views they
 * return point into the scanned text and must not outlive it.
 */
#include "files/number_text.h"

#include <charconv>

namespace norvanta {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view WithoutPlus(std::string_view text) {
    // from_chars takes no leading plus, so it is removed here. In "+-5" it stays, which makes the
    // parse fail.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

template <class T>
std::optional<T> ParseWhole(std::string_view text) {
    text = WithoutPlus(text);
    T value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The second test refuses trailing characters: "12abc" stops at the a. Empty text and values
    // out of range already set the error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseDouble(std::string_view text) { return ParseWhole<double>(text); }
std::optional<float> ParseFloat(std::string_view text) { return ParseWhole<float>(text); }
std::optional<int64_t> ParseInt(std::string_view text) { return ParseWhole<int64_t>(text); }

namespace {
std::string Format(double value, std::chars_format format, int precision) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (error != std::errc()) return std::string();
    return std::string(buffer, end);
}
}  // namespace

std::string FormatScientific(double value, int precision) {
    return Format(value, std::chars_format::scientific, precision);
}

std::string FormatGeneral(double value, int precision) { return Format(value, std::chars_format::general, precision); }

void TextScanner::SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

std::string_view TextScanner::NextToken() {
    SkipSpace();
    size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    // The position stays on the whitespace behind the token, so a following NextLine returns the
    // rest of the same line.
    return text_.substr(start, pos_ - start);
}

std::string_view TextScanner::NextLine() {
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    std::string_view line = text_.substr(start, pos_ - start);
    if (pos_ < text_.size()) ++pos_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool TextScanner::AtEnd() {
    SkipSpace();
    return pos_ >= text_.size();
}

}  // namespace norvanta
