/*
 * Parses a string of pen commands and carries each one out on the Screen at once, so nothing is
 * checked ahead and nothing is undone. The loop takes a letter, has read_count read the number
 * behind it, and turns a move into a new pen position and perhaps a line. Pen position and colour
 * stay in the Screen after the call, but a pending B is dropped when the string ends.
 */
#include "console/draw_language.h"

#include <algorithm>

namespace korvela {

namespace {

// Far enough off the screen to be invisible, near enough never to overflow.
constexpr long long pen_limit = 1'000'000'000LL;

bool is_separator(char ch) { return ch == ' ' || ch == ',' || ch == ';' || ch == '\t'; }

// The optional whole number after a command letter; 1 when none stands.
long long read_count(std::string_view text, std::size_t& pos, bool& present) {
    // The cap applies at every digit, so no intermediate value exceeds 10,000,000,009 and a long
    // run of digits cannot overflow.
    long long value = 0;
    present = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        present = true;
        value = std::min(value * 10 + (text[pos] - '0'), pen_limit);
        ++pos;
    }
    return present ? value : 1;
}

}  // namespace

bool run_draw_commands(Screen& screen, std::string_view commands) {
    bool blank_move = false;
    std::size_t pos = 0;
    while (pos < commands.size()) {
        const char letter = commands[pos];
        if (is_separator(letter)) {
            ++pos;
            continue;
        }
        ++pos;
        const char command = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
        // B reads no number: in "B5" the 5 is taken as a command and the run ends with false.
        if (command == 'B') {
            blank_move = true;
            continue;
        }
        bool present = false;
        const long long count = read_count(commands, pos, present);
        long long dx = 0;
        long long dy = 0;
        switch (command) {
            case 'U': dy = -count; break;
            case 'D': dy = count; break;
            case 'L': dx = -count; break;
            case 'R': dx = count; break;
            case 'C':
                screen.pen_colour = count == 0 ? 0 : 1;
                blank_move = false;
                continue;
            default: return false;
        }
        const long long x = std::clamp(screen.pen_x + dx, -pen_limit, pen_limit);
        const long long y = std::clamp(screen.pen_y + dy, -pen_limit, pen_limit);
        if (!blank_move) screen.draw_line(screen.pen_x, screen.pen_y, x, y, screen.pen_colour);
        screen.pen_x = x;
        screen.pen_y = y;
        blank_move = false;
    }
    return true;
}

}  // namespace korvela
