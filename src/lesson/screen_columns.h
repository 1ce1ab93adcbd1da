#pragma once

// Where the lesson's screens put their texts, in columns of the 80-column
// grid counted from 1; the menu, the board and the limits on a teacher's
// texts all read them here.

namespace korvela {

// A menu row: the slot's number, then ". " and its title, then the tries
// count.  For slots 10 to 20 the number takes " 10 " (a blank before and
// after), so the title starts 6 columns on; a title reaching the tries
// column would push the count onto the next row.
inline constexpr int menu_number_column = 22;
inline constexpr int menu_title_column = menu_number_column + 6;
inline constexpr int menu_tries_column = 50;

// A board line runs from column 22 to column 59, inside the bar.
inline constexpr int board_line_column = 22;
inline constexpr int board_line_width = 38;

}  // namespace korvela
