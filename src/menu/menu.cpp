/*
 * Draws the slots, reads an entry and lets judge_entry decide between asking again and starting a
 * text. A refused entry loops inside show_menu, while an accepted one runs its exercise and then
 * returns Step::menu, so the next menu is a new call. The tries counts tie the calls together:
 * they fill the rows, bar a repeat and end the menu.
 */
#include "menu/menu.h"

#include <algorithm>

#include "console/number_text.h"
#include "exercise/exercise.h"
#include "lesson/screen_columns.h"
#include "menu/choice.h"
#include "record/score_record.h"
#include "texts/first_order.h"

namespace korvela {

namespace {

constexpr long message_pause = 60000;
constexpr long confirmation_pause = 30000;

void show_rows(Lesson& lesson, Console& console) {
    console.print_text("                    MENU OF TEXTS");
    for (int slot = 1; slot <= text_slots; ++slot) {
        const int tries = lesson.results.tries_table[slot];
        console.move_to(slot + 1, menu_number_column);
        console.print_number(slot);
        console.print_text(". ");
        console.print_text(lesson.catalogue.title_table[slot]);
        console.tab_to(menu_tries_column);
        console.print_number(tries);
        console.new_line();
        // Drawing a row also rewrites that slot's result line, even for 0 tries or no title.
        lesson.results.result_lines[slot] = result_line(slot, tries);
    }
}

void show_message(Console& console, int row, std::string_view message) {
    show_line(console, row, 1, message);
    // The caller's next pass clears the screen, so this pause is what keeps the message readable.
    console.busy_pause(message_pause);
}

}  // namespace

Step show_menu(Lesson& lesson, Console& console, Records& records) {
    std::string entry;
    for (;;) {
        console.clear_screen();
        // A tenth finished text is noticed here, on the call after its exercise.
        if (lesson.results.texts_done() > 9) return Step::score_summary;

        show_rows(lesson, console);
        console.move_to(21, 1);
        console.print_text("INPUT THE NUMBER OF THE TEXT YOU WANT.  ");
        console.input_line_into(entry, "");

        // Halves go to the even slot: 2.5 gives 2, 3.5 gives 4; 20.4 is above 20 and only redraws.
        const Choice choice = judge_entry(lesson, entry);
        switch (choice.outcome) {
            case Choice::Outcome::redraw: continue;
            case Choice::Outcome::no_such_text:
                show_message(console, 20, "CHOOSE A DIFFERENT TEXT PLEASE.        ");
                continue;
            case Choice::Outcome::done_before:
                show_message(console, 21, "YOU DID THAT ONE BEFORE. CHOOSE AGAIN. ");
                continue;
            // Leaves the switch alone; the refusals' continue restarts the loop.
            case Choice::Outcome::accepted: break;
        }

        // The value as typed, 2.5 say, though text 2 is the one started.
        console.move_to(25, 1);
        console.print_text("YOU CHOSE TEXT NUMBER ");
        console.print_number(choice.value);
        console.print_text("            ");
        console.new_line();
        console.busy_pause(confirmation_pause);

        // An accepted slot is 1 to 20, titled and untried.
        lesson.board.current_text = choice.text;
        start_text(lesson, choice.text);
        run_exercise(lesson, console, records);
        return Step::menu;
    }
}

}  // namespace korvela
