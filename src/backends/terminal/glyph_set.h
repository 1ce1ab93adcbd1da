#pragma once

#include <string_view>

// The characters the drawn lines are shown with, by what the terminal's
// font can be trusted to hold.

namespace korvela {

enum class GlyphSet {
    blocks,  // one-eighth blocks for lines along a cell's sides, underlines for lines along its bottom
    lines,   // the box-drawing set alone, joined cell to cell (the Linux console's font has it)
    ascii,   // - | + and _, for a terminal that takes no UTF-8
};

// KORVELA_GLYPHS (blocks, lines or ascii) chooses when it names one;
// otherwise the Linux console gets lines, a terminal without UTF-8 ascii,
// any other blocks.
GlyphSet choose_glyph_set(const char* setting, std::string_view term, bool utf8);

}  // namespace korvela
