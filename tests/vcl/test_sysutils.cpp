// Number texts and conversions: FormatFloat with the patterns the windows use, FloatToStr,
// StrToInt and StrToFloat with good and bad text, in both decimal separators.
#include "support/separator.h"
#include "sysutils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

using support::ScopedSeparator;

// One FormatFloat case: the pattern, the value, and the expected text with a point and with a
// comma as the decimal separator.
struct FormatCase {
    const char* pattern;
    double value;
    const char* point;
    const char* comma;
};

TEST(VclFormatFloat, PatternsOfTheWindowsInBothSeparators) {
    // Zeros are digits that are always printed, so "0000.000" pads 5.5 to 0005.500 but never cuts
    // 11025, and an integer part wider than its zeros, such as 123 under "00':'", is printed
    // whole. Blanks and letters are copied as they stand.
    const FormatCase cases[] = {
        // phase error, sample rate
        {"0.00", 1.234, "1.23", "1,23"},
        {"0.00", -0.75, "-0.75", "-0,75"},
        {"0000.000", 11025, "11025.000", "11025,000"},
        {"0000.000", 11024.9996, "11025.000", "11025,000"},
        {"0000.000", 5.5, "0005.500", "0005,500"},
        // time fields: the colon is a quoted literal
        {"00':'", 5, "05:", "05:"},
        {"00':'", 23, "23:", "23:"},
        {"00':'", 123, "123:", "123:"},
        {"00", 7, "07", "07"},
        // detect-log fields with leading blanks; the minus goes in front of the blanks
        {"  00000.0000", 45196.789, "  45196.7890", "  45196,7890"},
        {"  00000.0000", 5, "  00005.0000", "  00005,0000"},
        {"  00.0", 36.7597, "  36.8", "  36,8"},
        {"  00.0", -5.3, "-  05.3", "-  05,3"},
        {" 0.0000", 196.789, " 196.7890", " 196,7890"},
        // letters are copied; the unit stays after the number
        {"0.000 kHz", 10000, "10000.000 kHz", "10000,000 kHz"},
        {"0.000 kHz", 14100.5, "14100.500 kHz", "14100,500 kHz"},
        {"0.00000", 12.345678, "12.34568", "12,34568"},
        {"0.000", 12.345, "12.345", "12,345"},
        {"0.0", 1.0, "1.0", "1,0"},
        // double-quoted literal text too
        {"0\" s\"", 5, "5 s", "5 s"},
    };
    // The comma is set only inside the loop body, so each case is formatted first with the point,
    // and the scope ends before the next case begins.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.point) << c.pattern << " " << c.value;
        const ScopedSeparator comma(',');
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.comma) << c.pattern << " " << c.value;
    }
}

TEST(VclFormatFloat, RoundsTheTrueValueHalfAwayFromZero) {
    const struct {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        // 2.675 and 1.005 lie just below the tie in binary
        {"0.00", 2.675, "2.67"},
        {"0.00", 1.005, "1.00"},
        {"0.0", 0.05, "0.1"},
        {"0.000", 999.9996, "1000.000"},
        // a value that rounds to zero has no sign
        {"0", -0.4, "0"},
        {"0.00", -0.001, "0.00"},
        {"0", 1e20, "100000000000000000000"},
        {"#.##", 1.5, "1.5"},
        {"#.##", 2, "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    // NaN and infinity ignore the pattern and come out as NAN and -INF.
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
}

// Fifteen significant digits with trailing zeros dropped, so 1/3 gives fifteen threes.
// 999999999999999 stays fixed, while 1E15 and above use the exponent form. 0.00001 is still fixed
// but 0.000009 becomes 9E-6; 9.9999999999999995e-6 rounds at fifteen digits to 1E-5 and so comes
// out fixed.
TEST(VclFloatToStr, GeneralFormatWithFifteenDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {10000, "10000"},
        {14100.5, "14100.5"},
        {-3.5, "-3.5"},
        {29.94, "29.94"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {999999999999999, "999999999999999"},
        {-1234567890123456, "-1.23456789012346E15"},
        {2.5e20, "2.5E20"},
        {0.0001, "0.0001"},
        {0.00005, "0.00005"},
        {-0.00005, "-0.00005"},
        {0.00001, "0.00001"},
        {0.0000123, "0.0000123"},
        {0.000009, "9E-6"},
        {-0.000009, "-9E-6"},
        {9.9999999999999995e-6, "0.00001"}, // rounds up to fixed notation
        {-1.5e-7, "-1.5E-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
    // The separator changes only the decimal mark, including inside the exponent form.
    const ScopedSeparator comma(',');
    EXPECT_EQ(FloatToStr(14100.5), "14100,5");
    EXPECT_EQ(FloatToStr(-1.5e-7), "-1,5E-7");
    EXPECT_EQ(FloatToStr(-0.00005), "-0,00005");
    EXPECT_EQ(FloatToStr(0.0000095), "9,5E-6");
}

TEST(VclIntToStr, DecimalIntegers) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-300), "-300");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
}

// Leading blanks, a plus sign and leading zeros are allowed. The lowest int is written as
// -2147483647 - 1 because the literal 2147483648 does not fit in int.
TEST(VclStrToInt, AcceptsDecimalIntegers) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"0", 0},
                 {"42", 42},
                 {"-17", -17},
                 {"+5", 5},
                 {" 12", 12},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"007", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

