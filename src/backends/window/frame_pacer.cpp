/*
 * Turns a refresh rate into whole nanoseconds per frame: 60 gives 16,666,666 before the cast.
 */
#include "backends/window/frame_pacer.h"

namespace korvela {

MonotonicClock::duration refresh_interval(int refresh_hz) {
    const int hz = refresh_hz > 0 ? refresh_hz : 60;
    return std::chrono::duration_cast<MonotonicClock::duration>(std::chrono::nanoseconds{1'000'000'000 / hz});
}

}  // namespace korvela
