#pragma once

#include "lesson/lesson.h"
#include "lesson/screen_columns.h"
#include "texts/catalogue_entries.h"

// What the screen leaves room for in a teacher's text.

namespace korvela {

// Slots 14 to 20: the seven after the built-in texts.
inline constexpr int own_text_count = text_slots - catalogue_texts;

// A line fills at most a board line; a title ends before the menu's tries.
inline constexpr int own_line_width = board_line_width;
inline constexpr int own_title_width = menu_tries_column - menu_title_column;

// A texts file holds seven short texts and its comments; anything far larger
// is the wrong file.
inline constexpr long texts_file_limit = 1L << 20;

}  // namespace korvela
