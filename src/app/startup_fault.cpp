/*
 * Lays a startup fault out on a screen of its own and holds it there until input or a deadline.
 * Text passes through shown_safely, is cut into rows by wrapped and is put down character by
 * character by show_at. Building the screen needs no back-end; only the showing does.
 */
#include "app/startup_fault.h"

#include "console/safe_text.h"
#include "console/utf8.h"

namespace korvela {

namespace {

constexpr int left_column = 2;
// The margin on the left is kept on the right too: starting at column 2 costs one column on each
// side.
constexpr int line_width = grid_columns - 2 * (left_column - 1);
constexpr int last_what_row = 18;

// The text cut into rows of at most line_width characters, at blanks where
// it can be (a long path is cut where it must).
std::vector<std::string> wrapped(std::string_view text) {
    // Rows hold whole code points, so size() counts characters, not UTF-8 bytes. There is at least
    // one row from the start, so rows.back() is valid and an empty text gives one blank line.
    std::vector<std::u32string> rows(1);
    std::u32string word;
    // Each pass places the word, cuts it or opens a new row and tries again. At a width of 78, a
    // word of 200 characters becomes rows of 78, 78 and 44.
    const auto place_word = [&] {
        while (!word.empty()) {
            std::u32string& row = rows.back();
            const std::size_t room = static_cast<std::size_t>(line_width) - row.size();
            const std::size_t needed = word.size() + (row.empty() ? 0 : 1);
            if (needed <= room) {
                if (!row.empty()) row += U' ';
                row += word;
                word.clear();
            } else if (row.empty()) {
                row = word.substr(0, static_cast<std::size_t>(line_width));
                word.erase(0, static_cast<std::size_t>(line_width));
                if (!word.empty()) rows.emplace_back();
            } else {
                rows.emplace_back();
            }
        }
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t ch = utf8::next(text, pos);
        // A second blank in a row finds no word to place, so runs of blanks shrink to one.
        if (ch == U' ') {
            place_word();
        } else {
            word += ch;
        }
    }
    // The last word has no blank after it to place it.
    place_word();
    std::vector<std::string> lines;
    for (const std::u32string& row : rows) {
        std::string line;
        for (const char32_t ch : row) utf8::append(line, ch);
        lines.push_back(line);
    }
    return lines;
}

void show_at(Screen& screen, int row, std::string_view text) {
    int column = left_column;
    for (std::size_t pos = 0; pos < text.size() && column <= grid_columns; ++column)
        screen.put_character(row, column, utf8::next(text, pos));
}

// The rows from `row` on, as many as there are up to `last`; whether all fitted.
bool show_wrapped(Screen& screen, int& row, int last, std::string_view text) {
    for (const std::string& line : wrapped(shown_safely(text))) {
        // The rows already put down stay; false means that at least one more was left over.
        if (row > last) return false;
        show_at(screen, row++, line);
    }
    return true;
}

struct AnyInput : InputSink {
    void take(const InputEvent& event) override {
        came = true;
        // One wait may deliver several events, so a leave request is not undone by a later key.
        leave = leave || event.kind == InputEvent::Kind::leave;
    }
    bool came = false;
    bool leave = false;
};

}  // namespace

Screen startup_fault_screen(const StartupFault& fault) {
    Screen screen;
    show_at(screen, 2, shown_safely(fault.title));
    int row = 4;
    for (const std::string& what : fault.what) {
        if (!show_wrapped(screen, row, last_what_row, what)) {
            show_at(screen, last_what_row, "... (the rest is on standard error)");
            break;
        }
    }
    // The teacher's line has rows 20 to 22 to itself, however long the list above is.
    row = 20;
    show_wrapped(screen, row, 22, "TELL THE TEACHER: " + fault.tell_teacher);
    show_at(screen, 24,
            fault.lesson_follows ? "PRESS A KEY TO GO ON TO THE LESSON (IT GOES ON BY ITSELF IN 30 SECONDS)."
                                 : "PRESS A KEY TO CLOSE KORVELA (IT CLOSES BY ITSELF IN 30 SECONDS).");
    screen.cursor = {25, 1};
    screen.set_focus_row(2);
    return screen;
}

bool show_startup_fault(Backend& backend, const StartupFault& fault) {
    const Screen screen = startup_fault_screen(fault);
    backend.present(screen);
    const auto deadline = backend.now() + startup_fault_shown_for;
    AnyInput input;
    // A wait may end without input, so the clock is checked again; the deadline is fixed once, and
    // repeated waits do not extend it.
    while (!input.came && backend.now() < deadline)
        backend.wait_for_input(deadline, WaitContext{WaitContext::Reason::key}, input);
    return input.leave;
}

}  // namespace korvela
