// The whole program fed any key stream, stop key presses and requests to
// leave mixed in, until it ends or the keys run out.
//
// Input: one byte per key wait.  Most bytes are keys from a small alphabet
// of the keys that matter to the lesson; some are a helper that knows the
// right move (in the exercise it looks at the board, elsewhere it types a
// right answer), so that the fuzzer gets through whole texts, ten-text
// lessons, the teacher's menu and restarts.  A stop-key or leave byte met at
// a pause comes in the middle of that pause.
//
// Checked at every frame: the text cursor stays in the grid; the work lines
// are always the text's lines in some order; the tries table changes only
// when a text is completed (the current text gets the turn count) or at a
// restart (all back to 0).  Checked at the end: every score file has 22 CR
// LF lines, the score on line 2 is the sum of the tries on lines 3..22, and
// the class report's reader takes the file with that score.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/program.h"
#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "console/key_text.h"
#include "lesson/lesson.h"
#include "report/score_file_reader.h"

namespace {

using korvela::InputEvent;
using korvela::Lesson;
using korvela::MonotonicClock;
using korvela::Screen;

[[noreturn]] void fault(const char* property) {
    std::fprintf(stderr, "program fault: %s\n", property);
    std::abort();
}

InputEvent character(char32_t c) { return {InputEvent::Kind::character, c}; }

class FuzzStudent : public korvela::Backend {
public:
    FuzzStudent(const Lesson& lesson, const std::uint8_t* data, std::size_t size)
        : lesson_(lesson), data_(data), size_(size) {}

    void present(const Screen& screen) override {
        screen_ = &screen;
        const korvela::Cell cursor = screen.cursor;
        if (cursor.row < 1 || cursor.row > 25 || cursor.column < 1 || cursor.column > 80)
            fault("the cursor left the grid");
        check_work_lines();
        check_tries();
    }

    void wait_for_input(std::optional<MonotonicClock::time_point> deadline, const korvela::WaitContext& context,
                        korvela::InputSink& sink) override {
        using Reason = korvela::WaitContext::Reason;
        if (context.reason == Reason::poll) return;
        if (context.reason == Reason::pause) {
            if (!deadline) fault("a pause without an end");
            if (next_ < size_ && data_[next_] >= stop_bytes) {
                // In the middle of the pause, at the pass the next byte says.
                const std::uint8_t byte = data_[next_++];
                const double part = next_ < size_ ? data_[next_++] / 256.0 : 0.5;
                now_ += std::chrono::duration_cast<MonotonicClock::duration>((*deadline - now_) * part);
                sink.take({byte >= leave_bytes ? InputEvent::Kind::leave : InputEvent::Kind::stop_key});
                return;
            }
            now_ = std::max(now_, *deadline);
            return;
        }
        if (!plan_.empty()) {
            sink.take(plan_.front());
            plan_.pop_front();
            return;
        }
        if (next_ >= size_) throw korvela::ScriptExhausted{};
        const std::uint8_t byte = data_[next_++];
        if (byte < helper_bytes) {
            help(byte);
            sink.take(plan_.front());
            plan_.pop_front();
        } else if (byte < key_bytes) {
            sink.take(character(alphabet[(byte - helper_bytes) % alphabet.size()]));
        } else if (byte < stop_bytes) {
            static constexpr std::array<int, 5> scan_codes{korvela::scan::left, korvela::scan::up, korvela::scan::down,
                                                           korvela::scan::f1, korvela::scan::f12};
            sink.take({InputEvent::Kind::key, 0, scan_codes[byte % scan_codes.size()]});
        } else {
            sink.take({byte >= leave_bytes ? InputEvent::Kind::leave : InputEvent::Kind::stop_key});
        }
    }

    void queue_tone(int, std::chrono::milliseconds) override {}
    void drain_tones() override {}
    void restore_display() override {}
    void report_after_restore(const char*) override { fault("an error report"); }
    MonotonicClock::time_point now() override { return now_; }
    korvela::LocalTime local_time() override { return {1997, 3, 21, 10, 15, 0, 0}; }

private:
    static constexpr std::uint8_t helper_bytes = 64;
    static constexpr std::uint8_t key_bytes = 244;
    static constexpr std::uint8_t stop_bytes = 249;
    static constexpr std::uint8_t leave_bytes = 254;
    static constexpr std::array<char32_t, 30> alphabet{'S', 'Z', 'Q', 'A',  '\r', '\r', '\r', '1', '2', '3',
                                                       '4', '5', '0', '9',  'O',  'P',  'B',  '.', ',', ' ',
                                                       8,   27,  's', 0xE9, '"',  'E',  '&',  'H', '-', '\t'};

