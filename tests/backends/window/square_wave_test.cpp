// The bell's samples.

#include "backends/window/square_wave.h"

#include <gtest/gtest.h>

#include <set>

namespace korvela {
namespace {

using std::chrono::milliseconds;

// Checks the bell's samples for length, pitch and level. The pitch is measured by counting steps
// from a negative sample straight to a positive one. A tone that starts high has no such step at
// its start, so n whole periods give n - 1 edges.
int rising_edges(const std::vector<std::int16_t>& samples) {
    int edges = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] > 0) ++edges;
    }
    return edges;
}

TEST(SquareWave, HasTheLengthAndPitchAskedFor) {
    struct Case {
        int rate, hz, ms;
        std::size_t samples;
        int edges;  // rising edges: one per period, the first period starts high
    };
    // The first row is 250 ms at 48000 samples a second, so 12000 samples; 800 Hz makes that 200
    // periods and 199 edges. At 44100 a period is 55.125 samples, so rounding each period by
    // itself would shift the count.
    const Case cases[] = {
        {48000, 800, 250, 12000, 199},
        {44100, 800, 250, 11025, 199},  // 44100 is no multiple of 1600: no drift all the same
        {22050, 800, 500, 11025, 399},
        {48000, 440, 1000, 48000, 439},
    };
    for (const Case& c : cases) {
        const auto samples = square_wave(c.rate, c.hz, milliseconds{c.ms}, 1000);
        EXPECT_EQ(samples.size(), c.samples) << c.rate << " Hz rate, " << c.hz << " Hz tone";
        EXPECT_EQ(rising_edges(samples), c.edges) << c.rate << " Hz rate, " << c.hz << " Hz tone";
    }
}

TEST(SquareWave, TakesOnlyTheTwoLevelsHalfAPeriodEach) {
    const auto samples = square_wave(48000, 800, milliseconds{250}, 6000);
    // Equal sets mean that both levels occur and that no zero or in-between sample does.
    EXPECT_EQ((std::set<std::int16_t>(samples.begin(), samples.end())), (std::set<std::int16_t>{-6000, 6000}));
    // 48000 / 800 = 60 samples a period: 30 high, then 30 low.
    for (std::size_t i = 0; i < 120; ++i) {
        EXPECT_EQ(samples[i], (i / 30) % 2 == 0 ? 6000 : -6000) << "sample " << i;
    }
}

TEST(SquareWave, NothingToPlayGivesNoSamples) {
    EXPECT_TRUE(square_wave(48000, 800, milliseconds{0}, 6000).empty());
    EXPECT_TRUE(square_wave(48000, 0, milliseconds{250}, 6000).empty());
    EXPECT_TRUE(square_wave(0, 800, milliseconds{250}, 6000).empty());
}

}  // namespace
}  // namespace korvela
