#include "scores/save_scores.h"

#include <algorithm>
#include <random>
#include <vector>

#include "record/name_judge.h"
#include "record/score_file_format.h"
#include "record/score_record.h"
#include "scores/progress.h"

namespace korvela {

namespace {

constexpr long saving_pause = 20000;
constexpr int most_classmates = 999;
constexpr int most_unforeseen_names = 20;
// The numbered names tried in turn before the save spreads out.
constexpr int names_in_turn = 8;
constexpr int tries_in_each_range = 4;

// The order in which the numbers 1 to most_classmates are tried: the first
// few in turn, as a class of a few alike names fills them; then a few at
// random from each of ranges that double in width, so that in a crowd that
// saves at one moment (a whole class whose files share a name) no program
// has to look at every name the others took, one by one (on a network
// folder every look is a round trip); then all the others in turn, so
// that none is missed.
std::vector<int> numbers_to_try() {
    std::vector<int> order;
    std::vector<bool> tried(most_classmates + 1, false);
    const auto take = [&](int n) {
        if (!tried[n]) order.push_back(n);
        tried[n] = true;
    };
    for (int n = 1; n <= names_in_turn; ++n) take(n);
    std::minstd_rand random(unpredictable_number());
    for (int start = names_in_turn + 1, width = names_in_turn; start <= most_classmates; start += width, width *= 2) {
        const int end = std::min(start + width, most_classmates + 1);
        for (int i = 0; i < tries_in_each_range; ++i) take(start + static_cast<int>(random() % (end - start)));
    }
    for (int n = 1; n <= most_classmates; ++n) take(n);
    return order;
}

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
        std::vector<std::string> names;
        for (const int n : numbers_to_try())
            names.push_back(score_file_disk_name(n == 1 ? record.file_name : numbered_name(record.file_name, n)));
        if (!lesson.results.last_saved_name.empty()) names.insert(names.begin() + 1, lesson.results.last_saved_name);
        for (int i = 0; i < most_unforeseen_names; ++i)
            names.push_back(score_file_disk_name(unguessable_name(record.file_name)));
        for (const std::string& disk_name : names) {
            const bool own_name = disk_name == names.front();
            if (!records.save(console, disk_name, bytes, judge)) {
                if (own_name) because = records.refused_because();
                continue;
            }
            lesson.results.saved_as = own_name ? std::string() : disk_name;
            lesson.results.last_saved_name = disk_name;
            lesson.results.saved_as_because = lesson.results.saved_as.empty() ? std::string() : because;
            // The file is saved: a store that then refuses the progress
            // (said on the screen) changes nothing of that.
            try {
                tell_saved(lesson, console, records, record);
            } catch (const SaveFailed&) {}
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
