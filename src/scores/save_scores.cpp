#include "scores/save_scores.h"

#include "scores/progress.h"
#include "scores/score_record.h"

namespace korvela {

namespace {

constexpr long saving_pause = 20000;
constexpr int most_classmates = 999;

// The file name as built when the name is free or already this student's;
// otherwise the first of the other names that is.  A file that belongs to
// someone else, or that cannot be read as a score file, is never replaced.
std::string free_file_name(Console& console, const ScoreRecord& record) {
    for (int n = 1; n <= most_classmates; ++n) {
        std::string name = n == 1 ? record.file_name : other_score_file_name(record.file_name, n);
        const auto first_line = console.score_file_first_line(name);
        if (!first_line || is_header_of(*first_line, record.names_list)) return name;
    }
    return {};  // no name left: the save fails (an empty name) rather than replace a classmate's file
}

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
    const std::string name = free_file_name(console, record);

    try {
        console.open_score_file(name);
        write_score_record(console, record);
        console.close_score_file();
        tell_saved(lesson, console, record);
    } catch (const ScoreFileFailed&) {
        // The report is on the screen; the results stay here for "4".
        lesson.results.saved_as.clear();
        return Step::teachers_menu;
    }
    lesson.results.saved_as = name == record.file_name ? std::string() : score_file_disk_name(name);
    return Step::teachers_menu;
}

}  // namespace korvela
