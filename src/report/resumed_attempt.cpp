#include "report/resumed_attempt.h"

#include <climits>
#include <variant>

#include "record/score_record.h"
#include "report/score_file_reader.h"

namespace korvela {

bool resume_from_score_file(Lesson& lesson, std::string_view score_file) {
    const ScoreFileReading reading = read_score_file(score_file);
    const auto* scores = std::get_if<StudentScores>(&reading);
    if (!scores || !scores->signed_in || lesson.student_count < 1) return false;
    // Another learner's file, or one from a sign-in the stop key cut short.
    if (scores->login_name != lesson.student.login_name || scores->section_code != lesson.student.section_code) {
        return false;
    }
    for (int slot = 1; slot <= text_slots; ++slot) {
        // Another lesson's texts: its tries would count for the wrong ones.
        if (scores->record.titles[slot] != lesson.catalogue.title_table[slot]) return false;
        const long tries = scores->tries[slot];
        if (tries < 0 || tries > INT_MAX || (tries > 0 && lesson.catalogue.title_table[slot].empty())) return false;
    }
    for (int slot = 1; slot <= text_slots; ++slot) {
        const int tries = static_cast<int>(scores->tries[slot]);
        lesson.results.tries_table[slot] = tries;
        lesson.results.result_lines[slot] = result_line(slot, tries);
    }
    return true;
}

}  // namespace korvela
