// Numbers, positions, lengths and times of CSV and RW route files as the host reads them.
#include "route/csv_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovrin::route::csv {
namespace {

TEST(CsvNumbers, LooseFloatTakesTheLongestNumberInFront) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"25km/h", 25.0},
        {"1 000", 1000.0},
        {"12.5.3", 12.5},
        {"x5", std::nullopt},
        {"", std::nullopt},
        {"5.", 5.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"2e", 2.0},  // an exponent without digits is not part of the number
        {"\xE2\x80\x94"
         "3",
         -3.0},  // em dash
        {"\xE2\x80\x93"
         "3.5",
         -3.5},  // en dash
        {"\xEF\xBF\xBD"
         "7",
         -7.0},  // replacement character
        {"\xE3\x80\x80"
         "42\xC2\xA0",
         42.0},  // ideographic and no-break spaces
        {"inf", std::nullopt},
        {"0x10", 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(looseFloat(c.text), c.value) << c.text;
}

TEST(CsvNumbers, LooseIntegersRoundHalfToEvenWithinThirtyTwoBits) {
    EXPECT_EQ(looseInt("2.5"), 2);
    EXPECT_EQ(looseInt("3.5"), 4);
    EXPECT_EQ(looseInt("-2.5"), -2);
    EXPECT_EQ(looseInt("2147483647"), 2147483647);
    EXPECT_EQ(looseInt("2147483648"), std::nullopt);
    EXPECT_EQ(looseInt("4;"), 4);
}

TEST(CsvNumbers, StrictFloatsAllowSpacesAtTheEndsOnly) {
    EXPECT_EQ(strictFloat(" 1.5 "), 1.5);
    EXPECT_EQ(strictFloat("1e2"), 100.0);
    EXPECT_EQ(strictFloat("1 5"), std::nullopt);
    EXPECT_EQ(strictFloat("1x"), std::nullopt);
    EXPECT_EQ(strictFloat(""), std::nullopt);
}

TEST(CsvNumbers, PositionsArePlainOrColonFormsOnTheLengthFactors) {
    struct Case {
        const char* text;
        LengthFactors factors;
        bool rw;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1000", {1}, false, 1000.0},
        {" 12.5 ", {1}, false, 12.5},
        {"5.", {1}, false, 5.0},
        {".5", {1}, false, 0.5},
        {"100-", {1}, false, -100.0},  // a trailing sign
        {"1e3", {1}, false, 1000.0},   // exponents only through the colon form
        {"1,000", {1}, true, 1000.0},  // thousands commas in RW
        {"1,000", {1}, false, std::nullopt},
        {"150", {1000, 1}, false, 150.0},  // plain: the last factor
        {"1:050", {1000, 1}, false, 1050.0},
        {"0:40", {1000, 1}, false, 40.0},
        {"2:3:4", {1000, 100, 1}, false, 2304.0},
        {"3:4", {1000, 100, 1}, false, 304.0},      // right-aligned
        {"1:2:3", {1000, 1}, false, std::nullopt},  // more parts than factors
        {"1:", {1000, 1}, false, std::nullopt},
        {"1000 .Sta X", {1}, false, std::nullopt},
        {".Sta", {1}, false, std::nullopt},
        {"With", {1}, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePosition(c.text, c.factors, c.rw), c.value) << c.text;
}

TEST(CsvNumbers, LengthsHaveLooseParts) {
    EXPECT_EQ(parseLength("5m", {1}), 5.0);
    EXPECT_EQ(parseLength("2", {1000, 1}), 2.0);
    EXPECT_EQ(parseLength("1:5", {1000, 1}), 1005.0);
    EXPECT_EQ(parseLength("x", {1}), std::nullopt);
}

TEST(CsvNumbers, TimesAsTheHostReadsThem) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
        bool truncated;
    };
    const Case cases[] = {
        {"10", 36000.0, false},
        {"10.3", 36180.0, false},  // one minute digit: 10:03
        {"10.30", 37800.0, false},
        {"10.303", 37803.0, false},  // mm and one seconds digit
        {"10.3045", 37845.0, false},
        {"10:3045", 37845.0, false},
        {"25.1500", 90900.0, false},  // past midnight
        {"10.304599", 37845.0, true},
        {" 8. 2000 ", 30000.0, false},
        {"10.30.45", 37804.0, false},  // the compatibility reading keeps one seconds digit
        {"10:30:00", std::nullopt, false},
        {"10.30:00", std::nullopt, false},
        {"", std::nullopt, false},
        {"ten", std::nullopt, false},
        {"10.3a", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const ParsedTime t = parseTime(c.text);
        EXPECT_EQ(t.seconds, c.seconds) << c.text;
        EXPECT_EQ(t.truncated, c.truncated) << c.text;
    }
}

TEST(CsvNumbers, TrimKnowsUnicodeWhiteSpace) {
    EXPECT_EQ(trim("\xE3\x80\x80 a b\xC2\xA0\t"), "a b");
    EXPECT_EQ(trim("\xEF\xBB\xBF"
                   "a"),
              "\xEF\xBB\xBF"
              "a");  // a stray U+FEFF is no space
    EXPECT_EQ(removeSpaces("1 0\xE3\x80\x80"
                           "0"),
              "100");
}

}  // namespace
}  // namespace tovrin::route::csv
