#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "record/records.h"

namespace korvela {

enum class OrderResult { wrong, right };

// Compares the work lines with the correct lines.  Wrong: reports the first
// wrong line and pauses.  Right: the completion, with the tries table
// written.
OrderResult check_order(Lesson& lesson, Console& console, Records& records);

}  // namespace korvela
