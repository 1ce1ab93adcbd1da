#pragma once

#include "console/console.h"
#include "lesson/lesson.h"

namespace korvela {

// Signs in students 1 to the student count: a login name, then a section.
void sign_in(Lesson& lesson, Console& console);

// Asks until a name is given; stores it cut to 8 characters.
void ask_login_name(Lesson& lesson, Console& console, int student);

// Asks until one of the six section codes is given.
void ask_section(Lesson& lesson, Console& console, int student);

}  // namespace korvela
