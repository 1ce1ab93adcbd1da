#include "exercise/exercise.h"

#include "exercise/board.h"
#include "exercise/check_order.h"

namespace korvela {

namespace {

bool is_return(const std::string& key) { return key.front() == '\r'; }

// Walks the bar until a line is chosen; the choice is a turn.
void choose_line(Lesson& lesson, Console& console) {
    redraw_bar(lesson, console);
    show_line(console, 18, 10, " CHOOSE A LINE     ");
    for (;;) {
        const std::string key = console.next_key();
        if (key == "Q" && lesson.board.bar_position > 1) {
            step_bar_up(lesson, console);
        } else if (key == "A" && lesson.board.bar_position < lines_per_text) {
            step_bar_down(lesson, console);
        } else if (is_return(key)) {
            ++lesson.board.turn_count;
            return;
        }
    }
}

// Carries the chosen line until the check is asked for.  Every key, used or
// not, shows the bar, label and legend again.
void move_chosen_line(Lesson& lesson, Console& console) {
    for (;;) {
        redraw_bar(lesson, console);
        show_line(console, 18, 10, "MOVE THE LINE       ");
        show_line(console, 22, 1, "Q= UP        A=DOWN      RETURN=CORRECT?");
        const std::string key = console.next_key();
        if (key == "Q" && lesson.board.bar_position > 1) {
            move_line_up(lesson, console);
        } else if (key == "A" && lesson.board.bar_position < lines_per_text) {
            move_line_down(lesson, console);
        } else if (is_return(key)) {
            return;
        }
    }
}

}  // namespace

void run_exercise(Lesson& lesson, Console& console, Records& records) {
    show_board(lesson, console);
    do {
        choose_line(lesson, console);
        move_chosen_line(lesson, console);
    } while (check_order(lesson, console, records) == OrderResult::wrong);
}

}  // namespace korvela
