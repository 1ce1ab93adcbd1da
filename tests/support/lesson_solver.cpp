/*
 * Works out the keys that put a text's lines in order, and reads board rows back even where the
 * bar runs through the letters. An order lists, for each position from 1, the number of the line
 * standing there; first_order gives the starting one, and plan_moves turns a pair of orders into
 * keys and a count of turns. For reading, each cell is matched whole first and then with the bar's
 * pixels cleared, and shows_line allows for the characters that this leaves undecided.
 */
#include "support/lesson_solver.h"

#include <algorithm>
#include <map>

#include "console/font.h"
#include "lesson/lesson.h"
#include "texts/catalogue.h"
#include "texts/catalogue_entries.h"
#include "texts/first_order.h"

namespace korvela::testing {

namespace {

const Lesson& loaded_catalogue() {
    // Loaded once and shared by the callers, so it stays const; first_order copies it before
    // starting a text.
    static const Lesson lesson = [] {
        Lesson loaded;
        load_catalogue(loaded);
        return loaded;
    }();
    return lesson;
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The pixels the bar can cross: the bottom row and the right column.
Glyph without_bar_pixels(Glyph glyph) {
    // The last pixel shifted in by cell_pixels, the rightmost, is bit 0, and the last byte is the
    // bottom row.
    for (auto& bits : glyph) bits &= 0xFE;
    glyph.back() = 0;
    return glyph;
}

// whole is keyed by a glyph's exact pixels, masked by what is left of it once the bar's pixels are
// cleared.
struct GlyphIndex {
    std::map<Glyph, char> whole;
    std::map<Glyph, char> masked;
};

// Where two characters leave the same shape, the one that has no pixels
// where the bar runs wins (a blank over "_"); shapes still shared, such as
// those of some descenders, are left out and read as "#".
const GlyphIndex& glyph_index() {
    static const GlyphIndex index = [] {
        GlyphIndex built;
        std::map<Glyph, std::string> sharing;
        for (char ch = 32; ch <= 126; ++ch) {
            const Glyph& glyph = glyph_for(static_cast<char32_t>(ch));
            built.whole.emplace(glyph, ch);
            sharing[without_bar_pixels(glyph)] += ch;
        }
        for (const auto& [masked, chars] : sharing) {
            std::string untouched;
            for (const char ch : chars) {
                // A glyph equal to its masked shape has no pixels of its own where the bar runs.
                if (glyph_for(static_cast<char32_t>(ch)) == masked) untouched += ch;
            }
            if (chars.size() == 1)
                built.masked.emplace(masked, chars.front());
            else if (untouched.size() == 1)
                built.masked.emplace(masked, untouched.front());
        }
        return built;
    }();
    return index;
}

char read_cell(const Glyph& cell) {
    const GlyphIndex& index = glyph_index();
    // The exact match goes first, so characters that are ambiguous under the bar still read
    // correctly in cells it does not touch.
    if (const auto found = index.whole.find(cell); found != index.whole.end()) return found->second;
    if (const auto found = index.masked.find(without_bar_pixels(cell)); found != index.masked.end())
        return found->second;
    return '#';
}

}  // namespace

LineOrder correct_order() {
    LineOrder order{};
    for (int p = 1; p <= 10; ++p) order[static_cast<std::size_t>(p)] = p;
    return order;
}

LineOrder first_order(int text) {
    LineOrder order{};
    // A teacher's text is not in the built-in catalogue: its order is the
    // slot's own, whatever its lines.
    if (text > catalogue_texts) {
        for (int p = 1; p <= 10; ++p) order[static_cast<std::size_t>(p)] = first_order_line(text, p);
        return order;
    }
    Lesson lesson = loaded_catalogue();
    start_text(lesson, text);
    for (int p = 1; p <= 10; ++p) {
        const auto& lines = lesson.board.correct_lines;
        order[static_cast<std::size_t>(p)] =
            static_cast<int>(std::find(lines.begin(), lines.end(), lesson.board.work_lines[p]) - lines.begin()) + 1;
    }
    return order;
}

LineOrder exchanged(LineOrder order, int a, int b) {
    std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
    return order;
}

MovePlan plan_moves(const LineOrder& from, const LineOrder& to, int bar) {
    MovePlan plan;
    plan.bar = bar;
    LineOrder board = from;
    for (int target = 1; target <= 10; ++target) {
        // The positions above target are already settled, so the search starts at target and
        // source is never above it.
        const auto wanted = std::find(board.begin() + target, board.end(), to[static_cast<std::size_t>(target)]);
        const int source = static_cast<int>(wanted - board.begin());
        if (source == target) continue;
        plan.keys += std::string(static_cast<std::size_t>(std::abs(source - plan.bar)), source < plan.bar ? 'Q' : 'A');
        plan.keys += '\r';
        plan.keys += std::string(static_cast<std::size_t>(source - target), 'Q');
        plan.keys += '\r';
        // A carried line is inserted, not exchanged: those from target to source - 1 each move
        // down by one.
        std::rotate(board.begin() + target, wanted, wanted + 1);
        // The bar travels with the carried line, so the next distance is measured from target.
        plan.bar = target;
        ++plan.turns;
    }
    return plan;
}

MovePlan solution(int text) { return plan_moves(first_order(text), correct_order()); }

Harness& solve_text(Harness& h, int text, std::string_view entry) {
    return h.line(std::to_string(text)).type(solution(text).keys).line(entry);
}

Harness& when_at_menu(Harness& h) {
    // The menu's line entry is the only wait with the typing mark there.
    h.backend().when([](const Screen& screen, const WaitContext& context) {
        // The reason is checked too, so that a pause with the mark still in that cell does not
        // count as the menu.
        return context.reason == WaitContext::Reason::key && screen.mark() == Cell{21, 43};
    });
    return h;
}

std::string board_row(const Harness& h, int row) {
    std::string text;
    // read_cell gives exactly one char per cell, so until the trim an index in the text is the
    // column less 1.
    for (int column = 1; column <= grid_columns; ++column) text += read_cell(cell_pixels(h.screen(), row, column));
    return trimmed(text);
}

std::string board_line(const Harness& h, int position, int first_row) {
    // first_row is the screen row of position 1: with first_row 5, position 3 is on row 7.
    const std::string row = board_row(h, position + first_row - 1);
    const std::string margin(21, ' ');
    if (row.compare(0, margin.size(), margin) != 0) return row;  // shown whole, so that a check names it
    return row.substr(margin.size());
}

::testing::AssertionResult shows_line(const std::string& shown, const std::string& line) {
    // True for a character that cannot be recovered under the bar, because its masked shape is
    // left out of the index or belongs to another character.
    const auto cut_by_the_bar = [](char ch) {
        const auto found = glyph_index().masked.find(without_bar_pixels(glyph_for(static_cast<char32_t>(ch))));
        return found == glyph_index().masked.end() || found->second != ch;
    };
    // Equal lengths are settled first, so shown[i] stays in range below.
    bool same = shown.size() == line.size();
    for (std::size_t i = 0; same && i < line.size(); ++i) {
        // A "#" passes only in place of such a character; elsewhere it is a mismatch.
        same = shown[i] == line[i] || (shown[i] == '#' && cut_by_the_bar(line[i]));
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows \"" << shown << "\", not \"" << line << '"';
}

std::vector<int> lit_column(const Harness& h, int x) {
    std::vector<int> lit;
    for (int y = 0; y < screen_height; ++y) {
        if (h.pixel(x, y)) lit.push_back(y);
    }
    return lit;
}

// Both ends are included, so 3 to 5 gives 3, 4, 5, in the rising order lit_column uses.
std::vector<int> span(int top, int bottom) {
    std::vector<int> ys;
    for (int y = top; y <= bottom; ++y) ys.push_back(y);
    return ys;
}

std::string text_line(int text, int line) {
    return trimmed(loaded_catalogue().catalogue.line_table[10 * (text - 1) + line]);
}

}  // namespace korvela::testing
