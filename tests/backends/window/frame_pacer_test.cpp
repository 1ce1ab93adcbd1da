// At most one frame per display refresh; a held frame is due one refresh
// after the last.

#include "backends/window/frame_pacer.h"

#include <gtest/gtest.h>

namespace korvela {
namespace {

using std::chrono::milliseconds;

TEST(FramePacer, LetsTheFirstFrameThroughAtOnce) {
    const FramePacer pacer(milliseconds{16});
    EXPECT_TRUE(pacer.ready(MonotonicClock::time_point{}));
}

TEST(FramePacer, HoldsTheNextFrameUntilOneRefreshHasPassed) {
    FramePacer pacer(milliseconds{16});
    const MonotonicClock::time_point t{std::chrono::seconds{100}};
    pacer.shown(t);
    EXPECT_FALSE(pacer.ready(t));
    EXPECT_FALSE(pacer.ready(t + milliseconds{15}));
    EXPECT_EQ(pacer.ready_at(), t + milliseconds{16});
    EXPECT_TRUE(pacer.ready(t + milliseconds{16}));

    pacer.set_interval(milliseconds{7});  // moved to a faster display
    EXPECT_TRUE(pacer.ready(t + milliseconds{7}));
}

TEST(FramePacer, RefreshIntervalFollowsTheDisplayAndFallsBackTo60Hz) {
    using std::chrono::microseconds;
    EXPECT_EQ(std::chrono::duration_cast<microseconds>(refresh_interval(60)).count(), 16666);
    EXPECT_EQ(std::chrono::duration_cast<microseconds>(refresh_interval(144)).count(), 6944);
    EXPECT_EQ(refresh_interval(0), refresh_interval(60));  // the display did not say
    EXPECT_EQ(refresh_interval(-1), refresh_interval(60));
}

}  // namespace
}  // namespace korvela
