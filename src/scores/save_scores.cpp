#include "scores/save_scores.h"

#include <algorithm>

#include "console/score_file_format.h"
#include "console/utf8.h"
#include "scores/progress.h"
#include "scores/score_record.h"

namespace korvela {

namespace {

constexpr long saving_pause = 20000;
constexpr int most_classmates = 999;

// The date and the time in a score file's first line, run together; empty
// when the line is too short to hold them.
std::string date_and_time_of(std::string_view first_line) {
    const std::size_t date_start = utf8::first_chars(first_line, score_zone_width).size();
    const std::string_view rest = first_line.substr(date_start);
    constexpr std::size_t date_length = 10;
    constexpr std::size_t time_start = score_zone_width;  // the next zone
    constexpr std::size_t time_length = 8;
    if (rest.size() < time_start + time_length) return {};
    return std::string(rest.substr(0, date_length)) + " " + std::string(rest.substr(time_start, time_length));
}

// The name an earlier run's file is kept under in earlier/: its own name
// with the date (year first, so that the names sort by it) and the time it
// was saved, in characters every disk takes: !BANNA.2026-03-21.10-15-00.QX1.
std::string earlier_file_name(std::string_view disk_name, const std::string& date_and_time) {
    std::string stem(disk_name.substr(0, disk_name.size() - std::min(disk_name.size(), score_file_extension.size())));
    std::string when = "undated";
    if (date_and_time.size() == 19) {  // MM-DD-YYYY HH:MM:SS
        when = date_and_time.substr(6, 4) + "-" + date_and_time.substr(0, 5) + "." + date_and_time.substr(11);
        std::replace(when.begin(), when.end(), ':', '-');
    }
    return stem + "." + when + std::string(score_file_extension);
}

// What a file under one of the student's names is to this save: free,
// hers from this run (the date and time of one of its saves), hers from an
// earlier run, or someone else's (or no score file), which is never
// replaced.
Standing standing_of(const std::optional<std::string>& first_line, std::string_view disk_name,
                     const ScoreRecord& record, const std::vector<std::string>& saved_at) {
    if (!first_line) return {Standing::Kind::free, {}};
    if (!is_header_of(*first_line, record.names_list)) return {Standing::Kind::someone_elses, {}};
    const std::string when = date_and_time_of(*first_line);
    if (std::find(saved_at.begin(), saved_at.end(), when) != saved_at.end() || when == record.date + " " + record.time)
        return {Standing::Kind::same_run, {}};
    return {Standing::Kind::earlier_run, earlier_file_name(disk_name, when)};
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
    std::vector<std::string>& saved_at = lesson.results.saved_at;
    std::string disk_name;
    std::string locked_by;
    console.judge_score_file_names([&](const std::optional<std::string>& first_line) {
        return standing_of(first_line, disk_name, record, saved_at);
    });

    // The name as built when it is free or already this student's; otherwise
    // the first of the other names that is.  The storage takes the name only
    // as the judge allows, so a classmate who took it a moment ago keeps it
    // and this file goes on to the next name.
    try {
        for (int n = 1; n <= most_classmates; ++n) {
            const std::string name = n == 1 ? record.file_name : other_score_file_name(record.file_name, n);
            disk_name = score_file_disk_name(name);
            const auto standing = standing_of(console.score_file_first_line(name), disk_name, record, saved_at);
            if (standing.kind == Standing::Kind::someone_elses) continue;
            console.open_score_file(name);
            write_score_record(console, record);
            if (!console.close_score_file()) {
                if (locked_by.empty()) locked_by = console.score_file_locked_by();
                continue;
            }
            tell_saved(lesson, console, record);
            saved_at.push_back(record.date + " " + record.time);
            lesson.results.saved_as = name == record.file_name ? std::string() : disk_name;
            lesson.results.saved_as_locked_by = lesson.results.saved_as.empty() ? std::string() : locked_by;
            return Step::teachers_menu;
        }
        // No name left: the save fails (an empty name) rather than replace a
        // classmate's file.
        console.open_score_file("");
    } catch (const ScoreFileFailed&) {
        // The report is on the screen; the results stay here for "4".
    }
    lesson.results.saved_as.clear();
    lesson.results.saved_as_locked_by.clear();
    return Step::teachers_menu;
}

}  // namespace korvela
