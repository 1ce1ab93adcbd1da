#include "backends/window/square_wave.h"

namespace korvela {

std::vector<std::int16_t> square_wave(int sample_rate, int frequency_hz, std::chrono::milliseconds length,
                                      std::int16_t amplitude) {
    if (sample_rate <= 0 || frequency_hz <= 0 || length.count() <= 0) return {};
    const long long count = static_cast<long long>(sample_rate) * length.count() / 1000;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    const auto low = static_cast<std::int16_t>(-amplitude);
    for (long long i = 0; i < count; ++i) {
        // The half period that sample i falls in, counted exactly in whole
        // numbers, so the pitch does not drift when the rate is not a
        // multiple of twice the frequency.
        const long long half_period = 2LL * frequency_hz * i / sample_rate;
        samples[static_cast<std::size_t>(i)] = half_period % 2 == 0 ? amplitude : low;
    }
    return samples;
}

}  // namespace korvela
