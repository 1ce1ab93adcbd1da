#pragma once

#include "lesson/lesson.h"

namespace korvela {

// Sets up text `text` (1..20, a slot with a text): turn count 0, the correct
// lines in catalogue order, the work lines in the text's fixed presentation
// order; a teacher's text (slot 14 on) has an order of its own.
void start_text(Lesson& lesson, int text);

}  // namespace korvela
