/*
 * Starts from the defaults and, when there is a terminfo entry, replaces each ability with what
 * the entry lists.
 */
#include "backends/terminal/terminal_abilities.h"

namespace korvela {

TerminalAbilities terminal_abilities(std::string_view term, const std::optional<TerminfoEntry>& entry) {
    TerminalAbilities abilities;
    if (term == "dumb") abilities.addresses_cursor = false;
    if (!entry) return abilities;
    // The whole string must be equal: an ability that is absent, or listed with anything extra
    // such as padding, counts as missing, and the writer does without it.
    const auto is = [&](TerminfoString which, std::string_view form) { return entry->string(which) == form; };
    abilities.addresses_cursor = entry->string(TerminfoString::cursor_address).has_value();
    abilities.clears_to_line_end = is(TerminfoString::clr_eol, "\x1b[K");
    abilities.moves_right = is(TerminfoString::parm_right_cursor, "\x1b[%p1%dC");
    abilities.erases_characters = is(TerminfoString::erase_chars, "\x1b[%p1%dX");
    abilities.repeats = is(TerminfoString::repeat_char, "%p1%c\x1b[%p2%{1}%-%db");
    return abilities;
}

}  // namespace korvela
