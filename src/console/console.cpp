#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/control.h"
#include "console/draw_language.h"
#include "console/error_numbers.h"
#include "console/key_text.h"
#include "console/number_text.h"
#include "console/utf8.h"

namespace korvela {

namespace {

constexpr std::size_t longest_line = 255;
constexpr int bell_hz = 800;
constexpr std::chrono::milliseconds bell_length{250};
constexpr int zone_width = 14;

std::string two_digits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string returned_text(std::string_view typed) {
    const std::size_t start = typed.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    typed.remove_prefix(start);
    if (typed.front() == '"') {
        typed.remove_prefix(1);
        return std::string(typed.substr(0, typed.find('"')));
    }
    return std::string(typed.substr(0, typed.find(',')));
}

Console::Console(Backend& backend, std::unique_ptr<ScoreFile> score_file)
    : backend_(backend), score_file_(score_file ? std::move(score_file) : std::make_unique<ScoreFile>()) {}

Console::~Console() = default;

// ---- input --------------------------------------------------------------

void Console::take(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::character:
            if (event.character == 0) return;  // a NUL would read as the start of a key code
            type_ahead_.push_back(utf8::encode(event.character));
            return;
        case InputEvent::Kind::key:
            type_ahead_.push_back(scan::key_text(event.scan_code));
            return;
        case InputEvent::Kind::stop_key:
            if (!stop_key_.press()) type_ahead_.push_back(scan::key_text(scan::f10));
            return;
        case InputEvent::Kind::leave:
            // While the stop key is armed, leaving means stopping the lesson
            // properly, so that the scores are saved: a press of the key
            // that, unlike F10, does not wait for Enter in a typed line.
            // Once it has fired, the program ends at its next key wait: the
            // summary and the saving have none, so the scores are on disk by
            // then.
            if (stop_key_.state() == StopKey::State::unarmed) return;
            stop_key_.press();  // nothing once fired
            leave_requested_ = true;
            return;
    }
}

void Console::pump_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext& context) {
    present_if_changed();
    backend_.wait_for_input(deadline, context, *this);
}

void Console::present_if_changed() {
    if (screen_.revision() == presented_revision_) return;
    backend_.present(screen_);
    presented_revision_ = screen_.revision();
}

void Console::stop_point() {
    if (score_file_->is_open()) return;
    if (const auto handler = stop_key_.take_press()) {
        leave_requested_ = false;  // a request to leave that pressed the key is answered by the stop flow
        throw StopKeyFired{*handler};
    }
}

void Console::arm_stop_key(int handler) {
    stop_point();
    stop_key_.arm(handler);
}

void Console::reset_for_start() {
    stop_key_.reset();
    leave_requested_ = false;
    if (score_file_->is_open()) {
        try {
            score_file_->close();
        } catch (const ScoreFileError&) {
            // an abandoned file: nothing more is written to it either way
        }
    }
}

std::string Console::poll_key() {
    pump_input(backend_.now(), {WaitContext::Reason::poll});
    stop_point();
    if (type_ahead_.empty()) return {};
    std::string key = std::move(type_ahead_.front());
    type_ahead_.pop_front();
    return key;
}

void Console::leave_if_requested() {
    if (!leave_requested_) return;
    stop_point();  // while the lesson runs: the stop flow, at once
    leave_requested_ = false;
    finish(0, {});
}

void Console::wait_for_key_press() {
    leave_if_requested();
    while (type_ahead_.empty()) {
        pump_input(std::nullopt, {WaitContext::Reason::key});
        leave_if_requested();
        stop_point();
    }
}

std::string Console::next_typed_key() {
    // F10 waits for Enter; a request to leave does not.
    leave_if_requested();
    while (type_ahead_.empty()) {
        pump_input(std::nullopt, {WaitContext::Reason::key});
        leave_if_requested();
    }
    std::string key = std::move(type_ahead_.front());
    type_ahead_.pop_front();
    return key;
}

std::string Console::input_line(std::string_view prompt) {
    stop_point();
    for (std::size_t pos = 0; pos < prompt.size();) write_character(utf8::next(prompt, pos));
    write_character(U'?');
    write_character(U' ');

    std::string typed;
    struct Typed {
        Cell cell;
        std::uint64_t scrolls;  // line ends that scrolled before it was written
    };
    std::vector<Typed> cells;
    const auto where = [&](const Typed& t) {
        Cell cell = t.cell;
        if (cell.row > scrolling_rows) return cell;  // row 25 never scrolls
        cell.row -= static_cast<int>(std::min<std::uint64_t>(scroll_count_ - t.scrolls, 100));
        cell.row = std::max(cell.row, 1);
        return cell;
    };
    const auto erase_last = [&] {
        const Cell cell = where(cells.back());
        cells.pop_back();
        typed = std::string(utf8::without_last_char(typed));
        screen_.put_character(cell.row, cell.column, U' ');
        screen_.cursor = cell;
    };

    for (;;) {
        screen_.set_mark(screen_.cursor);
        const std::string key = next_typed_key();
        screen_.set_mark(std::nullopt);
        if (key == "\r") break;
        if (key == "\b" || key == scan::key_text(scan::left)) {
            if (!cells.empty()) erase_last();
        } else if (key == "\x1b") {
            while (!cells.empty()) erase_last();
        } else if (key.front() != '\0' && cells.size() < longest_line) {
            cells.push_back({screen_.cursor, scroll_count_});
            typed += key;
            std::size_t pos = 0;
            write_character(utf8::next(key, pos));
        }
    }
    line_end();
    return returned_text(typed);
}

