#pragma once
// Numbers in text files are read and written in the C convention whatever
// the process locale says: a user's LC_NUMERIC must not change file contents.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvanta {

// The whole text must be one number; a leading '+' is accepted.
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<int64_t> ParseInt(std::string_view text);

// As printf's "%.*e".
std::string FormatScientific(double value, int precision = 6);
// As printf's "%.*g".
std::string FormatGeneral(double value, int precision = 6);

// Whitespace-separated tokens and lines of a text held in memory.
class TextScanner {
public:
    explicit TextScanner(std::string_view text) : text_(text) {}

    // The next token, or empty at the end of the text.
    std::string_view NextToken();
    // The rest of the current line without its line break.
    std::string_view NextLine();
    bool AtEnd();

private:
    void SkipSpace();

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace norvanta
