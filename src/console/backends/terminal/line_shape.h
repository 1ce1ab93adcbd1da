#pragma once

#include "console/font.h"

// A terminal cannot show pixels, only characters.  This picks the block or
// box-drawing character that comes nearest to the drawn pixels of a cell
// that holds no text.

namespace korvela {

// drawn: the cell's drawn pixels, top row first, the most significant bit
// the leftmost pixel.  With utf8 false only ASCII stand-ins are used.
char32_t line_character(const Glyph& drawn, bool utf8 = true);

}  // namespace korvela
