/*
 * Brings a lesson from its reset to the menu, with the title and the directions each held on
 * screen until their own key comes. start_program fixes the order: the reset first, the student
 * count before the sign-in, the catalogue after the directions.
 */
#include "app/start.h"

#include "app/sign_in.h"
#include "app/stop_step.h"
#include "texts/catalogue.h"

namespace korvela {

namespace {

void show_title_screen(Console& console) {
    console.clear_screen();
    show_line(console, 5, 27, "KORVELA");
    show_line(console, 7, 30, "BY THE KORVELA TEAM");
    console.draw("C1");
    console.draw("BU75 BR80");
    console.draw("L200 D40 R200 U40");
    show_line(console, 18, 20, "PRESS S TO START THE LESSON");
}

void show_directions_screen(Console& console) {
    console.clear_screen();
    const auto text_line = [&](std::string_view text) {
        console.print_text(text);
        console.new_line();
    };
    text_line("          DIRECTIONS");
    console.new_line();
    console.new_line();
    text_line(" PUT THE LINES IN THE CORRECT ORDER.");
    console.new_line();
    console.new_line();
    text_line(" FOR A PARAGRAPH, THE ORDER IS CORRECT  STORY ORDER.");
    console.new_line();
    console.new_line();
    text_line("FOR A LIST OF WORDS, THE ORDER IS CORRECT ALPHABETICAL ORDER.");
    show_line(console, 21, 1, "PRESS Z TO CONTINUE.");
}

}  // namespace

void wait_for_key(Console& console, std::string_view key) {
    // The match is exact, so "s" does not pass for "S", and there is no time limit.
    while (console.next_key() != key) {}
}

Step start_program(Lesson& lesson, Console& console) {
    lesson.start_afresh();
    console.reset_for_start();
    // Armed before the first wait, so the stop key leads to the score summary even from the title
    // screen.
    arm_stop_key(console, Step::score_summary);
    console.set_graphics_screen();

    show_title_screen(console);
    wait_for_key(console, "S");
    console.clear_screen();
    // sign_in runs from student 1 to this count, so it must be set first.
    lesson.student_count = 1;

    sign_in(lesson, console);

    show_directions_screen(console);
    wait_for_key(console, "Z");

    load_catalogue(lesson);
    // Optional, and run after the catalogue load so that it works on a filled lesson.
    if (lesson.kept.take_up_attempt) lesson.kept.take_up_attempt(lesson);
    return Step::menu;
}

}  // namespace korvela