// Anything else must raise EConvertError quoting the text. That covers a trailing blank, decimal
// marks, hex, exponents, one past either end of the int range, a 5000-digit string and a non-ASCII
// digit.
TEST(VclStrToInt, RefusesEverythingElseWithTheText) {
    const std::string bad[] = {"",
                               " ",
                               "12abc",
                               "1.5",
                               "1,5",
                               "12 ",
                               "0x10",
                               "abc",
                               "2147483648",
                               "-2147483649",
                               "- 5",
                               "1e3",
                               "99999999999999999999999",
                               std::string(5000, '1'),
                               "\xef\xbc\x91" /* a full-width one */};
    for (const std::string& text : bad) {
        // ADD_FAILURE runs only if no exception was thrown; an exception of any other type escapes
        // the loop and fails the test.
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + text + "' is not a valid integer value");
        }
    }
}

// Blanks on both sides, exponents, a bare leading or trailing point and a plus sign are all
// accepted. 1e-400 underflows to 0 rather than failing, and a 500-digit fraction is read to the
// nearest double.
TEST(VclStrToFloat, AcceptsNumbersInTheUsersSeparator) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"14100.5", 14100.5}, {"-3.5", -3.5}, {"0", 0},  {"1e3", 1000}, {"1E-3", 0.001},
                 {" 2.5 ", 2.5},       {".5", 0.5},    {"5.", 5}, {"+1", 1},     {"1e-400", 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value) << c.text;
    EXPECT_DOUBLE_EQ(StrToFloat("0." + std::string(500, '3')), 1.0 / 3.0);
    // With the comma set, the comma is the decimal mark that is read.
    const ScopedSeparator comma(',');
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat("-0,25e2"), -25);
}

// Overflow fails where underflow did not: "1e999" and a 1 followed by 400 zeros are both too
// large. Infinity and NaN words, hex floats, inner blanks and a comma under the point setting are
// refused, and each message quotes the text exactly as given.
TEST(VclStrToFloat, RefusesEverythingElseWithTheText) {
    const std::string pointBad[] = {"",
                                    "  ",
                                    "1e999",
                                    "-1e999",
                                    "12abc",
                                    "1,5",
                                    "e5",
                                    "1e",
                                    "1e+",
                                    "inf",
                                    "nan",
                                    "0x1p3",
                                    "1 000",
                                    "--1",
                                    "1" + std::string(400, '0'),
                                    std::string(3000, 'x')};
    for (const std::string& text : pointBad) {
        try {
            StrToFloat(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + text + "' is not a valid floating point value");
        }
    }
    const ScopedSeparator comma(',');
    // Under the comma setting, the point is refused in turn.
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
}

TEST(VclDecimalSeparator, LeavesTheCLibrariesPoint) {
    // Whatever the user's separator, the C library keeps printing a point.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The user's separator is kept apart from the C locale, which stays "C", so snprintf keeps
    // printing a point.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5");
}

// Positions count from 1, and Pos gives 0 when the text is not found. ExtractFileExt looks only at
// the last path part, so the dot in "/a.b/" gives no extension.
TEST(VclAnsiString, MembersCountFromOne) {
    AnsiString s("Hello world");
    EXPECT_EQ(s.SubString(7, 5), "world");
    EXPECT_EQ(s.Pos("world"), 7);
    EXPECT_EQ(s.Pos("xyz"), 0);
    EXPECT_EQ(AnsiString("  a b ").Trim(), "a b");
    EXPECT_EQ(AnsiString().sprintf("%02d/%04d %.2f", 5, 2001, 1.5), "05/2001 1.50");
    EXPECT_TRUE(SameText("com1", "COM1"));
    EXPECT_EQ(ExtractFileExt("/a.b/log"), "");
    EXPECT_EQ(ExtractFileExt("/tmp/x.txt"), ".txt");
    EXPECT_EQ(ChangeFileExt("Ionarvoh.hlp", ".html"), "Ionarvoh.html");
    EXPECT_EQ(ExtractFilePath("/tmp/x.txt"), "/tmp/");
}

} // namespace
