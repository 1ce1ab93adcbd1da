#include "scores/teachers_menu.h"

namespace korvela {

Step show_teachers_menu(Lesson&, Console& console) {
    std::string choice;
    for (;;) {
        console.clear_screen();
        show_line(console, 5, 1, "TEACHER'S MENU");
        show_line(console, 12, 1, "1. RETURN TO DOS");
        show_line(console, 16, 1, "3. RUN THIS PROGRAM AGAIN");
        show_line(console, 18, 1, "4. SAVE SCORES");
        console.new_line();
        console.new_line();
        console.input_line_into(choice, "YOUR CHOICE: ");
        if (choice == "1") console.end_program();
        if (choice == "3") return Step::start;
        if (choice == "4") return Step::save_scores;
    }
}

}  // namespace korvela
