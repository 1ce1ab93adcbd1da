#pragma once

#include "app/lesson.h"
#include "app/step.h"
#include "console/console.h"

namespace korvela {

// The score summary and the call for the teacher; then the saving.
Step stop_flow(Lesson& lesson, Console& console);

}  // namespace korvela
