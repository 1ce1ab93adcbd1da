#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"

// Turns the bytes a terminal sends into input events.  Pure: bytes and the
// time they arrived go in, events come out, so every case can be tested
// without a terminal.
//
// An Esc byte alone cannot be told from the start of an escape sequence
// until the terminal has been quiet for a moment; bytes that may still be
// the start of something are held until more arrive or the gap has passed.

namespace korvela {

class KeyDecoder {
public:
    // How long the terminal must stay quiet after an Esc before it counts as
    // the Esc key rather than the start of a sequence.
    static constexpr std::chrono::milliseconds quiet_gap{30};

    // Bytes that arrived at `now`.  Held bytes whose gap has passed are
    // settled first, as if elapse(now) had been called.
    std::vector<InputEvent> feed(std::string_view bytes, MonotonicClock::time_point now);

    // Time has passed with no bytes: held bytes whose gap is over are
    // settled (a lone Esc becomes the Esc key, a cut-off sequence is dropped).
    std::vector<InputEvent> elapse(MonotonicClock::time_point now);

    // When elapse() next has something to settle; nothing when no byte is held.
    std::optional<MonotonicClock::time_point> deadline() const;

    // Whether Ctrl+L came since the last call: as in other terminal
    // programs, it asks for the whole screen again, after something else
    // wrote over it.  It is no key for the lesson.
    static constexpr char redraw_key = 0x0c;
    bool take_redraw_request();

private:
    void decode_complete(std::vector<InputEvent>& out);
    void settle(std::vector<InputEvent>& out);

    std::string held_;
    bool redraw_asked_ = false;
    MonotonicClock::time_point last_byte_{};
};

}  // namespace korvela
