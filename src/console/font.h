#pragma once

#include <array>
#include <cstdint>

// Our own 8x8 font.  Each glyph is eight rows, top row first; in a row the
// most significant bit is the leftmost pixel.

namespace korvela {

using Glyph = std::array<std::uint8_t, 8>;

// Whether the glyph's pixel in column x (0 leftmost) of row y is lit.
constexpr bool lit(const Glyph& glyph, int x, int y) {
    return ((glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0;
}

// The glyph of a character: codes 32..126 have their own, everything else
// shows the fallback glyph.
const Glyph& glyph_for(char32_t ch);

const Glyph& fallback_glyph();

}  // namespace korvela
