/*
 * Supplies what back-ends share by default: the system clock split into local calendar fields, and
 * a report line on standard error.
 */
#include "console/backend.h"

#include <cstdio>
#include <ctime>

namespace korvela {

LocalTime system_local_time() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    // The clamp keeps the field in 0..99 even if to_time_t rounded up and left a negative
    // remainder; 437 ms gives 43.
    t.hundredths = static_cast<int>(hundredths < 0 ? 0 : hundredths > 99 ? 99 : hundredths);
    return t;
}

void Backend::report_after_restore(const char* line) { std::fprintf(stderr, "%s\n", line); }

}  // namespace korvela
