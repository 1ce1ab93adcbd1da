#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A teacher's class list, to hold the score files against: one student a
// line, her login name and her section, as typed or as a spreadsheet saves
// two columns:
//   ANNA OPB        blanks between the two
//   ANNA,OPB        a comma
//   ANNA;OPB        a semicolon
//   ANNA<tab>OPB    a tab
// A line holds one kind of separator; blanks and tabs at either end of a
// line or around a field do not count,
// and a field may stand in double quotes ("" in it for one), as a
// spreadsheet saves one that holds a separator.  Blank lines are left out,
// and so is a first line whose second field begins with "section" in any
// letter case (a spreadsheet's header row).  A byte order mark at the start
// and CR LF line ends are taken.  A line that is none of this makes the whole
// list refused, each bad line named as FILE:LINE: what.

namespace korvela {

// Larger than any class's list.
inline constexpr std::size_t largest_class_list = 1024 * 1024;

struct ClassList {
    std::string file;                                           // as shown in messages
    std::vector<std::pair<std::string, std::string>> students;  // login name and section, in the list's order
};

// The list, or every problem in it: "FILE:LINE: what".
using ClassListReading = std::variant<ClassList, std::vector<std::string>>;

// `shown` is the file's name as messages show it.
ClassListReading read_class_list(const std::string& shown, std::string_view bytes);

}  // namespace korvela
