#pragma once

#include "lesson/lesson.h"

namespace korvela {

// Fills the line table from the built-in texts, from the first entry up to
// and including the end marker "EOF", and sets the title table; then puts
// the kept texts (the teacher's), if any, in slots 14 to 20.
void load_catalogue(Lesson& lesson);

}  // namespace korvela
