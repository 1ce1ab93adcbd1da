#include "backends/terminal/cell_renderer.h"

#include <bit>
#include <cstring>

#include "backends/terminal/line_shape.h"
#include "console/font.h"

namespace korvela {

namespace {

constexpr int last_pixel = cell_size - 1;

// Scripts whose letters take exactly one column in every terminal; other
// characters might take two or none and would shift the rest of the row.
bool single_column(char32_t ch) {
    return (ch >= 0xa0 && ch <= 0x2ff && ch != 0xad) || (ch >= 0x391 && ch <= 0x3ce && ch != 0x3a2) ||
           (ch >= 0x400 && ch <= 0x482) || (ch >= 0x48a && ch <= 0x52f) || (ch >= 0x1e00 && ch <= 0x1eff);
}

std::size_t index_of(int row, int column) { return static_cast<std::size_t>((row - 1) * grid_columns + (column - 1)); }

using ScreenCell = CellRenderer::ScreenCell;
using ScreenCells = std::array<ScreenCell, grid_rows * grid_columns>;

ScreenCell read_cell(const Screen& screen, int row, int column) {
    ScreenCell cell;
    cell.character = screen.character(row, column);
    cell.marked = screen.mark() == Cell{row, column};
    const Glyph& glyph = glyph_for(cell.character);
    const std::uint8_t invert = cell.marked ? 0xff : 0x00;
    std::uint8_t bottom_pixels = 0;
    for (int dy = 0; dy < cell_size; ++dy) {
        const std::uint8_t* line = screen.pixel_row((row - 1) * cell_size + dy) + (column - 1) * cell_size;
        // Eight pixels of 0 or 1 at once: the multiplication gathers the
        // low bit of each byte into the top byte, the first pixel highest.
        std::uint64_t pixels = 0;
        std::memcpy(&pixels, line, sizeof pixels);
        static_assert(std::endian::native == std::endian::little && cell_size == 8);
        const auto bits = static_cast<std::uint8_t>(((pixels & 0x0101010101010101) * 0x8040201008040201) >> 56);
        const auto y = static_cast<std::size_t>(dy);
        cell.drawn[y] = static_cast<std::uint8_t>(bits ^ glyph[y] ^ invert);
        bottom_pixels = bits;
    }
    const auto glyph_bottom = static_cast<std::uint8_t>(glyph[last_pixel] ^ invert);
    cell.line_along_bottom = bottom_pixels == 0xff && glyph_bottom != 0xff;
    std::uint64_t any_drawn = 0;
    for (const std::uint8_t bits : cell.drawn) any_drawn |= bits;
    if (cell.character == U' ' && !cell.marked && any_drawn != 0) {  // a blank cell without lines stays blank
        const LineShape shape = line_shape(cell.drawn);
        cell.line = shape.character;
        cell.stroke_row = shape.strokes.row;
        cell.stroke_column = shape.strokes.column;
    }
    return cell;
}

bool is_text(const ScreenCell& cell) { return cell.character != U' ' || cell.marked; }

// The sides through which a drawn line runs on into the next cell.
int arms(const ScreenCells& cells, int row, int column) {
    const Glyph& g = cells[index_of(row, column)].drawn;
    const auto neighbour = [&](int r, int c) -> const Glyph* {
        return r < 1 || r > grid_rows || c < 1 || c > grid_columns ? nullptr : &cells[index_of(r, c)].drawn;
    };
    int result = 0;
    if (const Glyph* up = neighbour(row - 1, column); up && (g[0] & (*up)[last_pixel])) result |= 8;
    if (const Glyph* down = neighbour(row + 1, column); down && (g[last_pixel] & (*down)[0])) result |= 4;
    for (int y = 0; y < cell_size; ++y) {
        if (const Glyph* left = neighbour(row, column - 1); left && lit(g, 0, y) && lit(*left, last_pixel, y)) {
            result |= 2;
        }
        if (const Glyph* right = neighbour(row, column + 1); right && lit(g, last_pixel, y) && lit(*right, 0, y)) {
            result |= 1;
        }
    }
    return result;
}

// Blocks: a line along a cell's bottom is an underline, so that it runs on
// straight under text and blanks alike and meets the verticals beside it;
// a line along a cell's top is the underline of the cell above (see
// line_along_top).  Lines along the sides are one-eighth blocks.
void show_line_as_blocks(const ScreenCell& cell, bool below_another, TerminalCell& shown) {
    const bool bottom = cell.stroke_row >= 5;
    const bool top = cell.stroke_row >= 0 && cell.stroke_row <= 2 && below_another;
    if (!bottom && !top) {
        shown.character = cell.line;
        return;
    }
    shown.character = cell.stroke_column < 0    ? U' '
                      : cell.stroke_column <= 2 ? U'\u258F'
                      : cell.stroke_column <= 4 ? U'\u2502'
                                                : U'\u2595';
    if (bottom) shown.underline = true;
}

// Blocks: whether the cell, below another, hands that one an underline.
bool line_along_top(const ScreenCell& cell) { return !is_text(cell) && cell.stroke_row >= 0 && cell.stroke_row <= 2; }

void show_line_as_lines(const ScreenCell& cell, int joined, TerminalCell& shown) {
    const char32_t ch = cell.line;
    if (joined != 0) {
        shown.character = joint_character(joined);
    } else if (ch == U' ' || (ch >= 0x2500 && ch <= 0x257f)) {
        shown.character = ch;
    } else if (ch >= 0x2580 && ch <= 0x259f) {
        // The font has half blocks and the full block, not eighths or quadrants.
        shown.character = cell.stroke_row >= 0 ? U'\u2500' : cell.stroke_column >= 0 ? U'\u2502' : U'\u2588';
    }
}

void show_line_as_ascii(const ScreenCell& cell, int joined, TerminalCell& shown) {
    const char32_t ch = cell.line;
    const bool across = (joined & 3) != 0;
    const bool upright = (joined & 12) != 0;
    if (across && upright) {
        shown.character = U'+';
    } else if (across || (ch != U' ' && cell.stroke_row >= 0)) {
        shown.character = cell.stroke_row >= 5 ? U'_' : U'-';
    } else if (upright || (ch != U' ' && cell.stroke_column >= 0)) {
        shown.character = U'|';
    } else {
        shown.character = ch == U' ' ? U' ' : U'#';
    }
}

TerminalCell shown_cell(const ScreenCells& cells, int row, int column, GlyphSet glyphs) {
    const ScreenCell& cell = cells[index_of(row, column)];
    TerminalCell shown;
    shown.reverse = cell.marked;
    if (is_text(cell)) {
        // Text wins over lines; a line along its bottom shows as an underline.
        shown.character = shown_character(cell.character, glyphs != GlyphSet::ascii);
        shown.underline = cell.line_along_bottom;
    } else {
        switch (glyphs) {
            case GlyphSet::blocks: show_line_as_blocks(cell, row > 1, shown); break;
            case GlyphSet::lines: show_line_as_lines(cell, arms(cells, row, column), shown); break;
            case GlyphSet::ascii: show_line_as_ascii(cell, arms(cells, row, column), shown); break;
        }
    }
    if (glyphs == GlyphSet::blocks && row < grid_rows && line_along_top(cells[index_of(row + 1, column)])) {
        shown.underline = true;
    }
    return shown;
}

}  // namespace

char32_t shown_character(char32_t ch, bool utf8) {
    if (ch >= 0x20 && ch < 0x7f) return ch;
    if (utf8 && single_column(ch)) return ch;
    return utf8 ? U'\uFFFD' : U'?';
}

CellFrame render_cells(const Screen& screen, GlyphSet glyphs) {
    CellRenderer renderer(glyphs);
    return renderer.render(screen);
}

const CellFrame& CellRenderer::render(const Screen& screen) {
    const bool everything = screen_ != &screen || screen.revision() < revision_;
    rows_redone_.reset();
    if (!everything && screen.revision() == revision_) return frame_;
    // A changed cell changes what its neighbours show: the lines that join
    // it, and the underline of the cell above.
    std::array<std::array<bool, grid_columns + 2>, grid_rows + 2> redo{};
    for (int row = 1; row <= grid_rows; ++row) {
        if (!everything && screen.row_changed_at(row) <= revision_) continue;
        for (int column = 1; column <= grid_columns; ++column) {
            if (!everything && screen.cell_changed_at(row, column) <= revision_) continue;
            cells_[index_of(row, column)] = read_cell(screen, row, column);
            redo[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = true;
            redo[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] = true;
            redo[static_cast<std::size_t>(row + 1)][static_cast<std::size_t>(column)] = true;
            redo[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)] = true;
            redo[static_cast<std::size_t>(row)][static_cast<std::size_t>(column + 1)] = true;
        }
    }
    for (int row = 1; row <= grid_rows; ++row) {
        const auto& marks = redo[static_cast<std::size_t>(row)];
        for (int column = 1; column <= grid_columns; ++column) {
            if (!marks[static_cast<std::size_t>(column)]) continue;
            frame_[index_of(row, column)] = shown_cell(cells_, row, column, glyphs_);
            rows_redone_.set(static_cast<std::size_t>(row - 1));
        }
    }
    screen_ = &screen;
    revision_ = screen.revision();
    return frame_;
}

}  // namespace korvela
