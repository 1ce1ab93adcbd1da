#pragma once

#include <optional>
#include <string_view>

#include "backends/terminal/terminfo.h"

// What the running terminal can do beyond plain cursor addressing, each
// used only when its terminfo entry lists it in the form the writer sends.

namespace korvela {

struct TerminalAbilities {
    bool addresses_cursor = true;     // cup: without it the lesson cannot be shown
    bool clears_to_line_end = false;  // el, CSI K
    bool moves_right = false;         // cuf, CSI n C
    bool erases_characters = false;   // ech, CSI n X
    bool repeats = false;             // rep, CSI n b

    bool operator==(const TerminalAbilities&) const = default;
};

// From the entry for `term`.  Without an entry (TERM unset, or a name the
// system does not know) the terminal is taken to address its cursor and
// nothing more, which is what every terminal the lesson ever ran in did;
// a terminal called dumb never can.
TerminalAbilities terminal_abilities(std::string_view term, const std::optional<TerminfoEntry>& entry);

}  // namespace korvela
