#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "lesson/step.h"

namespace korvela {

// The menu of texts.  Returns Step::stop_flow once ten texts are done;
// otherwise takes a choice, runs that text's exercise and returns Step::menu
// when the text is completed.
Step show_menu(Lesson& lesson, Console& console);

}  // namespace korvela
