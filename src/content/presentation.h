#pragma once

#include "lesson/lesson.h"

namespace korvela {

// Sets up text `text` (1..13): turn count 0, the correct lines in catalogue
// order, the work lines in the text's fixed presentation order.
void start_text(Lesson& lesson, int text);

}  // namespace korvela
