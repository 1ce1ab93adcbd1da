#include "backends/terminal/terminal_writer.h"

#include <algorithm>

#include "console/utf8.h"

namespace korvela {

namespace {

constexpr TerminalCell plain_blank{};

std::string csi(int number, char final_byte) { return "\x1b[" + std::to_string(number) + final_byte; }

std::string cursor_address(int row, int column) {
    // Terminal addresses count from 1.
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string attributes(const TerminalCell& from, const TerminalCell& to) {
    if (!to.underline && !to.reverse) return "\x1b[m";
    const bool adding = (!from.underline || to.underline) && (!from.reverse || to.reverse);
    std::string codes;
    const auto add = [&](bool wanted, bool had, const char* code) {
        if (wanted && !(adding && had)) codes += (codes.empty() ? "" : ";") + std::string(code);
    };
    if (!adding) codes = "0";
    add(to.underline, from.underline, "4");
    add(to.reverse, from.reverse, "7");
    return "\x1b[" + codes + "m";
}

const std::string& shortest(const std::string& a, const std::string& b) { return b.size() < a.size() ? b : a; }

// The writing of one update: where the terminal's cursor is and which
// attributes it writes with.
class Painter {
public:
    Painter(const TerminalAbilities& abilities, const CellFrame& last, const CellFrame& frame, int top, int left,
            int columns)
        : abilities_(abilities), last_(last), frame_(frame), top_(top), left_(left), columns_(columns) {}

    void paint_row(int r) {
        int c = 0;
        while (c < grid_columns) {
            if (at(frame_, r, c) == at(last_, r, c)) {
                ++c;
                continue;
            }
            // The run of cells like this one; it ends at its last change.
            const TerminalCell& cell = at(frame_, r, c);
            int end = c + 1;
            int changed_end = c + 1;
            while (end < grid_columns && at(frame_, r, end) == cell) {
                if (at(last_, r, end) != cell) changed_end = end + 1;
                ++end;
            }
            move_to(r, c);
            set_attributes(cell);
            c = cell == plain_blank ? blank(r, c, changed_end) : repeat(c, changed_end, cell.character);
        }
    }

    std::string finish() {
        if (current_ != plain_blank) out_ += attributes(current_, plain_blank);
        return std::move(out_);
    }

private:
    static const TerminalCell& at(const CellFrame& frame, int r, int c) {
        return frame[static_cast<std::size_t>(r * grid_columns + c)];
    }

    void move_to(int r, int c) {
        const int row = top_ + r;
        const int column = left_ + c;
        if (row == row_ && column == column_) return;
        std::string move = cursor_address(row, column);
        if (row == row_ && column_ >= 0 && column > column_) {
            const int gap = column - column_;
            if (abilities_.moves_right) move = shortest(move, csi(gap, 'C'));
            // Unchanged cells written again, when they need no other attributes.
            std::string over;
            for (int g = c - gap; g < c; ++g) {
                if (at(frame_, r, g).underline != current_.underline || at(frame_, r, g).reverse != current_.reverse) {
                    over.clear();
                    break;
                }
                utf8::append(over, at(frame_, r, g).character);
            }
            if (!over.empty()) move = shortest(move, over);
        }
        out_ += move;
        row_ = row;
        column_ = column;
    }

    void set_attributes(const TerminalCell& cell) {
        if (cell.underline == current_.underline && cell.reverse == current_.reverse) return;
        out_ += attributes(current_, cell);
        current_.underline = cell.underline;
        current_.reverse = cell.reverse;
    }

    // Blanks from c up to `end`; gives where the painting goes on.
    int blank(int r, int c, int end) {
        const int count = end - c;
        std::string way(static_cast<std::size_t>(count), ' ');
        int next = end;
        bool cursor_stays = false;
        if (abilities_.erases_characters && csi(count, 'X').size() < way.size()) {
            way = csi(count, 'X');
            cursor_stays = true;
        }
        // Right of the grid the terminal is blank, so the rest of a row that
        // is blank to its end can go at once.
        const bool blank_to_end = std::all_of(&at(frame_, r, c), &at(frame_, r, 0) + grid_columns,
                                              [](const TerminalCell& cell) { return cell == plain_blank; });
        if (abilities_.clears_to_line_end && blank_to_end && way.size() > 3) {
            way = "\x1b[K";
            cursor_stays = true;
            next = grid_columns;
        }
        out_ += way;
        advance(cursor_stays ? 0 : count);
        return next;
    }

    // The character from c up to `end`, once and then repeated.
    int repeat(int c, int end, char32_t character) {
        const std::string one = utf8::encode(character);
        const int more = end - c - 1;
        out_ += one;
        std::string rest;
        for (int i = 0; i < more; ++i) rest += one;
        // Only ASCII is repeated: some terminals that take the sequence repeat
        // nothing else, and some of them say they are xterm.
        if (abilities_.repeats && more > 0 && character < 0x80) rest = shortest(rest, csi(more, 'b'));
        out_ += rest;
        advance(end - c);
        return end;
    }

    void advance(int cells) {
        column_ += cells;
        // At the terminal's last column the cursor waits to wrap: its place
        // is no longer certain.
        if (column_ >= columns_) column_ = -1;
    }

    const TerminalAbilities& abilities_;
    const CellFrame& last_;
    const CellFrame& frame_;
    int top_;
    int left_;
    int columns_;
    std::string out_;
    int row_ = -1;
    int column_ = -1;
    TerminalCell current_{};
};

}  // namespace

TerminalWriter::TerminalWriter(TerminalAbilities abilities) : abilities_(abilities) { forget(); }

void TerminalWriter::forget() { repaint_ = true; }

std::string TerminalWriter::update(const CellFrame& frame, int columns, int rows, const FrameRows& changed) {
    if (columns != columns_ || rows != rows_) forget();
    columns_ = columns;
    rows_ = rows;

    std::string cleared;
    if (repaint_) {
        // A cleared terminal shows blanks: only the rest needs painting.
        cleared = "\x1b[0m\x1b[2J";
        last_.fill(plain_blank);
        repaint_ = false;
    }
    Painter painter(abilities_, last_, frame, std::max(rows - grid_rows, 0) / 2,
                    std::max(columns - grid_columns, 0) / 2, columns);
    for (int r = 0; r < grid_rows; ++r) {
        if (!cleared.empty() || changed.test(static_cast<std::size_t>(r))) {
            painter.paint_row(r);
            const auto from = frame.begin() + r * grid_columns;
            std::copy(from, from + grid_columns, last_.begin() + r * grid_columns);
        }
    }
    return cleared + painter.finish();
}

}  // namespace korvela
