#include "exercise/board.h"

#include <utility>

#include "lesson/screen_columns.h"

namespace korvela {

namespace {

// Drawn from the bar's top-left corner, the pen ends where it began.
constexpr std::string_view outline = "D8 R320 U8 L320";

int bar_row(const Lesson& lesson) { return lesson.board.bar_position + 2; }

void show_work_line(const Lesson& lesson, Console& console, int position) {
    show_line(console, position + 2, board_line_column, lesson.board.work_lines[position]);
}

// One place up (-1) or down (+1), carrying the line under the bar along or
// not.  The outline is erased before any row is printed and drawn after, so
// no printed cell cuts the new one.
void move_bar(Lesson& lesson, Console& console, int direction, bool carry_line) {
    Board& board = lesson.board;
    const int position = board.bar_position;
    console.draw("C0");
    console.draw(outline);
    if (carry_line) {
        std::swap(board.work_lines[position], board.work_lines[position + direction]);
        // The lower of the two rows first, whichever way the line went.
        const int lower = direction < 0 ? position : position + 1;
        show_work_line(lesson, console, lower);
        show_work_line(lesson, console, lower - 1);
    }
    console.draw(direction < 0 ? "U8" : "D8");
    console.draw("C1");
    console.draw(outline);
    board.bar_position = position + direction;
    console.show_focus(bar_row(lesson));
}

}  // namespace

void show_board(Lesson& lesson, Console& console) {
    console.clear_screen();
    console.print_text("          ");
    console.print_text(lesson.catalogue.title_table[lesson.board.current_text]);
    console.new_line();
    show_line(console, 22, 1, "Q=UP          A=DOWN      RETURN=CHOOSE");
    for (int position = 1; position <= lines_per_text; ++position) show_work_line(lesson, console, position);
    lesson.board.bar_position = 1;
    // From the centre, where the clear left the pen, to the bar's corner at
    // line 1; the bar itself comes with the choosing mode.
    console.draw("C1");
    console.draw("BU85 BL161");
}

void redraw_bar(Lesson& lesson, Console& console) {
    console.draw(outline);
    console.show_focus(bar_row(lesson));
}

void step_bar_up(Lesson& lesson, Console& console) { move_bar(lesson, console, -1, false); }

void step_bar_down(Lesson& lesson, Console& console) { move_bar(lesson, console, +1, false); }

void move_line_up(Lesson& lesson, Console& console) { move_bar(lesson, console, -1, true); }

void move_line_down(Lesson& lesson, Console& console) { move_bar(lesson, console, +1, true); }

}  // namespace korvela
