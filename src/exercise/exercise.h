#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "record/records.h"

namespace korvela {

// The ordering exercise for the current text; returns once the order is
// right and the completion has been shown (the caller then enters the menu).
void run_exercise(Lesson& lesson, Console& console, Records& records);

}  // namespace korvela
