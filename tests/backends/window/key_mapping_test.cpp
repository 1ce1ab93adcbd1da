// Which window key presses reach the program, and as what.

#include "backends/window/key_mapping.h"

#include <gtest/gtest.h>

#include <string>

#include "console/key_text.h"

namespace korvela {
namespace {

// Checks how window input becomes console events along two paths. Key-downs go through
// action_for_key, which answers with an event, a full-screen toggle or nothing; typed text goes
// through text_input_events, which gives one character event per code point. A key that types text
// must give "none" on the first path, since the second reports it. describe() flattens an action
// into a short string, so tables can hold plain expectations and a failure prints readably.
std::string describe(const KeyAction& action) {
    switch (action.kind) {
        case KeyAction::Kind::none: return "none";
        case KeyAction::Kind::toggle_fullscreen: return "fullscreen";
        case KeyAction::Kind::input: break;
    }
    // Only Kind::input gets this far; the event says nothing for the other two kinds, so it is not
    // looked at for them.
    switch (action.event.kind) {
        case InputEvent::Kind::character: return "char " + std::to_string(action.event.character);
        case InputEvent::Kind::key: return "key " + std::to_string(action.event.scan_code);
        case InputEvent::Kind::stop_key: return "stop";
        case InputEvent::Kind::leave: return "leave";
    }
    return "?";
}

TEST(KeyMapping, MapsKeysThatTypeNoTextToTheirEvents) {
    struct Case {
        SDL_Keycode key;
        Uint16 modifiers;
        std::string expected;
    };
    // Tab shows why modifiers are part of each case: alone it is character 9, with Shift it
    // becomes a key with scan code 15. Shift changes nothing for Enter.
    const Case cases[] = {
        {SDLK_RETURN, KMOD_NONE, "char 13"},
        {SDLK_KP_ENTER, KMOD_NONE, "char 13"},
        {SDLK_RETURN, KMOD_LSHIFT, "char 13"},
        {SDLK_BACKSPACE, KMOD_NONE, "char 8"},
        {SDLK_ESCAPE, KMOD_NONE, "char 27"},
        {SDLK_TAB, KMOD_NONE, "char 9"},
        {SDLK_TAB, KMOD_RSHIFT, "key 15"},
        {SDLK_UP, KMOD_NONE, "key 72"},
        {SDLK_LEFT, KMOD_NONE, "key 75"},
        {SDLK_RIGHT, KMOD_NONE, "key 77"},
        {SDLK_DOWN, KMOD_LSHIFT, "key 80"},
        {SDLK_HOME, KMOD_NONE, "key 71"},
        {SDLK_END, KMOD_NONE, "key 79"},
        {SDLK_PAGEUP, KMOD_NONE, "key 73"},
        {SDLK_PAGEDOWN, KMOD_NONE, "key 81"},
        {SDLK_INSERT, KMOD_NONE, "key 82"},
        {SDLK_DELETE, KMOD_NONE, "key 83"},
        {SDLK_F1, KMOD_NONE, "key 59"},
        {SDLK_F5, KMOD_NONE, "key 63"},
        {SDLK_F9, KMOD_NONE, "key 67"},
        {SDLK_F12, KMOD_NONE, "key 134"},
        // The keypad steers with Num Lock off; with it on, its digits come as text.
        {SDLK_KP_8, KMOD_NONE, "key 72"},
        {SDLK_KP_2, KMOD_NONE, "key 80"},
        {SDLK_KP_PERIOD, KMOD_NONE, "key 83"},
        {SDLK_KP_8, KMOD_NUM, "none"},
        {SDLK_KP_5, KMOD_NONE, "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(action_for_key(c.key, c.modifiers)), c.expected)
            << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
    }
}

TEST(KeyMapping, F10IsTheStopKeyWhateverIsHeldWithIt) {
    // Combining two SDL modifier constants with | gives a plain integer, so the table holds int
    // and the loop narrows each entry to the Uint16 that action_for_key takes.
    const int held[] = {KMOD_NONE,  KMOD_LSHIFT, KMOD_RSHIFT, KMOD_LCTRL,
                        KMOD_RCTRL, KMOD_LALT,   KMOD_RALT,   KMOD_LCTRL | KMOD_LSHIFT,
                        KMOD_CAPS,  KMOD_NUM};
    for (const int h : held) {
        const auto modifiers = static_cast<Uint16>(h);
        EXPECT_EQ(describe(action_for_key(SDLK_F10, modifiers)), "stop") << "modifiers " << modifiers;
    }
}

TEST(KeyMapping, AltEnterAndF11ToggleFullScreenAndAreNotReported) {
    EXPECT_EQ(describe(action_for_key(SDLK_RETURN, KMOD_LALT)), "fullscreen");
    EXPECT_EQ(describe(action_for_key(SDLK_RETURN, KMOD_RALT)), "fullscreen");
    EXPECT_EQ(describe(action_for_key(SDLK_KP_ENTER, KMOD_LALT)), "fullscreen");
    EXPECT_EQ(describe(action_for_key(SDLK_F11, KMOD_NONE)), "fullscreen");
    EXPECT_EQ(describe(action_for_key(SDLK_F11, KMOD_LSHIFT)), "fullscreen");
}

TEST(KeyMapping, KeysThatTypeTextAreLeftToTheirTextInput) {
    // Reporting these from the key-down too would make every letter count twice.
    for (const SDL_Keycode key : {SDLK_a, SDLK_s, SDLK_z, SDLK_1, SDLK_SPACE, SDLK_COMMA, SDLK_QUOTE, SDLK_KP_7}) {
        // Num Lock is passed for the sake of SDLK_KP_7: keypad digits arrive as text only while it
        // is on.
        EXPECT_EQ(describe(action_for_key(key, KMOD_NUM)), "none") << SDL_GetKeyName(key);
    }
    EXPECT_EQ(describe(action_for_key(SDLK_s, KMOD_LSHIFT)), "none");
    EXPECT_EQ(describe(action_for_key(SDLK_LSHIFT, KMOD_LSHIFT)), "none");
    EXPECT_EQ(describe(action_for_key(SDLK_CAPSLOCK, KMOD_NONE)), "none");
}

TEST(TextInput, EveryCodePointIsOneCharacter) {
    struct Case {
        std::string text;
        std::u32string expected;
    };
    const Case cases[] = {
        {"S", U"S"},
        {"s", U"s"},
        {"Ab,1", U"Ab,1"},
        {"\xC3\xA9", U"\u00E9"},              // e acute: two bytes, one character
        {"\xE2\x82\xAC", U"\u20AC"},          // euro sign: three bytes
        {"\xF0\x9F\x99\x82", U"\U0001F642"},  // four bytes
        {"a\xC3\xA9z", U"a\u00E9z"},
        {"", U""},
    };
    for (const Case& c : cases) {
        std::u32string got;
        // The pieces are joined in the order they come, so a lost, doubled or swapped code point
        // shows in the comparison. The euro sign's three bytes must add exactly one element to
        // got.
        for (const InputEvent& event : text_input_events(c.text)) {
            EXPECT_EQ(event.kind, InputEvent::Kind::character);
            got += event.character;
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(TextInput, ControlCharactersAreLeftToKeyDownEvents) {
    EXPECT_TRUE(text_input_events("\r").empty());
    // Tab, Escape and 127 in one string: a single one let through would make the result non-empty.
    // Tab and Escape already come from their key-downs as characters 9 and 27, so passing them
    // here would report them twice.
    EXPECT_TRUE(text_input_events("\t\x1b\x7f").empty());
}

}  // namespace
}  // namespace korvela
