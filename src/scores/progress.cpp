/*
 * Packs the state of a lesson into a LessonProgress and hands it to Records. Both entry points go
 * through progress_of, which takes the score file's bytes from the given record and the rest from
 * the lesson. tell_text_done works out an interim record on a copy of the lesson, while tell_saved
 * is given its record and sets completed whatever the count of texts.
 */
#include "scores/progress.h"

#include "record/gradebook_score.h"
#include "texts/first_order.h"

namespace korvela {

namespace {

LessonProgress progress_of(const Lesson& lesson, const ScoreRecord& record) {
    LessonProgress progress;
    progress.score_file = score_file_bytes(record);
    progress.login_name = lesson.student.login_name;
    progress.section_code = lesson.student.section_code;
    progress.score = gradebook_score(lesson.results.tries_table, fewest_turns_table());
    progress.completed = lesson.results.texts_done() >= 10;
    return progress;
}

}  // namespace

void tell_text_done(const Lesson& lesson, Console& console, Records& records) {
    // What the score summary and the save would make of the lesson now.
    Lesson now = lesson;
    // Summed afresh from zero: tries of 2, 0 and 3 give 5, whatever score the copy held.
    now.student.score = 0;
    for (int slot = 1; slot <= text_slots; ++slot) {
        const int tries = now.results.tries_table[slot];
        now.student.score += tries;
        if (tries > 0) now.results.result_lines[slot] = result_line(slot, tries);
    }
    ScoreRecord record = score_record(now);
    record.date = console.today_text();
    record.time = console.time_text();

    const int text = lesson.board.current_text;
    LessonProgress progress = progress_of(lesson, record);
    progress.text = text;
    progress.title = lesson.catalogue.title_table[text];
    progress.turns = lesson.results.tries_table[text];
    progress.fewest_turns = fewest_turns(text);
    try {
        records.progress(console, progress);
    } catch (const SaveFailed&) {
        // Said on the screen; the next text or the save tries again.
    }
}

// A SaveFailed from here reaches the caller, unlike in tell_text_done.
void tell_saved(const Lesson& lesson, Console& console, Records& records, const ScoreRecord& record) {
    LessonProgress progress = progress_of(lesson, record);
    progress.completed = true;
    records.progress(console, progress);
}

}  // namespace korvela
