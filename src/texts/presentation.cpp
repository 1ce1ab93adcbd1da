/*
 * Fills the board for a text from its ten slots of the line table, once in correct order and once
 * scrambled, so the catalogue must be loaded first.
 */
#include "texts/presentation.h"

#include "texts/catalogue_entries.h"
#include "texts/presentation_patterns.h"

namespace korvela {

void start_text(Lesson& lesson, int text) {
    // The slot before the text's first line, as lines count from 1: text 14 has slots 131 to 140.
    const int first_slot = lines_per_text * (text - 1);
    const int pattern = (text - 1) % pattern_count + 1;
    const bool own_text = text > catalogue_texts;
    const auto line_slot = [&](int line) -> const std::string& {
        return lesson.catalogue.line_table[first_slot + line];
    };

    Board& board = lesson.board;
    board.turn_count = 0;
    for (int line = 1; line <= lines_per_text; ++line) board.correct_lines[line] = line_slot(line);
    for (int position = 1; position <= lines_per_text; ++position) {
        board.work_lines[position] = line_slot(own_text ? own_text_line(position) : pattern_line(pattern, position));
    }
}

}  // namespace korvela
