/*
 * Tables of inputs and expected results pin down both directions between numbers and text:
 * format_number turns a double into display text, and read_number turns typed text into an
 * EntryValue. Both work in single precision, so values beyond FLT_MAX are held at that limit and
 * ones too small for a float become zero. Formatting clamps silently, while reading also sets
 * too_large. The cases share no state, so rows can be added in any order.
 */
#include "console/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace korvela {
namespace {

// The first character is a blank or a minus, so the digits start in the same place for either
// sign. A zero before the point is dropped, giving " .5" and "-.5", and negative zero loses its
// sign.
TEST(FormatNumber, IsASignPlaceAndTheDigits) {
    struct Case {
        double value;
        const char* text;
    };
    // Significant digits count from the first one that is not zero: 0.000123456789 keeps 1234568
    // after three zeros, the last digit rounded up from 7.
    const Case cases[] = {
        {12, " 12"},
        {0, " 0"},
        {-0.0, " 0"},
        {-3, "-3"},
        {2.5, " 2.5"},
        {0.5, " .5"},
        {-0.5, "-.5"},
        {0.1, " .1"},
        {20.4, " 20.4"},
        // Up to 7 significant digits for a value that is not whole.
        {1.0 / 3, " .3333333"},
        {-2.0 / 3, "-.6666667"},
        {123.456789, " 123.4568"},
        {0.000123456789, " .0001234568"},
        {0.00001, " .00001"},
        // Whole values have no point and no exponent, however large: the
        // single value's own digits.
        {1234567, " 1234567"},
        {10000000, " 10000000"},
        {-12345678, "-12345678"},
        {1e20, " 100000002004087734272"},
        {FLT_MAX, " 340282346638528859811704183484516925440"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.value;
}

TEST(FormatNumber, StaysWithinTheSingleRange) {
    const std::string largest = " 340282346638528859811704183484516925440";
    EXPECT_EQ(format_number(1e39), largest);
    EXPECT_EQ(format_number(std::numeric_limits<double>::infinity()), largest);
    // substr(1) drops the blank that holds the sign's place, so the minus takes it over instead of
    // standing before it.
    EXPECT_EQ(format_number(-1e39), "-" + largest.substr(1));
    EXPECT_EQ(format_number(std::numeric_limits<double>::quiet_NaN()), " 0");
    EXPECT_EQ(format_number(1e-50), " 0");  // below the smallest single value
}

// Reading stops at the first character that cannot continue the number and keeps what came before:
// "2.5.3" gives 2.5, and "&18" gives 1, since 8 is no octal digit. With no digits the result is 0
// and too_large stays false, so these two fields do not tell "ABC" from "0".
TEST(ReadNumber, ReadsTheLeadingNumberOfAnEntry) {
    struct Case {
        const char* entry;
        double value;
    };
    const Case cases[] = {
        {"5", 5},
        {"7B", 7},
        {"1 2", 1},
        {"1E1", 10},
        {"&HA", 10},
        {"ABC", 0},
        {"2.5", 2.5},
        {" \t\n 5", 5},
        {"", 0},
        {"   ", 0},
        {"12abc", 12},
        {"00012", 12},
        {"1,5", 1},
        {"2.5.3", 2.5},
        // sign and point
        {"-3", -3},
        {"+4", 4},
        {"-.5", -0.5},
        {".5", 0.5},
        {"5.", 5},
        {"-", 0},
        {".", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"0.4", 0.4},
        {"0.000", 0},
        // exponent: E or D in either case, optional sign
        {"1.5E2", 150},
        {"1.5e+2", 150},
        {"25E-1", 2.5},
        {"1D2", 100},
        {"1d-1", 0.1},
        {"1E", 1},
        {"1E+", 1},
        {"1E2.5", 100},
        {"E5", 0},
        {"1E0000000000001", 10},
        // other bases: whole numbers, letters in either case
        {"&hff", 255},
        {"&H1f", 31},
        {"&O17", 15},
        {"&q17", 15},
        {"&17", 15},
        {"&18", 1},
        {"&B101", 5},
        {"&b12", 1},
        {"&H", 0},
        {"&", 0},
        {"&HG", 0},
        {"&H.5", 0},
        {"  &HA", 10},
    };
    for (const Case& c : cases) {
        const EntryValue read = read_number(c.entry);
        // The expected value is narrowed to float and widened again because 0.4 as a double is not
        // equal to 0.4 held in a float, and EXPECT_EQ compares exactly.
        EXPECT_EQ(read.value, static_cast<double>(static_cast<float>(c.value))) << '"' << c.entry << '"';
        EXPECT_FALSE(read.too_large) << '"' << c.entry << '"';
    }
}

TEST(ReadNumber, BeyondTheSingleRangeIsTooLargeNeverInfinite) {
    struct Case {
        std::string entry;
        double value;
        bool too_large;
    };
    // Four hundred nines exceed even a double, whose limit is near 1.8E308, so a plain conversion
    // would give infinity here.
    const std::string nines(400, '9');
    const Case cases[] = {
        {"1E39", FLT_MAX, true},
        {"-1E39", -FLT_MAX, true},
        {"1E400", FLT_MAX, true},
        {"-1D400", -FLT_MAX, true},
        {"1E9999999999", FLT_MAX, true},
        {nines, FLT_MAX, true},
        {"-" + nines, -FLT_MAX, true},
        {"0.0001E400", FLT_MAX, true},
        {"&H" + std::string(40, 'F'), FLT_MAX, true},
        {"&B" + std::string(200, '1'), FLT_MAX, true},
        // too small is zero, not an error
        {"1E-400", 0, false},
        {"-1E-400", 0, false},
        {"1E-9999999999", 0, false},
        {"0." + std::string(400, '0') + "1", 0, false},
        // long digit runs whose exponent brings them back into range
        {"1" + std::string(400, '0') + "E-400", 1, false},
        {"0." + std::string(400, '0') + "1E400", 0.1, false},
        {"3.4E38", 3.4e38, false},
    };
    for (const Case& c : cases) {
        const EntryValue read = read_number(c.entry);
        const std::string shown = c.entry.substr(0, 24);
        EXPECT_TRUE(std::isfinite(read.value)) << shown;
        EXPECT_EQ(read.value, static_cast<double>(static_cast<float>(c.value))) << shown;
        EXPECT_EQ(read.too_large, c.too_large) << shown;
    }
}

}  // namespace
}  // namespace korvela
