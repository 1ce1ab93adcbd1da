#include "scores/teachers_menu.h"

namespace korvela {

namespace {

// A line below the prompt, with no line end: one on row 24 would scroll.
void show_notice(Console& console, int row, std::string_view text) {
    console.move_to(row, 1);
    console.print_text(text);
}

// While the last save failed, ending or starting again would lose the
// student's results: the teacher is asked once more.
bool confirms_leaving_unsaved(Console& console, const std::string& choice) {
    console.clear_screen();
    show_line(console, 10, 1, "THE SCORES ARE NOT SAVED.");
    show_line(console, 12, 1,
              choice == "1" ? "TYPE 1 AGAIN TO END WITHOUT SAVING THEM." : "TYPE 3 AGAIN TO START AGAIN WITHOUT THEM.");
    show_line(console, 13, 1, "ANYTHING ELSE GOES BACK TO THE TEACHER'S MENU, WHERE 4 SAVES THEM.");
    console.move_to(15, 1);
    std::string answer;
    console.input_line_into(answer, "");
    return answer == choice;
}

}  // namespace

Step show_teachers_menu(Lesson& lesson, Console& console, const Records& records) {
    std::string choice;
    for (;;) {
        console.clear_screen();
        show_line(console, 5, 1, "TEACHER'S MENU");
        show_line(console, 12, 1, "1. RETURN TO DOS");
        // In a learning platform the next student opens the lesson under
        // their own name: a new run here would go to this learner's record.
        const bool again = !records.one_learner();
        if (again) show_line(console, 16, 1, "3. RUN THIS PROGRAM AGAIN");
        show_line(console, 18, 1, "4. SAVE SCORES");
        console.new_line();
        console.new_line();
        if (const auto& failure = records.failure()) {
            show_notice(console, 23,
                        (records.unsaved() ? "SCORES NOT SAVED: " : "NOT SAVED AGAIN: ") + failure->report);
            show_notice(console, 24, fitted_to_row(failure->location));
            console.move_to(21, 1);
        } else if (!records.saved_location().empty()) {
            // Where the teacher will find the file, and why when not under its own name.
            show_notice(console, 23,
                        lesson.results.saved_as.empty() ? std::string("SCORES SAVED TO:")
                                                        : "SAVED AS " + lesson.results.saved_as + ": " +
                                                              (lesson.results.saved_as_because.empty()
                                                                   ? std::string("THE NAME WAS ANOTHER STUDENT'S")
                                                                   : lesson.results.saved_as_because) +
                                                              ".");
            show_notice(console, 24, fitted_to_row(records.saved_location()));
            console.move_to(21, 1);
        }
        console.input_line_into(choice, "YOUR CHOICE: ");
        if ((choice == "1" || (choice == "3" && again)) && records.unsaved() &&
            !confirms_leaving_unsaved(console, choice)) {
            continue;
        }
        if (choice == "1") console.end_program();
        if (choice == "3" && again) return Step::start;
        if (choice == "4") return Step::save_scores;
    }
}

}  // namespace korvela
