#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/pause.h"
#include "console/screen.h"
#include "console/stop_key.h"

// The one layer through which the program shows anything, reads keys,
// sounds the bell and reads the clock.
//
// Stop points.  Every operation that shows, reads keys, waits, sounds or
// reads the clock (each pass of a pause, too) may throw StopKeyFired
// (console/control.h) before it does anything: the armed stop key was
// pressed, and the score summary takes the place of whatever called.  Only the
// step loop catches it.  So a caller treats every Console call as a place
// where it may be left for good: what must count even if the key comes (a
// text done, a typed line) is stored before the next call, never after it
// (input_line_into stores, then stops).  show_at_once, the error report
// and the reset for start never stop.

namespace korvela {

// What input_line gives of a typed line: leading blanks and tabs skipped,
// then a quoted text, or everything up to the first comma.
std::string returned_text(std::string_view typed);

// Keys kept typed ahead at most: a screenful of them.
inline constexpr std::size_t longest_type_ahead = 80 * 25;

class Console final : private InputSink {
public:
    explicit Console(Backend& backend);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Screen and text
    void set_graphics_screen();
    void clear_screen();
    void move_to(int row, int column);
    void print_text(std::string_view text);
    void print_number(double value);
    void new_line();
    void tab_to(int column);
    std::string spaces(int count);
    std::string format_number(double value);

    // Drawing
    void draw(std::string_view commands);

    // Names the row the user is working on, for a screen reader; shows
    // nothing.
    void show_focus(int row);

    // Keyboard and stop key
    std::string poll_key();
    std::string input_line(std::string_view prompt);
    void arm_stop_key(int handler);

    // input_line, then the caller's store, then the stop point that follows
    // every stored line: the one safe order, in one place.
    std::string& input_line_into(std::string& slot, std::string_view prompt);

    // The next key typed: poll_key, and between two empty polls a sleep
    // until input arrives, so an idle program uses no CPU.
    std::string next_key();

    // Sound, pauses and clock
    void ring_bell();
    void busy_pause(long passes);
    std::string today_text();
    std::string time_text();

    // A line of its own, shown with no stop point: a report that must be on
    // the screen whatever key comes (a failed save's).
    void show_at_once(std::string_view line);

    // Ending
    [[noreturn]] void end_program();

    // "Error" and the number on the screen (with a few words of cause), then
    // the program ends as end_program does, with exit status 1; the same
    // line goes out again once the display is back.
    [[noreturn]] void error_report(int error_number);

    // What ending with status 0 would leave undone, as the line to show
    // once the display is back: then the program ends with exit status 1
    // and that line.  Empty: nothing.
    void set_unfinished(std::string report) { unfinished_ = std::move(report); }
    // Where this run's work was last kept, for the line a program ended
    // from outside (its display lost) leaves; empty: nowhere yet.
    void set_saved_to(std::string where) { saved_to_ = std::move(where); }

    // The reset step of start-up: stop key unarmed with its pending press and
    // handler forgotten, nothing left unfinished.
    void reset_for_start();

    const Screen& screen() const { return screen_; }
    StopKey::State stop_key_state() const { return stop_key_.state(); }

private:
    void take(const InputEvent& event) override;
    void stop_point();
    void pump_input(std::optional<MonotonicClock::time_point> deadline, WaitContext context);
    void present_if_changed();
    std::string next_typed_key();
    void leave_if_requested();
    void wait_for_key_press();
    void keep_typed_ahead(std::string key);

    // The writing rules without a stop point.
    void write_character(char32_t ch);
    void write_text(std::string_view text);
    void line_end();
    void check_cell(int row, int column);

    [[noreturn]] void finish(int status, std::string report);

    Backend& backend_;
    Screen screen_;
    StopKey stop_key_;
    bool leave_requested_ = false;
    bool ending_ = false;  // ended from outside: no pauses, no waits for keys
    std::deque<std::string> type_ahead_;
    std::uint64_t presented_revision_ = ~std::uint64_t{0};
    std::uint64_t scroll_count_ = 0;
    std::string unfinished_;
    std::string saved_to_;
    bool graphics_screen_ = false;
};

// A text that fits in one row without reaching its last column: a longer
// one keeps its end (a path's file name) behind "...".
std::string fitted_to_row(std::string_view text);

// move_to, print_text and new_line: how most screens write a line.
void show_line(Console& console, int row, int column, std::string_view text);

}  // namespace korvela
