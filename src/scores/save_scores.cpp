#include "scores/save_scores.h"

#include "scores/score_record.h"

namespace korvela {

namespace {

constexpr long saving_pause = 20000;

}  // namespace

Step save_scores(Lesson& lesson, Console& console) {
    if (lesson.student_count >= 1) {
        console.print_text("SAVING SCORES ...");
        console.new_line();
        console.busy_pause(saving_pause);
    }
    // A text completed since the menu was last drawn (the tenth, or one
    // finished just before the stop key) is written with its tries too.
    for (int slot = 1; slot <= text_slots; ++slot) {
        const int tries = lesson.results.tries_table[slot];
        if (tries > 0) lesson.results.result_lines[slot] = result_line(slot, tries);
    }
    ScoreRecord record = score_record(lesson);

    console.open_score_file(record.file_name);
    write_score_record(console, record);
    console.close_score_file();
    return Step::teachers_menu;
}

}  // namespace korvela
