#pragma once

#include <optional>
#include <string_view>

#include "console/backend.h"

// The table of escape sequences terminals send for named keys.  Each
// sequence is reduced to one form, its introducer ("[" for CSI, "O" for
// SS3, "[[" for the Linux console's F1..F5), the first number (1 when there
// is none) and the final byte; modifier numbers after a ";" are ignored,
// so Shift+F10 and F10 are the same key.

namespace korvela {

struct KeySequence {
    std::string_view introducer;
    int number;
    char final_byte;
};

// The event for a sequence, or nothing when the table does not know it.
std::optional<InputEvent> lookup_key_sequence(const KeySequence& sequence);

}  // namespace korvela
