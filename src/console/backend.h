#pragma once

#include <chrono>
#include <optional>

#include "console/screen.h"

// What the console needs of a display, keyboard, tone generator and clock.
// Each back-end (the window, the terminal, the page's and the headless one)
// implements it; none of them knows the lesson.

namespace korvela {

using MonotonicClock = std::chrono::steady_clock;

// A press as the back-end saw it.  Named keys and typed characters stay
// apart until the console turns them into key texts.
struct InputEvent {
    enum class Kind {
        character,  // a key that produced a character: letters, digits, Enter 13, Esc 27, Backspace 8, Tab 9
        key,        // a key that produced none: scan_code says which (72 up, 75 left, 77 right, 80 down, ...)
        stop_key,   // F10, with or without Shift, Ctrl or Alt
        leave,      // the user asked to leave: Ctrl+C in a terminal, the window closed
    };
    Kind kind;
    char32_t character = 0;
    int scan_code = 0;
    // leave: the program is being ended from outside (SIGTERM, a hang-up):
    // nobody waits for its pauses, and it ends once the scores are saved.
    bool at_once = false;
};

class InputSink {
public:
    virtual void take(const InputEvent& event) = 0;

protected:
    ~InputSink() = default;
};

// Why the console is waiting; the headless back-end uses it to decide when
// scripted input arrives, the real ones ignore it.
struct WaitContext {
    enum class Reason {
        poll,   // poll_key looking without waiting
        key,    // a key wait: the program has nothing to do until a key comes
        pause,  // busy_pause
    };
    Reason reason;
    long pause_passes = 0;        // the length of the running pause, in passes
    bool stop_key_armed = false;  // leaving now would lose what the score summary saves
};

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

// Reads the system's local date and time.
LocalTime system_local_time();

class Backend {
public:
    virtual ~Backend() = default;

    // Shows the screen.  Called whenever it changed, before every wait.
    virtual void present(const Screen& screen) = 0;

    // Hands every input event that has arrived to sink; when none has, waits
    // for one until the deadline (no deadline: until an event comes).
    // Returns as soon as at least one event was handed over or the deadline
    // passed.  A deadline in the past makes it a plain look.
    virtual void wait_for_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext& context,
                                InputSink& sink) = 0;

    // Queues a tone and returns at once.
    virtual void queue_tone(int frequency_hz, std::chrono::milliseconds length) = 0;

    // Waits until every queued tone has sounded.
    virtual void drain_tones() = 0;

    // Brings back the display as it was before the program started.  Called
    // once, when the program ends.
    virtual void restore_display() = 0;

    // Writes a line where the user will see it after the display is back
    // (the error report); standard error for the real back-ends.
    virtual void report_after_restore(const char* line);

    // Whether the display went away while the program ran (the X server
    // ended, say): the program then ends with display_lost_status.
    virtual bool lost_display() const { return false; }

    virtual MonotonicClock::time_point now() { return MonotonicClock::now(); }
    virtual LocalTime local_time() { return system_local_time(); }
};

}  // namespace korvela
