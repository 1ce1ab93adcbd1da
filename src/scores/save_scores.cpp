#include "scores/save_scores.h"

#include "record/name_judge.h"
#include "record/score_file_format.h"
#include "record/score_record.h"
#include "scores/progress.h"

namespace korvela {

namespace {

constexpr long saving_pause = 20000;
constexpr int most_classmates = 999;
constexpr int most_unforeseen_names = 20;

}  // namespace

Step save_scores(Lesson& lesson, Console& console, Records& records) {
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
    record.date = console.today_text();
    record.time = console.time_text();
    const std::string bytes = score_file_bytes(record);
    const NameJudge judge = name_judge(record);
    std::string because;  // why the first name the save left was left, when not a classmate's

    // The name as built when it is free or already this student's; otherwise
    // the first of the other names that is, and when a classmate has taken
    // (or planted) every one of them, a name nobody could have foreseen.
    // The store takes the name only as the judge allows, so a classmate who
    // took it a moment ago keeps it and this file goes on to the next name.
    try {
        for (int n = 1; n <= most_classmates + most_unforeseen_names; ++n) {
            const std::string name = n == 1                 ? record.file_name
                                     : n <= most_classmates ? numbered_name(record.file_name, n)
                                                            : unguessable_name(record.file_name);
            const std::string disk_name = score_file_disk_name(name);
            if (!records.save(console, disk_name, bytes, judge)) {
                if (n == 1) because = records.refused_because();
                continue;
            }
            tell_saved(lesson, console, records, record);
            lesson.results.saved_as = name == record.file_name ? std::string() : disk_name;
            lesson.results.saved_as_because = lesson.results.saved_as.empty() ? std::string() : because;
            return Step::teachers_menu;
        }
        // No name left (a store that refuses every one): the save fails (an
        // empty name) rather than replace a classmate's file.
        records.save(console, "", bytes, judge);
    } catch (const SaveFailed&) {
        // The report is on the screen; the results stay here for "4".
    }
    lesson.results.saved_as.clear();
    lesson.results.saved_as_because.clear();
    return Step::teachers_menu;
}

}  // namespace korvela
