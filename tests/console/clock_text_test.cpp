/*
 * Checks the time and date texts that the console makes from the backend's local time. Each table
 * case builds a fresh Harness, sets the backend's clock and only then asks the console for its
 * text.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"

namespace korvela {
namespace {

using testing::Harness;

TEST(TimeText, IsRoundedToTheNearestSecondWithCarries) {
    struct Case {
        int hour, minute, second, hundredths;
        const char* text;
    };
    // From 50 hundredths up the time gains a second, and the carry runs on through minutes and
    // hours: 12:59:59.99 becomes 13:00:00. 23:59:59.70 wraps to 00:00:00, while 23:59:59.49 stays
    // as it is.
    const Case cases[] = {
        {10, 15, 0, 0, "10:15:00"},   {9, 5, 7, 0, "09:05:07"},     {10, 15, 59, 49, "10:15:59"},
        {10, 15, 59, 50, "10:16:00"}, {12, 59, 59, 99, "13:00:00"}, {23, 59, 59, 49, "23:59:59"},
        {23, 59, 59, 70, "00:00:00"}, {0, 0, 0, 0, "00:00:00"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.backend().set_local_time({1999, 12, 31, c.hour, c.minute, c.second, c.hundredths});
        EXPECT_EQ(h.console().time_text(), c.text) << c.text;
        // Rounding never touches the date.
        EXPECT_EQ(h.console().today_text(), "12-31-1999") << c.text;
    }
}

TEST(TodayText, IsMonthDayYearWithLeadingZeros) {
    struct Case {
        int year, month, day;
        const char* text;
    };
    // The month comes first and the year last; 5 January 2001 needs a zero before both month and
    // day.
    const Case cases[] = {
        {2001, 1, 5, "01-05-2001"},
        {1997, 3, 21, "03-21-1997"},
        {1999, 12, 31, "12-31-1999"},
        {2024, 2, 29, "02-29-2024"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.backend().set_local_time({c.year, c.month, c.day, 8, 0, 0, 0});
        EXPECT_EQ(h.console().today_text(), c.text);
    }
}

}  // namespace
}  // namespace korvela
