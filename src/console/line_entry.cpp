// Line entry: the prompt, the typing with its editing keys, and the part of
// the typed line that is returned.

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "console/key_text.h"
#include "console/utf8.h"

namespace korvela {

namespace {

// Counted in characters rather than bytes, because it is compared with the number of cells typed.
constexpr std::size_t longest_line = 255;

}  // namespace

// Leading blanks and tabs go, then a quoted text ends at its closing quote and any other at the
// first comma: `"A,B" x` gives A,B and `AB, C` gives AB. With no closing quote or comma the whole
// rest is returned, trailing blanks included.
std::string returned_text(std::string_view typed) {
    const std::size_t start = typed.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    typed.remove_prefix(start);
    if (typed.front() == '"') {
        typed.remove_prefix(1);
        return std::string(typed.substr(0, typed.find('"')));
    }
    return std::string(typed.substr(0, typed.find(',')));
}

std::string Console::input_line(std::string_view prompt) {
    stop_point();
    for (std::size_t pos = 0; pos < prompt.size();) write_character(utf8::next(prompt, pos));
    write_character(U'?');
    write_character(U' ');

    std::string typed;
    struct Typed {
        Cell cell;
        std::uint64_t scrolls;  // line ends that scrolled before it was written
    };
    std::vector<Typed> cells;
    // Finds where a typed character stands now: one written on row 24 at scroll count 5 is on row
    // 22 once the count is 7. The cap of 100 keeps the cast to int in range.
    const auto where = [&](const Typed& t) {
        Cell cell = t.cell;
        if (cell.row > scrolling_rows) return cell;  // row 25 never scrolls
        cell.row -= static_cast<int>(std::min<std::uint64_t>(scroll_count_ - t.scrolls, 100));
        cell.row = std::max(cell.row, 1);
        return cell;
    };
    const auto erase_last = [&] {
        const Cell cell = where(cells.back());
        cells.pop_back();
        typed = std::string(utf8::without_last_char(typed));
        screen_.put_character(cell.row, cell.column, U' ');
        screen_.cursor = cell;
    };

    for (;;) {
        // The mark shows only while waiting for a key; it comes off before the key moves the
        // cursor.
        screen_.set_mark(screen_.cursor);
        const std::string key = next_typed_key();
        screen_.set_mark(std::nullopt);
        if (key == "\r") break;
        if (key == "\b" || key == scan::key_text(scan::left)) {
            if (!cells.empty()) erase_last();
        } else if (key == "\x1b") {
            while (!cells.empty()) erase_last();
        } else if (key.front() != '\0' && cells.size() < longest_line) {
            // Cursor and scroll count are taken before the echo, which may change both; erase_last
            // relies on them.
            cells.push_back({screen_.cursor, scroll_count_});
            typed += key;
            std::size_t pos = 0;
            write_character(utf8::next(key, pos));
        }
    }
    line_end();
    return returned_text(typed);
}

std::string& Console::input_line_into(std::string& slot, std::string_view prompt) {
    slot = input_line(prompt);
    stop_point();
    return slot;
}

}  // namespace korvela
