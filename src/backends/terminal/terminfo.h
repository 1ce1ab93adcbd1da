#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The compiled terminfo entries the system keeps for every terminal type,
// read directly: the lesson needs a handful of strings from them, not a
// screen library.

namespace korvela {

// String capabilities by their place in the standard order.
enum class TerminfoString {
    clr_eol = 6,              // el
    cursor_address = 10,      // cup
    parm_right_cursor = 112,  // cuf
    erase_chars = 37,         // ech
    repeat_char = 121,        // rep
};

class TerminfoEntry {
public:
    // Parses a compiled entry, in the 16-bit or the 32-bit number format;
    // nothing when the bytes are not one.
    static std::optional<TerminfoEntry> parse(std::string_view bytes);

    // The capability's string as written in the entry (parameters unexpanded);
    // nothing when the terminal lacks it.
    std::optional<std::string> string(TerminfoString which) const;

private:
    std::vector<std::optional<std::string>> strings_;
};

// Where the entry for `term` is looked for, in order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (an empty part meaning the system's folders), then the
// system's folders.  Nothing for a name that could leave those folders.
std::vector<std::string> terminfo_places(std::string_view term, const char* terminfo, const char* home,
                                         const char* terminfo_dirs);

// The first entry found and readable at those places.
std::optional<TerminfoEntry> load_terminfo(std::string_view term);

}  // namespace korvela
