#pragma once

// Turns fuzz bytes into key presses for the headless back-end: a small
// alphabet of the keys that matter to the lesson, so that the fuzzer gets
// far into it, plus the stop key, editing keys, function keys and a
// character outside ASCII.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backends/headless/headless_backend.h"
#include "console/key_text.h"

namespace korvela::fuzzing {

struct Key {
    enum class Kind { character, left, function, stop, leave };
    Kind kind;
    std::string_view character;  // UTF-8, for a character
    int scan_code = 0;           // for a function key
};

inline Key key_for(std::uint8_t byte) {
    static constexpr std::string_view characters[] = {"S",  "Z",    "Q", "A",        "\r", "\r", "\r", "1", "2", "3",
                                                      "4",  "5",    "0", "9",        "O",  "P",  "B",  ".", ",", " ",
                                                      "\b", "\x1b", "s", "\xc3\xa9", "\"", "E",  "&",  "H", "-", "\t"};
    constexpr std::size_t character_count = sizeof characters / sizeof characters[0];
    if (byte < 8 * character_count) return {Key::Kind::character, characters[byte % character_count]};
    if (byte < 245) return {Key::Kind::left, {}, scan::left};
    if (byte < 250) return {Key::Kind::function, {}, scan::f1 + byte % 9};
    if (byte < 254) return {Key::Kind::stop, {}};
    return {Key::Kind::leave, {}};
}

inline void script_keys(HeadlessBackend& backend, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const Key key = key_for(data[i]);
        switch (key.kind) {
            case Key::Kind::character: backend.type(key.character); break;
            case Key::Kind::left:
            case Key::Kind::function: backend.press_key(key.scan_code); break;
            case Key::Kind::stop: backend.press_stop_key(); break;
            case Key::Kind::leave: backend.request_leave(); break;
        }
    }
}

}  // namespace korvela::fuzzing
