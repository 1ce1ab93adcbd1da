/*
 * Adds up the tries into the student's score, shows it with the number of texts done, flashes the
 * call for the teacher and goes on to the saving. The score is stored in the lesson first, because
 * the screen reads it back from there.
 */
#include "scores/score_summary.h"

namespace korvela {

namespace {

constexpr long blank_pause = 15000;
constexpr long call_message_pause = 500;

// The screen that tells the student's total and how many texts are done.
void show_score_summary(const Lesson& lesson, Console& console, int done) {
    console.clear_screen();
    console.move_to(7, 1);
    console.print_text("STOPPED AFTER ");
    console.print_number(done);
    console.print_text("PARAGRAPHS");
    console.new_line();

    show_line(console, 10, 1, "SCORES");
    if (lesson.student_count >= 1) {
        console.print_text(lesson.student.login_name);
        console.print_text("      SCORES: ");
        console.print_number(static_cast<double>(lesson.student.score));
        console.new_line();
    }
}

}  // namespace

Step score_summary(Lesson& lesson, Console& console) {
    long score = 0;
    for (const int tries : lesson.results.tries_table) score += tries;
    lesson.student.score = score;

    show_score_summary(lesson, console, lesson.results.texts_done());
    // Each pass wipes row 20 before it prints, so the message is what stays on the screen after
    // the last one.
    for (int flash = 0; flash < 3; ++flash) {
        show_line(console, 20, 1, console.spaces(40));
        console.busy_pause(blank_pause);
        show_line(console, 20, 1, "STOP! CALL THE TEACHER.");
        console.busy_pause(call_message_pause);
    }
    return Step::save_scores;
}

}  // namespace korvela
