#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "backends/terminal/glyph_set.h"
#include "console/font.h"
#include "console/screen.h"

// What the terminal shows for a screen: one character and its attributes
// per text cell.  Pure, so the look of every screen can be tested without a
// terminal.

namespace korvela {

struct TerminalCell {
    char32_t character = U' ';
    bool underline = false;
    bool reverse = false;
    bool operator==(const TerminalCell&) const = default;
};

// Row by row, top row first: the cell at row r, column c is at index
// (r - 1) * grid_columns + (c - 1).
using CellFrame = std::array<TerminalCell, grid_rows * grid_columns>;

// Rows of a frame, row r at index r - 1.
using FrameRows = std::bitset<grid_rows>;

inline const TerminalCell& cell_at(const CellFrame& frame, int row, int column) {
    return frame[static_cast<std::size_t>((row - 1) * grid_columns + (column - 1))];
}

// The text exactly as the screen holds it, with the drawn lines shown in
// the cells they cross: underlined cells where a line runs along the bottom
// of a cell, block or box-drawing characters in blank cells.  The line
// entry's cursor mark shows in reverse video.  With the ascii set every
// character sent is ASCII.
CellFrame render_cells(const Screen& screen, GlyphSet glyphs = GlyphSet::blocks);

// The same frame, kept from one call to the next: each call redoes only the
// cells the screen changed since the last one, and their neighbours, whose
// lines they join or underline.  The first call, and a call with another
// screen or an older revision, does every cell.
class CellRenderer {
public:
    explicit CellRenderer(GlyphSet glyphs = GlyphSet::blocks) : glyphs_(glyphs) {}

    const CellFrame& render(const Screen& screen);

    // The rows the last render() redid: the others are as they were.
    const FrameRows& rows_redone() const { return rows_redone_; }

    // One cell as the screen holds it.
    struct ScreenCell {
        char32_t character = U' ';
        bool marked = false;
        bool line_along_bottom = false;  // a text cell with a drawn line on its last pixel row
        Glyph drawn{};                   // the pixels the character's own glyph does not explain
        char32_t line = U' ';            // a cell without text: the character nearest its drawn pixels
        int stroke_row = -1;             // and where its strokes run, -1 for none
        int stroke_column = -1;
    };

private:
    GlyphSet glyphs_;
    const Screen* screen_ = nullptr;
    std::uint64_t revision_ = 0;
    std::array<ScreenCell, grid_rows * grid_columns> cells_{};
    CellFrame frame_{};
    FrameRows rows_redone_;
};

// How a character of a text shows: never as a control character, and
// never as one that could take other than one column.
char32_t shown_character(char32_t ch, bool utf8 = true);

}  // namespace korvela