std::string& Console::input_line_into(std::string& slot, std::string_view prompt) {
    slot = input_line(prompt);
    stop_point();
    return slot;
}

// ---- screen and text ----------------------------------------------------

void Console::set_graphics_screen() {
    stop_point();
    if (!graphics_screen_) {
        screen_.clear();
        graphics_screen_ = true;
    }
    screen_.pen_x = 320;
    screen_.pen_y = 100;
    screen_.pen_colour = 1;
}

void Console::clear_screen() {
    stop_point();
    screen_.clear();
    screen_.cursor = {1, 1};
    screen_.pen_x = 320;
    screen_.pen_y = 100;
}

void Console::move_to(int row, int column) {
    stop_point();
    check_cell(row, column);
    screen_.cursor = {row, column};
}

void Console::check_cell(int row, int column) {
    if (row < 1 || row > grid_rows || column < 1 || column > grid_columns) {
        error_report(error_number::illegal_call);
    }
}

void Console::line_end() {
    if (screen_.cursor.row >= scrolling_rows) {
        screen_.scroll_up();
        ++scroll_count_;
        screen_.cursor = {scrolling_rows, 1};
    } else {
        screen_.cursor = {screen_.cursor.row + 1, 1};
    }
}

void Console::write_character(char32_t ch) {
    screen_.put_character(screen_.cursor.row, screen_.cursor.column, ch);
    if (++screen_.cursor.column > grid_columns) line_end();
}

void Console::write_text(std::string_view text) {
    const std::size_t length = utf8::length(text);
    if (length <= static_cast<std::size_t>(grid_columns) &&
        screen_.cursor.column + static_cast<int>(length) - 1 > grid_columns) {
        line_end();
    }
    for (std::size_t pos = 0; pos < text.size();) write_character(utf8::next(text, pos));
}

void Console::print_text(std::string_view text) {
    stop_point();
    write_text(text);
}

void Console::print_number(double value) {
    stop_point();
    write_text(korvela::format_number(value) + " ");
}

void Console::new_line() {
    stop_point();
    line_end();
}

void Console::tab_to(int column) {
    stop_point();
    check_cell(screen_.cursor.row, column);
    if (screen_.cursor.column > column) line_end();
    while (screen_.cursor.column < column) write_character(U' ');
}

std::string Console::spaces(int count) {
    stop_point();
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

std::string Console::format_number(double value) {
    stop_point();
    return korvela::format_number(value);
}

void Console::draw(std::string_view commands) {
    stop_point();
    if (!run_draw_commands(screen_, commands)) error_report(error_number::illegal_call);
}

// ---- sound, pauses, clock -----------------------------------------------

void Console::ring_bell() {
    stop_point();
    backend_.queue_tone(bell_hz, bell_length);
}

void Console::busy_pause(long passes) {
    const auto deadline = backend_.now() + std::max(passes, 0L) * pause_pass;
    for (;;) {
        stop_point();
        if (backend_.now() >= deadline) return;
        pump_input(deadline, {WaitContext::Reason::pause, passes});
    }
}

std::string Console::today_text() {
    stop_point();
    const LocalTime t = backend_.local_time();
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
    return text;
}

std::string Console::time_text() {
    stop_point();
    const LocalTime t = backend_.local_time();
    int seconds = t.hour * 3600 + t.minute * 60 + t.second + (t.hundredths >= 50 ? 1 : 0);
    seconds %= 24 * 3600;
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60);
}

// ---- score file ---------------------------------------------------------

void Console::open_score_file(std::string_view name) {
    // Only a-z change case.  A "/" (a login name may hold one) would lead
    // out of the current directory, so on disk it becomes "_".
    std::string disk_name(name);
    for (char& ch : disk_name) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch == '/' || ch == '\0') ch = '_';
    }
    try {
        score_file_->open(disk_name);
    } catch (const ScoreFileError& error) {
        error_report(error.error_number);
    }
    output_column_ = 0;
}

void Console::write_to_score_file(std::string_view bytes) {
    if (!score_file_->is_open()) return;
    try {
        score_file_->write(bytes);
    } catch (const ScoreFileError& error) {
        error_report(error.error_number);
    }
}

void Console::write_field(std::string_view text) {
    write_to_score_file(text);
    output_column_ += utf8::length(text);
}

void Console::next_zone() {
    const std::size_t blanks = zone_width - output_column_ % zone_width;
    write_to_score_file(std::string(blanks, ' '));
    output_column_ += blanks;
}

void Console::end_record() {
    write_to_score_file("\r\n");
    output_column_ = 0;
}

void Console::close_score_file() {
    try {
        score_file_->close();
    } catch (const ScoreFileError& error) {
        error_report(error.error_number);
    }
}

// ---- ending -------------------------------------------------------------

void Console::end_program() {
    stop_point();
    finish(0, {});
}

void Console::error_report(int error_number) {
    line_end();
    const std::string line = "Error" + korvela::format_number(error_number) + " " + std::string(error_cause(error_number));
    write_text(line);
    finish(1, line);
}

void Console::finish(int status, const std::string& report) {
    backend_.drain_tones();
    if (score_file_->is_open()) {
        try {
            score_file_->close();
        } catch (const ScoreFileError&) {
            // the program is ending on an error already
        }
    }
    present_if_changed();
    backend_.restore_display();
    if (!report.empty()) backend_.report_after_restore(report.c_str());
    throw ProgramEnded{status};
}

}  // namespace korvela
