#pragma once

#include <string>

#include "console/backends/terminal/cell_renderer.h"

// Turns frames of cells into the bytes a terminal needs to show them.  It
// remembers the last frame it sent and writes only the cells that changed,
// with cursor moves between the runs of changed cells.  The 80x25 grid
// stands in the middle of a larger terminal.

namespace korvela {

class TerminalWriter {
public:
    TerminalWriter();

    // The bytes that bring a terminal of columns x rows from the last frame
    // to `frame`: empty when nothing changed.  A new size clears the
    // terminal and repaints every cell.  Every update ends with the
    // attributes back to normal.
    std::string update(const CellFrame& frame, int columns, int rows);

    // Something else was written to the terminal: the next update clears it
    // and repaints every cell.
    void forget();

private:
    CellFrame last_;
    bool repaint_ = true;
    int columns_ = 0;
    int rows_ = 0;
};

}  // namespace korvela
