#include "console/backends/terminal/cell_renderer.h"

#include "console/backends/terminal/line_shape.h"
#include "console/font.h"

namespace korvela {

namespace {

// Scripts whose letters take exactly one column in every terminal; other
// characters might take two or none and would shift the rest of the row.
bool single_column(char32_t ch) {
    return (ch >= 0xa0 && ch <= 0x2ff && ch != 0xad) || (ch >= 0x391 && ch <= 0x3ce && ch != 0x3a2) ||
           (ch >= 0x400 && ch <= 0x482) || (ch >= 0x48a && ch <= 0x52f) || (ch >= 0x1e00 && ch <= 0x1eff);
}

TerminalCell render_cell(const Screen& screen, int row, int column, bool utf8) {
    const char32_t ch = screen.character(row, column);
    const bool marked = screen.mark() == Cell{row, column};
    const Glyph& glyph = glyph_for(ch);
    const std::uint8_t invert = marked ? 0xff : 0x00;

    // Drawn pixels are the ones the character's own glyph does not explain.
    Glyph drawn{};
    std::uint8_t bottom_pixels = 0;
    for (int dy = 0; dy < cell_size; ++dy) {
        const std::uint8_t* line = screen.pixel_row((row - 1) * cell_size + dy) + (column - 1) * cell_size;
        std::uint8_t bits = 0;
        for (int dx = 0; dx < cell_size; ++dx) bits = static_cast<std::uint8_t>(bits << 1 | (line[dx] & 1));
        const auto y = static_cast<std::size_t>(dy);
        drawn[y] = static_cast<std::uint8_t>(bits ^ glyph[y] ^ invert);
        bottom_pixels = bits;
    }
    const std::uint8_t glyph_bottom = static_cast<std::uint8_t>(glyph[cell_size - 1] ^ invert);

    TerminalCell cell;
    cell.reverse = marked;
    if (ch == U' ' && !marked) {
        cell.character = line_character(drawn, utf8);
    } else {
        // Text wins over lines; a line along its bottom shows as an underline.
        cell.character = shown_character(ch, utf8);
        cell.underline = bottom_pixels == 0xff && glyph_bottom != 0xff;
    }
    return cell;
}

}  // namespace

char32_t shown_character(char32_t ch, bool utf8) {
    if (ch >= 0x20 && ch < 0x7f) return ch;
    if (utf8 && single_column(ch)) return ch;
    return utf8 ? U'\uFFFD' : U'?';
}

CellFrame render_cells(const Screen& screen, bool utf8) {
    CellFrame frame;
    for (int row = 1; row <= grid_rows; ++row) {
        for (int column = 1; column <= grid_columns; ++column) {
            frame[static_cast<std::size_t>((row - 1) * grid_columns + (column - 1))] =
                render_cell(screen, row, column, utf8);
        }
    }
    return frame;
}

}  // namespace korvela
