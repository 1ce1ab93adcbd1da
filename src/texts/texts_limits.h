#pragma once

#include "lesson/lesson.h"
#include "texts/catalogue_entries.h"

// What the screen leaves room for in a teacher's text.

namespace korvela {

// Slots 14 to 20: the seven after the built-in texts.
inline constexpr int own_text_count = text_slots - catalogue_texts;

// A board line runs from column 22 to column 59, inside the bar.
inline constexpr int own_line_width = 38;

// A menu row for slots 10 to 20 puts the title at column 28 and the tries
// count at column 50; a title reaching column 50 would push the count onto
// the next row.
inline constexpr int menu_title_column = 28;
inline constexpr int menu_tries_column = 50;
inline constexpr int own_title_width = menu_tries_column - menu_title_column;

// A texts file holds seven short texts and its comments; anything far larger
// is the wrong file.
inline constexpr long texts_file_limit = 1L << 20;

}  // namespace korvela
