#pragma once

#include "lesson/lesson.h"

namespace korvela {

// Fills the line table from the built-in texts, from the first entry up to
// and including the end marker "EOF", and sets the title table.
void load_catalogue(Lesson& lesson);

}  // namespace korvela
