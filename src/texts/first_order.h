#pragma once

#include "lesson/lesson.h"

namespace korvela {

// Sets up text `text` (1..20, a slot with a text): turn count 0, the correct
// lines in catalogue order, the work lines in the text's fixed presentation
// order; a teacher's text (slot 14 on) has an order of its own.
void start_text(Lesson& lesson, int text);

// The line of text `text` (1..20) that its first order puts on work line 1..10.
int first_order_line(int text, int work_line);

// The fewest turns that put text `text` (1..20) in order from its first
// order.  A turn takes one line and sets it down anywhere, so the longest
// run of lines that already stand in their order among themselves can stay
// where it is, and each other line needs one turn of its own.
int fewest_turns(int text);

// fewest_turns of every text slot, as the 0-100 score takes them.
Table<int, text_slots> fewest_turns_table();

}  // namespace korvela
