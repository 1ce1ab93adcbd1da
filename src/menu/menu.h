#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "lesson/step.h"
#include "record/records.h"

namespace korvela {

// The menu of texts.  Returns Step::score_summary once ten texts are done;
// otherwise takes a choice, runs that text's exercise and returns Step::menu
// when the text is completed.
Step show_menu(Lesson& lesson, Console& console, Records& records);

}  // namespace korvela
