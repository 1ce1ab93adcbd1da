#pragma once

#include "app/lesson.h"
#include "app/step.h"
#include "console/console.h"

namespace korvela {

// The menu of texts.  Returns Step::stop_flow once ten texts are done;
// otherwise takes a choice, runs that text's exercise and returns Step::menu
// when the text is completed.
Step show_menu(Lesson& lesson, Console& console);

// The result line of a slot: " 3. # OF TRIES TO COMPLETE ORDER:   2".
std::string result_line(int slot, int tries);

}  // namespace korvela
