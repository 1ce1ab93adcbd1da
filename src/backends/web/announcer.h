#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"

// What a screen reader should say about a new screen, worked out from the
// characters the console printed (never from pixels): the rows whose text
// changed, the characters just typed at the end of a row, and the line the
// user is working on when the focus moves or carries its line along.  At the
// board a line under the bar is said with its place and the mode, "choosing,
// line 3 of 10: MISS", and a carried line with where it went, "carrying
// DOCTOR, now line 4".

namespace korvela {

class Announcer {
public:
    // What to announce for this screen, each its own announcement, its lines
    // joined by "\n"; none when nothing worth saying changed.  Where the
    // screen changed and the bar stands at the board (a key that came with
    // the new screen moved it, say), the screen comes first and the place
    // after it, alone: so a key's effect is heard as itself, never as the
    // whole screen again.
    std::vector<std::string> update(const Screen& screen);

    // The whole screen as last updated, row by row from the top, and the
    // place at the board last: for reading it all again.
    std::string whole_screen() const;

    // What is said again after a key that changed nothing: at the board the
    // place, elsewhere the whole screen.
    std::string again() const;

    // Whether the bar stands at the board.
    bool at_board() const;

private:
    std::array<std::string, grid_rows> rows_;
    std::optional<int> focus_row_;
};

// A row's text as UTF-8 without its trailing blanks.
std::string row_text(const Screen& screen, int row);

}  // namespace korvela
