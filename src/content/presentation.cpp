/*
 * Copies one text's block of lines out of the line table twice, in order and shuffled by a
 * pattern.
 */
#include "content/presentation.h"

#include "content/presentation_patterns.h"

namespace korvela {

void start_text(Lesson& lesson, int text) {
    // Text 2 gives 10, so its lines are slots 11 to 20.
    const int first_slot = lines_per_text * (text - 1);
    // Patterns count from 1 and repeat after pattern_count texts.
    const int pattern = (text - 1) % pattern_count + 1;
    const auto line_slot = [&](int line) -> const std::string& {
        return lesson.line_table[static_cast<std::size_t>(first_slot + line)];
    };

    lesson.turn_count = 0;
    for (int line = 1; line <= lines_per_text; ++line) {
        lesson.correct_lines[static_cast<std::size_t>(line)] = line_slot(line);
    }
    for (int position = 1; position <= lines_per_text; ++position) {
        lesson.work_lines[static_cast<std::size_t>(position)] = line_slot(pattern_line(pattern, position));
    }
}

}  // namespace korvela
