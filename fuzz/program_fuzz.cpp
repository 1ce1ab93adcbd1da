// The whole program fed any key stream, stop key presses mixed in, until it
// ends or the keys run out.  Checked at every frame: the text cursor stays
// in the grid, and the tries table changes only when a text is completed
// (the current text gets the turn count) or at a restart (all back to 0).
// Checked at the end: every score file has 22 CR LF lines.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/lesson.h"
#include "app/program.h"
#include "console/backends/headless/headless_backend.h"
#include "console/console.h"
#include "fuzz_keys.h"

namespace {

class CheckingBackend : public korvela::HeadlessBackend {
public:
    explicit CheckingBackend(const korvela::Lesson& lesson) : lesson_(lesson) {}

    void present(const korvela::Screen& screen) override {
        HeadlessBackend::present(screen);
        const korvela::Cell cursor = screen.cursor;
        if (cursor.row < 1 || cursor.row > 25 || cursor.column < 1 || cursor.column > 80) __builtin_trap();
        const auto& tries = lesson_.tries_table;
        const bool all_zero = std::all_of(tries.begin(), tries.end(), [](int t) { return t == 0; });
        for (std::size_t slot = 0; slot < tries.size(); ++slot) {
            if (tries[slot] == seen_[slot] || all_zero) continue;
            const bool completed = seen_[slot] == 0 && static_cast<int>(slot) == lesson_.current_text &&
                                   tries[slot] == lesson_.turn_count && tries[slot] >= 1 && slot >= 1 && slot <= 13;
            if (!completed) __builtin_trap();
        }
        seen_ = tries;
    }

private:
    const korvela::Lesson& lesson_;
    std::array<int, korvela::text_slots + 1> seen_{};
};

std::filesystem::path scratch_directory() {
    static const std::filesystem::path directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvela-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) __builtin_trap();
        return std::filesystem::path(pattern);
    }();
    return directory;
}

void check_score_files(const std::filesystem::path& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::size_t line_ends = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) __builtin_trap();
            if (bytes[i] == '\n') ++line_ends;
        }
        if (line_ends != 22 || bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n") __builtin_trap();
        std::filesystem::remove(entry.path());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path directory = scratch_directory();
    korvela::Lesson lesson;
    CheckingBackend backend(lesson);
    korvela::fuzzing::script_keys(backend, data, size);
    korvela::Console console(backend, std::make_unique<korvela::ScoreFile>(directory.string()));
    try {
        korvela::run_program(console, lesson);
    } catch (const korvela::ScriptExhausted&) {
    }
    check_score_files(directory);
    return 0;
}
