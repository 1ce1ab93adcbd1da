#pragma once

#include <SDL.h>

#include <string_view>
#include <vector>

#include "console/backend.h"

// What a key press in the window means.  Keys that type a character come
// only from text input (so Shift, Caps Lock and the layout count, and a
// press is never reported twice); key-down events give the keys that type
// nothing: Enter, Backspace, Esc, Tab, arrows, function keys, the stop key.

namespace korvela {

struct KeyAction {
    enum class Kind {
        none,               // nothing to report (its text input, if any, reports it)
        input,              // report event
        toggle_fullscreen,  // Alt+Enter, F11: handled by the window, never reported
    };
    Kind kind = Kind::none;
    InputEvent event{InputEvent::Kind::character};
};

KeyAction action_for_key(SDL_Keycode key, Uint16 modifiers);

// One character event per code point of a text input event's UTF-8.
std::vector<InputEvent> text_input_events(std::string_view utf8_text);

}  // namespace korvela
