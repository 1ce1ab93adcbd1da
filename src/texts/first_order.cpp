/*
 * Decides the scrambled order in which a text first appears, sets up the board from it and works
 * out the fewest turns that undo it. Both the board and the turn count take the order from
 * first_order_line, so they agree. The catalogue must be loaded before start_text copies its
 * lines.
 */
#include "texts/first_order.h"

#include <algorithm>
#include <array>

#include "texts/catalogue_entries.h"
#include "texts/first_order_patterns.h"

namespace korvela {

int first_order_line(int text, int work_line) {
    if (text > catalogue_texts) return own_text_line(work_line);
    // The built-in texts share the patterns in rotation: text 11 gives 10 % 10 + 1 = 1, the
    // pattern of text 1.
    return pattern_line((text - 1) % pattern_count + 1, work_line);
}

int fewest_turns(int text) {
    // longest[p]: the longest rising run of lines ending with work line p.
    std::array<int, lines_per_text + 1> longest{};
    int kept = 0;
    for (int p = 1; p <= lines_per_text; ++p) {
        longest[p] = 1;
        for (int q = 1; q < p; ++q) {
            if (first_order_line(text, q) < first_order_line(text, p))
                longest[p] = std::max(longest[p], longest[q] + 1);
        }
        kept = std::max(kept, longest[p]);
    }
    // Pattern 1 (3 5 7 9 1 2 6 4 10 8) keeps 3 5 7 9 10, so 10 - 5 = 5 turns.
    return lines_per_text - kept;
}

Table<int, text_slots> fewest_turns_table() {
    Table<int, text_slots> fewest;
    for (int text = 1; text <= text_slots; ++text) fewest[text] = fewest_turns(text);
    return fewest;
}

void start_text(Lesson& lesson, int text) {
    const int first_slot = lines_per_text * (text - 1);
    const auto line_slot = [&](int line) -> const std::string& {
        return lesson.catalogue.line_table[first_slot + line];
    };

    Board& board = lesson.board;
    board.turn_count = 0;
    for (int line = 1; line <= lines_per_text; ++line) board.correct_lines[line] = line_slot(line);
    for (int position = 1; position <= lines_per_text; ++position) {
        board.work_lines[position] = line_slot(first_order_line(text, position));
    }
}

}  // namespace korvela
