#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "lesson/step.h"

namespace korvela {

// The score summary and the call for the teacher; then the saving.
Step score_summary(Lesson& lesson, Console& console);

}  // namespace korvela
