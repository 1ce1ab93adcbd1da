#pragma once

#include <string>

// What a terminal too small for the 80x25 grid shows instead of the lesson.

namespace korvela {

bool grid_fits(int columns, int rows);

// What the keys do while the notice shows: the lesson goes on unseen, and
// Ctrl+C there ends the program once the scores are saved.
inline constexpr const char* size_notice_keys =
    "Make it larger to go on. F10 stops the lesson and saves the scores; Ctrl+C saves them and quits.";

// The bytes that clear the terminal and say, in plain words wrapped to its
// width, what size the lesson needs and what size it has.
std::string size_notice(int columns, int rows);

}  // namespace korvela
