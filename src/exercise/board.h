#pragma once

#include "console/console.h"
#include "lesson/lesson.h"

// The line board: title, the ten work lines on rows 3..12 and the highlight
// bar, a one-pixel outline around the line at the bar position.

namespace korvela {

void show_board(Lesson& lesson, Console& console);
void redraw_bar(Lesson& lesson, Console& console);
void step_bar_up(Lesson& lesson, Console& console);
void step_bar_down(Lesson& lesson, Console& console);
void move_line_up(Lesson& lesson, Console& console);
void move_line_down(Lesson& lesson, Console& console);

}  // namespace korvela