    std::string text_at(int row, int column, int length) const {
        std::string text;
        for (int c = column; c < column + length; ++c) {
            const char32_t ch = screen_ ? screen_->character(row, c) : U' ';
            text += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        return text;
    }

    void plan(std::string_view keys) {
        for (const char key : keys) plan_.push_back(character(static_cast<unsigned char>(key)));
    }

    // A right key, or a right line, for the screen shown.
    void help(std::uint8_t byte) {
        const bool choosing = text_at(18, 10, 14) == " CHOOSE A LINE";
        const bool moving = text_at(18, 10, 13) == "MOVE THE LINE";
        if (choosing || moving) return plan(std::string(1, helpful_key(moving)));
        if (text_at(18, 20, 7) == "PRESS S") return plan("S");
        if (text_at(21, 1, 7) == "PRESS Z") return plan("Z");
        if (text_at(10, 2, 10) == "WRITE YOUR") return plan(text_at(10, 13, 5) == "LOGIN" ? "ANNA\r" : "OPB\r");
        if (text_at(5, 1, 14) == "TEACHER'S MENU") return plan(byte % 3 == 0 ? "1\r" : byte % 3 == 1 ? "3\r" : "4\r");
        if (text_at(1, 21, 13) == "MENU OF TEXTS") {
            int text = 1;
            while (text < 13 && lesson_.results.tries_table[text] != 0) ++text;
            return plan(std::to_string(text) + "\r");
        }
        plan("\r");
    }

    char helpful_key(bool moving) const {
        const auto& board = lesson_.board.work_lines;
        const auto& correct = lesson_.board.correct_lines;
        const int bar = lesson_.board.bar_position;
        const auto at = [](const auto& lines, const std::string& line) {
            return static_cast<int>(std::find(lines.begin(), lines.end(), line) - lines.begin()) + 1;
        };
        if (moving) {
            const int home = at(correct, board[bar]);
            return home < bar ? 'Q' : home > bar ? 'A' : '\r';
        }
        int wrong = 1;
        while (wrong <= 10 && board[wrong] == correct[wrong]) ++wrong;
        if (wrong > 10) return '\r';
        const int from = at(board, correct[wrong]);
        return from < bar ? 'Q' : from > bar ? 'A' : '\r';
    }

    void check_work_lines() const {
        if (lesson_.board.current_text == 0) return;
        auto work = lesson_.board.work_lines;
        auto correct = lesson_.board.correct_lines;
        std::sort(work.begin(), work.end());
        std::sort(correct.begin(), correct.end());
        if (work != correct) fault("the work lines are not the text's lines");
    }

    void check_tries() {
        const auto& tries = lesson_.results.tries_table;
        const bool all_zero = std::all_of(tries.begin(), tries.end(), [](int t) { return t == 0; });
        for (int slot = 1; slot <= korvela::text_slots; ++slot) {
            if (tries[slot] == seen_[slot] || all_zero) continue;
            const bool completed = seen_[slot] == 0 && slot == lesson_.board.current_text &&
                                   tries[slot] == lesson_.board.turn_count && tries[slot] >= 1 && slot <= 13;
            if (!completed) fault("the tries changed without a completed text");
        }
        seen_ = tries;
    }

    const Lesson& lesson_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::deque<InputEvent> plan_;
    const Screen* screen_ = nullptr;
    MonotonicClock::time_point now_{};
    korvela::Table<int, korvela::text_slots> seen_{};
};

void remove_scratch_directory();

// One directory for the whole fuzzing run, removed when the fuzzer exits;
// the path outlives every static so that the clean-up can still read it.
const std::filesystem::path& scratch_directory() {
    static const std::filesystem::path* const directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvela-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) fault("no scratch directory");
        const auto* path = new std::filesystem::path(pattern);
        std::atexit(remove_scratch_directory);
        return path;
    }();
    return *directory;
}

void remove_scratch_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory(), ignored);
}

// The number after the last blank of a line.
long last_number(const std::string& line) { return std::strtol(line.c_str() + line.rfind(' ') + 1, nullptr, 10); }

void check_score_files(const std::filesystem::path& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find("\r\n", start);
            if (end == std::string::npos) fault("a score file that does not end with CR LF");
            lines.push_back(bytes.substr(start, end - start));
            if (lines.back().find('\n') != std::string::npos) fault("a line feed without a carriage return");
            start = end + 2;
        }
        if (lines.size() != 22) fault("a score file without 22 lines");
        long sum = 0;
        for (std::size_t i = 2; i < 22; ++i) {
            if (lines[i].find("ORDER:") != std::string::npos) sum += last_number(lines[i]);
        }
        if (!lines[1].empty() && last_number(lines[1]) != sum) fault("a score that is not the sum of the tries");
        const korvela::ScoreFileReading reading = korvela::read_score_file(bytes);
        if (const auto* problem = std::get_if<korvela::ReadProblem>(&reading)) {
            std::fprintf(stderr, "%s\n", problem->message().c_str());
            fault("a score file that the class report does not read");
        }
        if (std::get<korvela::StudentScores>(reading).score != sum) fault("a score that reads back otherwise");
        std::filesystem::remove(entry.path());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& directory = scratch_directory();
    korvela::Lesson lesson;
    FuzzStudent student(lesson, data, size);
    korvela::FolderStore store(directory.string());
    korvela::Console console(student);
    try {
        korvela::run_program(console, store, lesson);
    } catch (const korvela::ScriptExhausted&) {}
    check_score_files(directory);
    return 0;
}
