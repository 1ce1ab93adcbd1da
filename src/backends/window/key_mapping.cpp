/*
 * Translates SDL's keyboard input into the console's input events by two separate paths.
 * action_for_key() takes key-down events: a switch settles the keys that depend on modifiers or
 * have a fixed meaning, then two tables turn navigation and function keys into scan codes.
 * text_input_events() takes typed text, and each path leaves out what the other reports, so that
 * one press does not count twice.
 */
#include "backends/window/key_mapping.h"

#include <array>
#include <utility>

#include "console/key_text.h"
#include "console/utf8.h"

namespace korvela {

namespace {

KeyAction character(char32_t ch) { return {KeyAction::Kind::input, {InputEvent::Kind::character, ch, 0}}; }
KeyAction named(int scan_code) { return {KeyAction::Kind::input, {InputEvent::Kind::key, 0, scan_code}}; }

// F10 and F11 are missing because the switch in action_for_key() answers them before this table is
// searched.
constexpr std::array<std::pair<SDL_Keycode, int>, 20> named_keys{{
    {SDLK_UP, scan::up},          {SDLK_DOWN, scan::down},
    {SDLK_LEFT, scan::left},      {SDLK_RIGHT, scan::right},
    {SDLK_HOME, scan::home},      {SDLK_END, scan::end},
    {SDLK_PAGEUP, scan::page_up}, {SDLK_PAGEDOWN, scan::page_down},
    {SDLK_INSERT, scan::insert},  {SDLK_DELETE, scan::del},
    {SDLK_F1, scan::f1},          {SDLK_F2, scan::f1 + 1},
    {SDLK_F3, scan::f1 + 2},      {SDLK_F4, scan::f1 + 3},
    {SDLK_F5, scan::f1 + 4},      {SDLK_F6, scan::f1 + 5},
    {SDLK_F7, scan::f1 + 6},      {SDLK_F8, scan::f1 + 7},
    {SDLK_F9, scan::f1 + 8},      {SDLK_F12, scan::f12},
}};

// The keypad's navigation keys; with Num Lock on they type digits instead,
// which arrive as text input.
constexpr std::array<std::pair<SDL_Keycode, int>, 10> keypad_keys{{
    {SDLK_KP_8, scan::up},
    {SDLK_KP_2, scan::down},
    {SDLK_KP_4, scan::left},
    {SDLK_KP_6, scan::right},
    {SDLK_KP_7, scan::home},
    {SDLK_KP_1, scan::end},
    {SDLK_KP_9, scan::page_up},
    {SDLK_KP_3, scan::page_down},
    {SDLK_KP_0, scan::insert},
    {SDLK_KP_PERIOD, scan::del},
}};

}  // namespace

KeyAction action_for_key(SDL_Keycode key, Uint16 modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    switch (key) {
        case SDLK_F10: return {KeyAction::Kind::input, {InputEvent::Kind::stop_key, 0, 0}};
        case SDLK_F11: return {KeyAction::Kind::toggle_fullscreen};
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Alt is tested first, so Alt+Enter changes the window and no character 13 reaches the
            // program.
            if (alt) return {KeyAction::Kind::toggle_fullscreen};
            return character(13);
        case SDLK_BACKSPACE: return character(8);
        case SDLK_ESCAPE: return character(27);
        case SDLK_TAB: return shift ? named(scan::shift_tab) : character(9);
        default: break;
    }
    for (const auto& [code, scan_code] : named_keys) {
        if (code == key) return named(scan_code);
    }
    if ((modifiers & KMOD_NUM) == 0) {
        for (const auto& [code, scan_code] : keypad_keys) {
            if (code == key) return named(scan_code);
        }
    }
    // A letter key ends here with Kind::none; its character comes through text_input_events().
    return {};
}

std::vector<InputEvent> text_input_events(std::string_view utf8_text) {
    std::vector<InputEvent> events;
    // The loop has no step of its own: it relies on utf8::next() to move pos forward.
    for (std::size_t pos = 0; pos < utf8_text.size();) {
        const char32_t ch = utf8::next(utf8_text, pos);
        // Without this, a text event carrying character 13 would repeat the Enter that
        // action_for_key() already gave.
        if (ch < 32 || ch == 127) continue;  // control characters come from key-down events
        events.push_back({InputEvent::Kind::character, ch, 0});
    }
    return events;
}

}  // namespace korvela
