// Today's date and the time of day as the console writes them.

#include <cstdio>

#include "console/console.h"

namespace korvela {

namespace {

std::string two_digits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string Console::today_text() {
    stop_point();
    const LocalTime t = backend_.local_time();
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
    return text;
}

std::string Console::time_text() {
    stop_point();
    const LocalTime t = backend_.local_time();
    // Rounds to the nearest second: 23:59:59 with 50 hundredths makes 86400, which the remainder
    // below wraps to 00:00:00. The date does not follow, since today_text() reads the clock for
    // itself and does not round.
    int seconds = t.hour * 3600 + t.minute * 60 + t.second + (t.hundredths >= 50 ? 1 : 0);
    seconds %= 24 * 3600;
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60);
}

}  // namespace korvela
