/*
 * Holds the screen as two parallel grids, one of pixels and one of characters, and stamps changes
 * to them with a growing revision number. Printing, clearing and scrolling update both grids,
 * while lines and single pixels touch only the pixels. Drawing finishes by stamping the text cells
 * it covered, so a reader can compare stamps with the revision it last showed and redo only newer
 * cells. The cursor mark is kept as inverted pixels in the grid itself, so code that moves or
 * replaces a marked cell has to account for it.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/font.h"

namespace korvela {

Screen::Screen() { clear(); }

std::uint8_t Screen::pixel(int x, int y) const {
    if (x < 0 || x >= screen_width || y < 0 || y >= screen_height) return 0;
    return pixels_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

void Screen::set_pixel(int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= screen_width || y < 0 || y >= screen_height) return;
    // Any nonzero colour is stored as 1, since invert_cell flips only the lowest bit.
    pixels_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour ? 1 : 0;
    // One cell, the commonest change: stamped without the loops of changed().
    ++revision_;
    const auto row = static_cast<std::size_t>(y / cell_size);
    cell_changed_at_[row][static_cast<std::size_t>(x / cell_size)] = revision_;
    row_changed_at_[row] = revision_;
}

// The whole rectangle shares one new revision. The bounds are not checked here, so callers clip
// first.
void Screen::changed(int first_row, int last_row, int first_column, int last_column) {
    ++revision_;
    for (int r = first_row; r <= last_row; ++r) {
        auto& stamps = cell_changed_at_[static_cast<std::size_t>(r)];
        for (int c = first_column; c <= last_column; ++c) stamps[static_cast<std::size_t>(c)] = revision_;
        row_changed_at_[static_cast<std::size_t>(r)] = revision_;
    }
}

char32_t Screen::character(int row, int column) const {
    if (row < 1 || row > grid_rows || column < 1 || column > grid_columns) return U' ';
    return characters_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

namespace {

// A glyph's row of eight pixels as the screen holds them (0 or 1 each),
// for every byte a row can be: a character is drawn a row at a time.
using PixelRow = std::array<std::uint8_t, cell_size>;
// Built at compile time and indexed by a glyph's row byte, so put_character copies eight pixels at
// once instead of testing bits.
constexpr std::array<PixelRow, 256> pixel_rows = [] {
    std::array<PixelRow, 256> rows{};
    for (std::size_t bits = 0; bits < rows.size(); ++bits) {
        const Glyph row{static_cast<std::uint8_t>(bits)};
        for (int x = 0; x < cell_size; ++x) rows[bits][static_cast<std::size_t>(x)] = lit(row, x, 0) ? 1 : 0;
    }
    return rows;
}();

}  // namespace

void Screen::put_character(int row, int column, char32_t ch) {
    if (row < 1 || row > grid_rows || column < 1 || column > grid_columns) return;
    const Glyph& glyph = glyph_for(ch);
    const auto x0 = static_cast<std::size_t>((column - 1) * cell_size);
    const auto y0 = static_cast<std::size_t>((row - 1) * cell_size);
    for (std::size_t dy = 0; dy < cell_size; ++dy) {
        std::memcpy(pixels_[y0 + dy].data() + x0, pixel_rows[glyph[dy]].data(), cell_size);
    }
    characters_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = ch;
    // The copy has just overwritten the inverted pixels. Inverting again keeps the mark visible,
    // and lets set_mark restore the plain glyph when it later flips the cell back.
    if (mark_ == Cell{row, column}) invert_cell(*mark_);
    changed(row - 1, row - 1, column - 1, column - 1);
}

void Screen::clear() {
    for (auto& line : pixels_) line.fill(0);
    for (auto& row : characters_) row.fill(U' ');
    // Forgotten without flipping back, as the pixels are already 0; a mark kept here would make
    // the next set_mark invert a blank cell.
    mark_.reset();
    focus_row_.reset();
    changed(0, grid_rows - 1, 0, grid_columns - 1);
}

void Screen::set_focus_row(std::optional<int> row) {
    if (focus_row_ == row) return;
    focus_row_ = row;
    // The revision grows so that a reader notices the new focus, but no cell is stamped because no
    // pixel changed.
    ++revision_;
}

void Screen::scroll_up() {
    const std::size_t band = cell_size;
    const std::size_t region = static_cast<std::size_t>(scrolling_rows) * cell_size;
    // With 24 rows of 8 pixels, pixel rows 8 to 191 move to 0 to 183, and 184 to 191 are then
    // cleared. A forward move suits this overlap, because the destination starts before the
    // source.
    std::move(pixels_.begin() + band, pixels_.begin() + region, pixels_.begin());
    for (std::size_t y = region - band; y < region; ++y) pixels_[y].fill(0);
    std::move(characters_.begin() + 1, characters_.begin() + scrolling_rows, characters_.begin());
    characters_[scrolling_rows - 1].fill(U' ');
    // The inverted pixels moved with their row, so the mark follows them; from row 1 it leaves the
    // screen and is dropped. A mark on row 25 stays put.
    if (mark_ && mark_->row <= scrolling_rows) {
        mark_->row -= 1;
        if (mark_->row < 1) mark_.reset();
    }
    changed(0, scrolling_rows - 1, 0, grid_columns - 1);
}

void Screen::draw_line(long long x0, long long y0, long long x1, long long y1, std::uint8_t colour) {
    // The draw language moves only straight up, down, left or right; the
    // line is clipped to the screen before it is walked, so a pen far off
    // the screen costs nothing.
    if (x0 != x1 && y0 != y1) return;
    // Orders the ends and cuts them to 0..limit-1. From 300 to -20 with limit 640 gives 0 to 300;
    // from 700 to 900 gives 700 to 639, which is empty, so nothing is drawn.
    const auto clip = [](long long a, long long b, long long limit, long long& lo, long long& hi) {
        lo = std::max(std::min(a, b), 0LL);
        hi = std::min(std::max(a, b), limit - 1);
        return lo <= hi;
    };
    long long lo = 0;
    long long hi = 0;
    if (y0 == y1) {
        if (y0 < 0 || y0 >= screen_height || !clip(x0, x1, screen_width, lo, hi)) return;
        auto& line = pixels_[static_cast<std::size_t>(y0)];
        std::fill(line.begin() + lo, line.begin() + hi + 1, colour ? 1 : 0);
        const int row = static_cast<int>(y0) / cell_size;
        // Pixels become 0-based cells by division: 0 to 300 stamps columns 0 to 37.
        changed(row, row, static_cast<int>(lo) / cell_size, static_cast<int>(hi) / cell_size);
    } else {
        if (x0 < 0 || x0 >= screen_width || !clip(y0, y1, screen_height, lo, hi)) return;
        for (long long y = lo; y <= hi; ++y)
            pixels_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x0)] = colour ? 1 : 0;
        const int column = static_cast<int>(x0) / cell_size;
        changed(static_cast<int>(lo) / cell_size, static_cast<int>(hi) / cell_size, column, column);
    }
}

// Flipping is its own inverse, so the same call both shows and removes the mark. The cell must lie
// on the grid, as nothing is checked here.
void Screen::invert_cell(Cell cell) {
    const int x0 = (cell.column - 1) * cell_size;
    const int y0 = (cell.row - 1) * cell_size;
    for (int dy = 0; dy < cell_size; ++dy) {
        for (int dx = 0; dx < cell_size; ++dx) {
            auto& p = pixels_[static_cast<std::size_t>(y0 + dy)][static_cast<std::size_t>(x0 + dx)];
            p ^= 1;
        }
    }
    changed(cell.row - 1, cell.row - 1, cell.column - 1, cell.column - 1);
}

void Screen::set_mark(std::optional<Cell> cell) {
    if (mark_ == cell) return;
    // The old cell is restored before mark_ is replaced, because its position is known only from
    // there.
    if (mark_) invert_cell(*mark_);
    mark_ = cell;
    if (mark_) invert_cell(*mark_);
}

}  // namespace korvela
