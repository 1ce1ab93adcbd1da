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

constexpr int bell_hz = 800;
constexpr std::chrono::milliseconds bell_length{250};

}  // namespace

Console::Console(Backend& backend) : backend_(backend) {}

Console::~Console() = default;

// ---- input --------------------------------------------------------------

void Console::take(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::character:
            if (event.character == 0) return;  // a NUL would read as the start of a key code
            keep_typed_ahead(utf8::encode(event.character));
            return;
        case InputEvent::Kind::key: keep_typed_ahead(scan::key_text(event.scan_code)); return;
        case InputEvent::Kind::stop_key:
            if (!stop_key_.press()) keep_typed_ahead(scan::key_text(scan::f10));
            return;
        case InputEvent::Kind::leave:
            // While the stop key is armed, leaving means stopping the lesson
            // properly, so that the scores are saved: a press of the key
            // that, unlike F10, does not wait for Enter in a typed line.
            // Once it has fired, the program ends at its next key wait: the
            // summary and the saving have none, so the scores are on disk by
            // then.
            if (event.at_once) ending_ = true;
            if (stop_key_.state() == StopKey::State::unarmed) return;
            stop_key_.press();  // nothing once fired
            leave_requested_ = true;
            return;
    }
}

void Console::keep_typed_ahead(std::string key) {
    // Keys beyond a screenful are more than anyone reads ahead: dropping
    // them keeps a flood of input (a stuck key, a pasted file) from eating
    // the memory.  The stop key and requests to leave are never dropped.
    if (type_ahead_.size() >= longest_type_ahead) return;
    type_ahead_.push_back(std::move(key));
}

void Console::pump_input(std::optional<MonotonicClock::time_point> deadline, WaitContext context) {
    present_if_changed();
    context.stop_key_armed = stop_key_.state() == StopKey::State::armed;
    backend_.wait_for_input(deadline, context, *this);
}

void Console::present_if_changed() {
    if (screen_.revision() == presented_revision_) return;
    backend_.present(screen_);
    presented_revision_ = screen_.revision();
}

void Console::stop_point() {
    if (const auto handler = stop_key_.take_press()) {
        leave_requested_ = false;  // a request to leave that pressed the key is answered by the score summary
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
    unfinished_.clear();
    saved_to_.clear();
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
    if (!leave_requested_ && !ending_) return;
    stop_point();  // while the lesson runs: the score summary, at once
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

std::string Console::next_key() {
    for (;;) {
        std::string key = poll_key();
        if (!key.empty()) return key;
        wait_for_key_press();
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

std::string fitted_to_row(std::string_view text) {
    constexpr std::size_t room = grid_columns - 1;
    if (utf8::length(text) <= room) return std::string(text);
    return "..." + std::string(utf8::last_chars(text, room - 3));
}

void show_line(Console& console, int row, int column, std::string_view text) {
    console.move_to(row, column);
    console.print_text(text);
    console.new_line();
}

void Console::show_at_once(std::string_view line) {
    line_end();
    write_text(line);
}

void Console::show_focus(int row) {
    stop_point();
    check_cell(row, 1);
    screen_.set_focus_row(row);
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
        if (ending_ || backend_.now() >= deadline) return;
        pump_input(deadline, {WaitContext::Reason::pause, passes});
    }
}

// ---- ending -------------------------------------------------------------

void Console::end_program() {
    stop_point();
    finish(0, {});
}

void Console::error_report(int error_number) {
    line_end();
    const std::string line = error_line(error_number);
    write_text(line);
    finish(1, line);
}

void Console::finish(int status, std::string report) {
    if (status == 0 && !unfinished_.empty()) {
        status = 1;
        report = unfinished_;
    } else if (status == 0 && backend_.lost_display()) {
        status = display_lost_status;
        report = saved_to_.empty() ? "korvela: the display was lost; no scores were waiting to be saved"
                                   : "korvela: the display was lost; the scores were saved: " + saved_to_;
    }
    backend_.drain_tones();
    present_if_changed();
    backend_.restore_display();
    if (!report.empty()) backend_.report_after_restore(report.c_str());
    throw ProgramEnded{status};
}

}  // namespace korvela
