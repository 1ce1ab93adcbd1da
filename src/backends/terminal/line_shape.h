#pragma once

#include "console/font.h"

// A terminal cannot show pixels, only characters.  This picks the block or
// box-drawing character that comes nearest to the drawn pixels of a cell
// that holds no text.

namespace korvela {

// drawn: the cell's drawn pixels, top row first, the most significant bit
// the leftmost pixel.
char32_t line_character(const Glyph& drawn);

// Where the cell's strokes run: the pixel row of its horizontal line and
// the pixel column of its vertical line, -1 for none.  Only for cells that
// line_character() shows as a line or a joint.
struct Strokes {
    int row = -1;
    int column = -1;
};
Strokes line_strokes(const Glyph& drawn);

// Both at once.
struct LineShape {
    char32_t character = U' ';
    Strokes strokes;
};
LineShape line_shape(const Glyph& drawn);

// The box-drawing character whose arms reach out of the cell on the sides
// given: 8 up, 4 down, 2 left, 1 right.
char32_t joint_character(int arms);

}  // namespace korvela
