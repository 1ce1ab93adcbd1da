#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/pause.h"
#include "console/score_file_format.h"
#include "console/score_storage.h"
#include "console/screen.h"
#include "console/stop_key.h"

// The one layer through which the program shows anything, reads keys,
// sounds the bell, reads the clock and writes the score file.
//
// Stop points.  Every operation that shows, reads keys, waits, sounds or
// reads the clock (each pass of a pause, too) may throw StopKeyFired
// (console/control.h) before it does anything: the armed stop key was
// pressed, and the stop flow takes the place of whatever called.  Only the
// step loop catches it.  So a caller treats every Console call as a place
// where it may be left for good: what must count even if the key comes (a
// text done, a typed line) is stored before the next call, never after it
// (input_line_into stores, then stops).  The score-file operations, the
// error report and the reset for start never stop, and while a score file
// is open nothing does: a file is never left half-written.

namespace korvela {

// What input_line gives of a typed line: leading blanks and tabs skipped,
// then a quoted text, or everything up to the first comma.
std::string returned_text(std::string_view typed);

// Thrown by the score-file operations when the file cannot be written, once
// the report is on the screen.  An old file of that name is as it was.
struct ScoreFileFailed {
    std::string report;    // "Error 61 disk full"
    std::string location;  // the full path (or what stands for one)
};

// Keys kept typed ahead at most: a screenful of them.
inline constexpr std::size_t longest_type_ahead = 80 * 25;

class Console final : private InputSink {
public:
    // The storage is where score files go: a folder, the browser, a platform.
    Console(Backend& backend, std::unique_ptr<ScoreStorage> storage);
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

    // The key waits call poll_key in a loop; between two empty polls they
    // sleep here until input arrives, so an idle program uses no CPU.
    void wait_for_key_press();

    // Sound, pauses and clock
    void ring_bell();
    void busy_pause(long passes);
    std::string today_text();
    std::string time_text();

    // Score file.  A failure shows the error report's line and where the
    // file was to go, then throws ScoreFileFailed; the program goes on.
    void open_score_file(std::string_view name);
    void write_field(std::string_view text);
    void next_zone();
    void end_record();
    // False when the name was another student's by the time the file was
    // to take it: nothing of the file is left, and the save tries another.
    bool close_score_file();
    // After a false close: what held the name's lock, when that is why.
    const std::string& score_file_locked_by() const { return score_file_locked_by_; }

    // The lesson's progress, handed to the storage.  A failure is shown as a
    // save's is, and throws ScoreFileFailed.
    void tell_progress(const LessonProgress& progress);
    bool one_learner() const { return score_storage_->one_learner(); }

    // What stands under a score file's name now (see ScoreStorage).
    std::optional<std::string> score_file_first_line(std::string_view name);
    // How the files the next saves close may take their names (see
    // ScoreStorage::judge_names_by).
    void judge_score_file_names(NameJudge judge);
    // The last save's failure, until a save succeeds or the program starts
    // again.
    const std::optional<ScoreFileFailed>& score_failure() const { return score_failure_; }
    // Whether the scores are on no disk at all: a save failed and none has
    // succeeded since the start (a later save writes the same results).  A
    // program that ends so ends with exit status 1 and says so once the
    // display is back.
    bool scores_unsaved() const { return score_failure_ && !saved_since_start_; }
    // Where the last good save of this run went; empty before one.
    const std::string& saved_location() const { return saved_location_; }

    // Ending
    [[noreturn]] void end_program();

    // "Error" and the number on the screen (with a few words of cause), then
    // the program ends as end_program does, with exit status 1; the same
    // line goes out again once the display is back.
    [[noreturn]] void error_report(int error_number);

    // The reset step of start-up: stop key unarmed with its pending press and
    // handler forgotten, any open score file abandoned, a failed save
    // forgotten.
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
    void keep_typed_ahead(std::string key);

    // The writing rules without a stop point.
    void write_character(char32_t ch);
    void write_text(std::string_view text);
    void line_end();
    void check_cell(int row, int column);

    void write_to_score_file(std::string_view bytes);
    [[noreturn]] void score_file_failed(const ScoreFileError& error);
    [[noreturn]] void finish(int status, std::string report);
    static std::string error_line(int error_number);

    Backend& backend_;
    Screen screen_;
    StopKey stop_key_;
    bool leave_requested_ = false;
    bool ending_ = false;  // ended from outside: no pauses, no waits for keys
    std::deque<std::string> type_ahead_;
    std::unique_ptr<ScoreStorage> score_storage_;
    std::uint64_t presented_revision_ = ~std::uint64_t{0};
    std::uint64_t scroll_count_ = 0;
    std::size_t output_column_ = 0;
    std::string score_file_name_;  // on disk, while one is written
    std::optional<ScoreFileFailed> score_failure_;
    bool saved_since_start_ = false;
    std::string saved_location_;
    std::string score_file_locked_by_;
    bool graphics_screen_ = false;
};

// A text that fits in one row without reaching its last column: a longer
// one keeps its end (a path's file name) behind "...".
std::string fitted_to_row(std::string_view text);

// move_to, print_text and new_line: how most screens write a line.
void show_line(Console& console, int row, int column, std::string_view text);

}  // namespace korvela
