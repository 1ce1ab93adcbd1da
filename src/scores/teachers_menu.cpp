#include "scores/teachers_menu.h"

namespace korvela {

Step show_teachers_menu(Lesson&, Console& console) {
    const auto show_line = [&](int row, std::string_view text) {
        console.move_to(row, 1);
        console.print_text(text);
        console.new_line();
    };
    std::string choice;
    for (;;) {
        console.clear_screen();
        show_line(5, "TEACHER'S MENU");
        show_line(12, "1. RETURN TO DOS");
        show_line(16, "3. RUN THIS PROGRAM AGAIN");
        show_line(18, "4. SAVE SCORES");
        console.new_line();
        console.new_line();
        console.input_line_into(choice, "YOUR CHOICE: ");
        if (choice == "1") console.end_program();
        if (choice == "3") return Step::start;
        if (choice == "4") return Step::save_scores;
    }
}

}  // namespace korvela
