#pragma once

#include <string>
#include <string_view>

namespace korvela {

// `text` fit to show on a terminal or a screen, whatever a file or a path
// held: control characters (C0, DEL and C1), a byte-order mark and bytes
// that are no UTF-8 as \xHH, so that nothing reaches a terminal as a
// command and nothing invisible hides in a message.
std::string shown_safely(std::string_view text);

}  // namespace korvela
