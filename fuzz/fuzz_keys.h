#pragma once

// Turns fuzz bytes into key presses for the headless back-end: a small
// alphabet of the keys that matter to the lesson, so that the fuzzer gets
// far into it, plus the stop key, editing keys, function keys and a
// character outside ASCII.

#include <cstddef>
#include <cstdint>

#include "console/backends/headless/headless_backend.h"
#include "console/key_text.h"

namespace korvela::fuzzing {

inline void script_keys(HeadlessBackend& backend, const std::uint8_t* data, std::size_t size) {
    static const char* const characters[] = {"S", "Z", "Q", "A", "\r", "\r", "\r", "1", "2", "3", "4", "5",
                                             "0", "9", "O", "P", "B", ".", ",", " ", "\b", "\x1b", "s",
                                             "\xc3\xa9", "\"", "E", "&", "H", "-", "\t"};
    constexpr std::size_t character_count = sizeof characters / sizeof characters[0];
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (byte < 8 * character_count) {
            backend.type(characters[byte % character_count]);
        } else if (byte < 245) {
            backend.press_key(scan::left);
        } else if (byte < 250) {
            backend.press_key(scan::f1 + byte % 9);
        } else if (byte < 254) {
            backend.press_stop_key();
        } else {
            backend.request_leave();
        }
    }
}

}  // namespace korvela::fuzzing
