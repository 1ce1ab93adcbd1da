#pragma once

#include <array>
#include <cstdint>

// Our own 8x8 font.  Each glyph is eight rows, top row first; in a row the
// most significant bit is the leftmost pixel.

namespace korvela {

using Glyph = std::array<std::uint8_t, 8>;

// The glyph of a character: codes 32..126 have their own, everything else
// shows the fallback glyph.
const Glyph& glyph_for(char32_t ch);

const Glyph& fallback_glyph();

}  // namespace korvela
