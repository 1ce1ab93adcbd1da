#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// The bell's samples: a square wave, mono, signed 16 bits.

namespace korvela {

std::vector<std::int16_t> square_wave(int sample_rate, int frequency_hz, std::chrono::milliseconds length,
                                      std::int16_t amplitude);

}  // namespace korvela
