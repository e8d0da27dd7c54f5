/*
 * Checks that numbers are read and written the same way under different C locales, and that one
 * scanner can switch between token and line reads. Formatted text is compared with what snprintf
 * prints for the same value, while parsing is compared with fixed results, nullopt standing for
 * malformed text. The last test repeats the main cases in a locale with a decimal comma.
 */
#include "files/number_text.h"

#include <gtest/gtest.h>

#include "tests/files/comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace norvanta {
namespace {

TEST(NumberText, ParsesWholeTokensOnly) {
    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] = {
        {"1.5", 1.5}, {"-2.25e-3", -2.25e-3}, {"+7", 7.0}, {"1E+02", 100.0},
        {"0", 0.0}, {"", std::nullopt}, {"1,5", std::nullopt}, {"1.5x", std::nullopt},
        {"+-1", std::nullopt}, {"abc", std::nullopt}, {" 1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDouble(c.text), c.value) << c.text;
    EXPECT_EQ(ParseInt("42"), 42);
    EXPECT_EQ(ParseInt("+42"), 42);
    EXPECT_EQ(ParseInt("4.2"), std::nullopt);
    // Twenty digits do not fit even a 64-bit integer; overflow has to give nullopt, not a clamped
    // value.
    EXPECT_EQ(ParseInt("99999999999999999999"), std::nullopt);
}

TEST(NumberText, FormatsLikePrintfScientific) {
    for (double v : {0.0, 1.0, -1.5e-7, 123456.789, 6.02214076e23}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%e", v);
        EXPECT_EQ(FormatScientific(v), expected);
    }
    EXPECT_EQ(FormatScientific(0.001, 3), "1.000e-03");
}

TEST(NumberText, FormatsLikePrintfGeneral) {
    for (double v : {0.0, 1.0, -2.0, 0.5, -1.5e-7, 123456.789, 1e6, 1234567.0, 0.0001, 6.02214076e23}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", v);
        EXPECT_EQ(FormatGeneral(v), expected);
        std::snprintf(expected, sizeof expected, "%.15g", v);
        EXPECT_EQ(FormatGeneral(v, 15), expected);
    }
}

TEST(NumberText, ScannerSplitsTokensAndLines) {
    TextScanner scan("solid a\r\n  facet normal 0 0 1\nend");
    EXPECT_EQ(scan.NextToken(), "solid");
    // A line read after a token returns the rest of that line with its leading space, but without
    // the CR LF.
    EXPECT_EQ(scan.NextLine(), " a");
    EXPECT_EQ(scan.NextToken(), "facet");
    EXPECT_EQ(scan.NextToken(), "normal");
    EXPECT_EQ(scan.NextLine(), " 0 0 1");
    EXPECT_FALSE(scan.AtEnd());
    EXPECT_EQ(scan.NextToken(), "end");
    EXPECT_TRUE(scan.AtEnd());
    EXPECT_EQ(scan.NextToken(), "");
}

TEST_F(CommaLocale, CannotChangeWhatIsReadOrWritten) {
    char printed[32];
    // Proves that printf itself now writes a comma; otherwise the checks below would pass without
    // testing anything.
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    ASSERT_STREQ(printed, "1,5") << "the locale is not in effect";

    EXPECT_EQ(ParseDouble("1.5"), 1.5);
    EXPECT_EQ(ParseDouble("1,5"), std::nullopt);
    EXPECT_EQ(ParseDouble("-3.25e-2"), -3.25e-2);
    EXPECT_EQ(FormatScientific(1.5), "1.500000e+00");
    EXPECT_EQ(FormatScientific(-2.5e-7, 3), "-2.500e-07");
    EXPECT_EQ(FormatGeneral(0.125), "0.125");
}

}  // namespace
}  // namespace norvanta
