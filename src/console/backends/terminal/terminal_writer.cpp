/*
 * Turns the difference between two cell frames into cursor moves, attribute changes and UTF-8
 * text. The stored frame stands for what the terminal shows, so the bytes of each update must
 * reach it whole and in order. After other output, forget() fills that frame with a cell that
 * matches nothing, and the next update starts afresh.
 */
#include "console/backends/terminal/terminal_writer.h"

#include <algorithm>

#include "console/utf8.h"

namespace korvela {

namespace {

// A character no screen holds, so that a forgotten frame matches nothing.
constexpr TerminalCell no_cell{U'\U0010FFFF', true, true};

void move_cursor(std::string& out, int row, int column) {
    // Terminal addresses count from 1.
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The leading 0 resets all attributes, so one that is off needs no code: underline alone gives
// ESC[0;4m.
void set_attributes(std::string& out, bool underline, bool reverse) {
    out += "\x1b[0";
    if (underline) out += ";4";
    if (reverse) out += ";7";
    out += "m";
}

}  // namespace

TerminalWriter::TerminalWriter() { forget(); }

void TerminalWriter::forget() {
    last_.fill(no_cell);
    repaint_ = true;
}

std::string TerminalWriter::update(const CellFrame& frame, int columns, int rows) {
    if (columns != columns_ || rows != rows_) forget();
    columns_ = columns;
    rows_ = rows;

    std::string out;
    if (repaint_) out += "\x1b[0m\x1b[2J";
    repaint_ = false;

    // A 100x30 terminal puts the grid at left 10, top 2; one smaller than the grid gets offset 0.
    const int top = std::max(rows - grid_rows, 0) / 2;
    const int left = std::max(columns - grid_columns, 0) / 2;
    int cursor_row = -1;
    int cursor_column = -1;
    bool underline = false;
    bool reverse = false;
    for (int r = 0; r < grid_rows; ++r) {
        for (int c = 0; c < grid_columns; ++c) {
            const auto index = static_cast<std::size_t>(r * grid_columns + c);
            const TerminalCell& cell = frame[index];
            if (cell == last_[index]) continue;
            // Writing a cell moves the cursor on by one column, so a run of changed cells needs a
            // single move, at its start.
            if (cursor_row != top + r || cursor_column != left + c) move_cursor(out, top + r, left + c);
            if (cell.underline != underline || cell.reverse != reverse) {
                underline = cell.underline;
                reverse = cell.reverse;
                set_attributes(out, underline, reverse);
            }
            utf8::append(out, cell.character);
            cursor_row = top + r;
            cursor_column = left + c + 1;
        }
    }
    if (underline || reverse) out += "\x1b[0m";
    last_ = frame;
    return out;
}

}  // namespace korvela
