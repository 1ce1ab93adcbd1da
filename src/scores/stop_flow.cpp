/*
 * Totals the tries of the text slots, shows the total and the number of texts done, calls the
 * teacher and goes on to the saving. The total is stored with student 1 before the list of
 * students is printed from the lesson.
 */
#include "scores/stop_flow.h"

namespace korvela {

Step stop_flow(Lesson& lesson, Console& console) {
    long score = 0;
    int done = 0;
    for (int slot = 1; slot <= text_slots; ++slot) {
        const int tries = lesson.tries_table[static_cast<std::size_t>(slot)];
        score += tries;
        // A slot with no tries counts as not done: tries of 3, 0 and 2 give a score of 5 and 2
        // texts done.
        if (tries > 0) ++done;
    }
    lesson.students[1].score = score;

    console.clear_screen();
    console.move_to(7, 1);
    console.print_text("STOPPED AFTER ");
    console.print_number(done);
    console.print_text("PARAGRAPHS");
    console.new_line();

    console.move_to(10, 1);
    console.print_text("SCORES");
    console.new_line();
    for (int student = 1; student <= lesson.student_count; ++student) {
        const Student& s = lesson.students[static_cast<std::size_t>(student)];
        console.print_text(s.login_name);
        console.print_text("      SCORES: ");
        console.print_number(static_cast<double>(s.score));
        console.new_line();
    }

    for (int flash = 0; flash < 3; ++flash) {
        console.move_to(20, 1);
        console.print_text(console.spaces(40));
        console.new_line();
        console.busy_pause(15000);
        console.move_to(20, 1);
        console.print_text("STOP! CALL THE TEACHER.");
        console.new_line();
        console.busy_pause(500);
    }
    return Step::save_scores;
}

}  // namespace korvela
