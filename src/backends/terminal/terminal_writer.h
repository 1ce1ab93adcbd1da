#pragma once

#include <string>

#include "backends/terminal/cell_renderer.h"
#include "backends/terminal/terminal_abilities.h"

// Turns frames of cells into the bytes a terminal needs to show them.  It
// remembers the last frame it sent and writes only the cells that changed,
// each run the shortest way the terminal allows: a repeated character as
// one character and a count, blanks erased rather than written, a short gap
// of unchanged cells written over or stepped across rather than addressed.
// The 80x25 grid stands in the middle of a larger terminal.

namespace korvela {

class TerminalWriter {
public:
    explicit TerminalWriter(TerminalAbilities abilities = {});

    // The bytes that bring a terminal of columns x rows from the last frame
    // to `frame`: empty when nothing changed.  A new size clears the
    // terminal and paints every cell that is not blank.  Every update ends
    // with the attributes back to normal.
    // Only the rows in `changed` can differ from the last frame; the others
    // are not looked at (a repaint looks at all).
    std::string update(const CellFrame& frame, int columns, int rows, const FrameRows& changed = FrameRows().set());

    // Something else was written to the terminal: the next update clears it
    // and paints everything again.
    void forget();

private:
    TerminalAbilities abilities_;
    CellFrame last_;
    bool repaint_ = true;
    int columns_ = 0;
    int rows_ = 0;
};

}  // namespace korvela
