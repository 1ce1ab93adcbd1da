/*
 * Turns a reduced escape sequence into the input event for its key by searching a constant table
 * from the top. The key decoder first cuts the bytes into introducer, number and final byte, and
 * rewrites rxvt's modifier endings to ~, so those keys need no entries of their own. Several
 * sequences may lead to one event, because terminals differ in what they send for the same key.
 */
#include "backends/terminal/key_sequences.h"

#include <array>

#include "console/key_text.h"

namespace korvela {

namespace {

// One row of the table. The introducer is a view of a string literal, so it stays valid for the
// whole run.
struct Entry {
    KeySequence sequence;
    InputEvent event;
};

// The 0 fills the character's place, since a named key carries a scan code instead. The table
// counts F2 to F9 up from scan::f1, so those codes must be consecutive.
constexpr InputEvent key(int scan_code) { return {InputEvent::Kind::key, 0, scan_code}; }
// F10 gives this event rather than a scan code, with or without Shift: 21 and 34 before ~ both
// lead here.
constexpr InputEvent stop{InputEvent::Kind::stop_key};
// The same event the decoder gives for a carriage return, so the keypad's Enter acts like the main
// one.
constexpr InputEvent enter{InputEvent::Kind::character, 13};

// xterm and tmux send the numbered forms with an optional ";modifier";
// rxvt and the Linux console send Shift+F3..F10 as the numbers 25..34.
constexpr std::array table{
    Entry{{"[", 1, '~'}, key(scan::home)},
    Entry{{"[", 2, '~'}, key(scan::insert)},
    Entry{{"[", 3, '~'}, key(scan::del)},
    Entry{{"[", 4, '~'}, key(scan::end)},
    Entry{{"[", 5, '~'}, key(scan::page_up)},
    Entry{{"[", 6, '~'}, key(scan::page_down)},
    Entry{{"[", 7, '~'}, key(scan::home)},  // rxvt
    Entry{{"[", 8, '~'}, key(scan::end)},   // rxvt
    Entry{{"[", 11, '~'}, key(scan::f1)},
    Entry{{"[", 12, '~'}, key(scan::f1 + 1)},
    Entry{{"[", 13, '~'}, key(scan::f1 + 2)},
    Entry{{"[", 14, '~'}, key(scan::f1 + 3)},
    Entry{{"[", 15, '~'}, key(scan::f1 + 4)},
    Entry{{"[", 17, '~'}, key(scan::f1 + 5)},
    Entry{{"[", 18, '~'}, key(scan::f1 + 6)},
    Entry{{"[", 19, '~'}, key(scan::f1 + 7)},
    Entry{{"[", 20, '~'}, key(scan::f1 + 8)},
    Entry{{"[", 21, '~'}, stop},
    Entry{{"[", 23, '~'}, key(scan::f11)},
    Entry{{"[", 24, '~'}, key(scan::f12)},
    Entry{{"[", 25, '~'}, key(scan::f1 + 2)},
    Entry{{"[", 26, '~'}, key(scan::f1 + 3)},
    Entry{{"[", 28, '~'}, key(scan::f1 + 4)},
    Entry{{"[", 29, '~'}, key(scan::f1 + 5)},
    Entry{{"[", 31, '~'}, key(scan::f1 + 6)},
    Entry{{"[", 32, '~'}, key(scan::f1 + 7)},
    Entry{{"[", 33, '~'}, key(scan::f1 + 8)},
    Entry{{"[", 34, '~'}, stop},
    Entry{{"[", 233, 'z'}, stop},  // xterm's other function-key mode
    Entry{{"[", 1, 'A'}, key(scan::up)},
    Entry{{"[", 1, 'B'}, key(scan::down)},
    Entry{{"[", 1, 'C'}, key(scan::right)},
    Entry{{"[", 1, 'D'}, key(scan::left)},
    Entry{{"[", 1, 'H'}, key(scan::home)},
    Entry{{"[", 1, 'F'}, key(scan::end)},
    Entry{{"[", 1, 'Z'}, key(scan::shift_tab)},
    Entry{{"[", 1, 'P'}, key(scan::f1)},  // xterm's modified F1..F4: CSI 1;2P
    Entry{{"[", 1, 'Q'}, key(scan::f1 + 1)},
    Entry{{"[", 1, 'R'}, key(scan::f1 + 2)},
    Entry{{"[", 1, 'S'}, key(scan::f1 + 3)},
    Entry{{"[", 1, 'a'}, key(scan::up)},  // rxvt's Shift+arrows
    Entry{{"[", 1, 'b'}, key(scan::down)},
    Entry{{"[", 1, 'c'}, key(scan::right)},
    Entry{{"[", 1, 'd'}, key(scan::left)},
    Entry{{"[[", 1, 'A'}, key(scan::f1)},  // the Linux console's F1..F5
    Entry{{"[[", 1, 'B'}, key(scan::f1 + 1)},
    Entry{{"[[", 1, 'C'}, key(scan::f1 + 2)},
    Entry{{"[[", 1, 'D'}, key(scan::f1 + 3)},
    Entry{{"[[", 1, 'E'}, key(scan::f1 + 4)},
    Entry{{"O", 1, 'A'}, key(scan::up)},  // cursor keys in application mode
    Entry{{"O", 1, 'B'}, key(scan::down)},
    Entry{{"O", 1, 'C'}, key(scan::right)},
    Entry{{"O", 1, 'D'}, key(scan::left)},
    Entry{{"O", 1, 'H'}, key(scan::home)},
    Entry{{"O", 1, 'F'}, key(scan::end)},
    Entry{{"O", 1, 'P'}, key(scan::f1)},
    Entry{{"O", 1, 'Q'}, key(scan::f1 + 1)},
    Entry{{"O", 1, 'R'}, key(scan::f1 + 2)},
    Entry{{"O", 1, 'S'}, key(scan::f1 + 3)},
    Entry{{"O", 1, 'M'}, enter},          // the keypad's Enter
    Entry{{"O", 1, 'a'}, key(scan::up)},  // rxvt's Ctrl+arrows
    Entry{{"O", 1, 'b'}, key(scan::down)},
    Entry{{"O", 1, 'c'}, key(scan::right)},
    Entry{{"O", 1, 'd'}, key(scan::left)},
};

}  // namespace

// ESC [ 1 ; 2 P arrives as "[", 1, P and gives F1; ESC [ 0 A arrives with the number 0, equals no
// entry and gives nothing. The decoder still consumes an unknown sequence, so its bytes are not
// read as typed characters.
std::optional<InputEvent> lookup_key_sequence(const KeySequence& sequence) {
    for (const Entry& entry : table) {
        // All three parts must match: A means Up after "[" or "O", but F1 after "[[".
        if (entry.sequence.introducer == sequence.introducer && entry.sequence.number == sequence.number &&
            entry.sequence.final_byte == sequence.final_byte) {
            return entry.event;
        }
    }
    return std::nullopt;
}

}  // namespace korvela
