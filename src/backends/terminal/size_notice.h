#pragma once

#include <string>

// What a terminal too small for the 80x25 grid shows instead of the lesson.

namespace korvela {

bool grid_fits(int columns, int rows);

// The bytes that clear the terminal and say, in plain words wrapped to its
// width, what size the lesson needs and what size it has.
std::string size_notice(int columns, int rows);

}  // namespace korvela
