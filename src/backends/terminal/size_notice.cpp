/*
 * Tells whether the grid fits and builds one string that clears the terminal and places each
 * wrapped line by its own cursor address.
 */
#include "backends/terminal/size_notice.h"

#include <sstream>
#include <vector>

#include "console/screen.h"

namespace korvela {

bool grid_fits(int columns, int rows) { return columns >= grid_columns && rows >= grid_rows; }

std::string size_notice(int columns, int rows) {
    std::ostringstream text;
    text << "korvela needs a terminal of at least " << grid_columns << " columns by " << grid_rows
         << " rows; this one has " << columns << " by " << rows << ". " << size_notice_keys;

    // Wrapped by hand: the terminal is in raw mode and would cut words.
    std::vector<std::string> lines(1);
    std::istringstream words(text.str());
    for (std::string word; words >> word;) {
        std::string& line = lines.back();
        // The 1 counts the joining space: at 20 columns, "korvela needs a" (15) and "terminal" (8)
        // would take 24, so a new line starts. A word wider than the terminal gets a line to
        // itself, uncut.
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
            lines.push_back(word);
        } else {
            line += (line.empty() ? "" : " ") + word;
        }
    }

    std::string out = "\x1b[0m\x1b[2J";
    // Lines past the last row are left out; terminals would otherwise put them all on the bottom
    // row, over each other.
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < rows; ++i) {
        out += "\x1b[" + std::to_string(i + 1) + ";1H" + lines[i];
    }
    return out;
}

}  // namespace korvela
