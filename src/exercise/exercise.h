#pragma once

#include "app/lesson.h"
#include "console/console.h"

namespace korvela {

// The ordering exercise for the current text; returns once the order is
// right and the completion has been shown (the caller then enters the menu).
void run_exercise(Lesson& lesson, Console& console);

}  // namespace korvela
