#pragma once

#include <string_view>

#include "console/screen.h"

// The pen's little command language: U D L R moves (with an optional
// number, 1 by default), B before a move to move without drawing, C n for
// the pen colour.  Either case; blanks, commas and semicolons separate.

namespace korvela {

// Runs the commands on the screen's pen.  Returns false at a letter outside
// the language; the commands before it have run.
bool run_draw_commands(Screen& screen, std::string_view commands);

}  // namespace korvela
