// The time of one whole lesson on the headless back-end: sign in, ten texts
// chosen and put in order by moves, the summary, the score file, and "1" at
// the teacher's menu.  Pauses take no real time there, so this is the
// program's own work.  Budget: under 50 ms.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "lesson/lesson.h"
#include "texts/catalogue.h"
#include "texts/first_order.h"

namespace {

using namespace korvela;

constexpr double budget_ms = 50;
constexpr int runs = 30;

// The keys that put a text in order from the way it starts: each line in
// turn, from the top, is walked to, chosen, carried up into place and
// checked.
std::string solution_keys(int text) {
    Lesson lesson;
    load_catalogue(lesson);
    start_text(lesson, text);
    // Counted from 1, as the board is.
    std::array<std::string, lines_per_text + 1> board{};
    std::copy(lesson.board.work_lines.begin(), lesson.board.work_lines.end(), board.begin() + 1);
    std::string keys;
    int bar = 1;
    for (int target = 1; target <= lines_per_text; ++target) {
        const auto wanted = std::find(board.begin() + target, board.end(), lesson.board.correct_lines[target]);
        const int source = static_cast<int>(wanted - board.begin());
        if (source == target) continue;
        keys.append(static_cast<std::size_t>(std::abs(source - bar)), source < bar ? 'Q' : 'A');
        keys += '\r';
        keys.append(static_cast<std::size_t>(source - target), 'Q');
        keys += '\r';
        std::rotate(board.begin() + target, wanted, wanted + 1);
        bar = target;
    }
    return keys;
}

std::string lesson_script() {
    std::string keys = "SANNA\rOPB\rZ";
    for (int text = 1; text <= 10; ++text) keys += std::to_string(text) + "\r" + solution_keys(text) + "\r";
    return keys + "1\r";
}

// One lesson; false when it did not end at the teacher's menu as planned.
bool run_lesson(const std::string& keys, const std::string& directory) {
    HeadlessBackend backend;
    backend.type(keys);
    FolderStore store(directory);
    Console console(backend);
    try {
        return run_program(console, store) == 0 && backend.script_done();
    } catch (const ScriptExhausted&) {
        return false;
    }
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvela-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("lesson_bench: temporary directory");
        return 1;
    }
    const std::string keys = lesson_script();

    std::vector<double> times_ms;
    bool all_ended = true;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        all_ended = run_lesson(keys, pattern) && all_ended;
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times_ms.push_back(took.count());
    }
    std::filesystem::remove_all(pattern);

    std::sort(times_ms.begin(), times_ms.end());
    const double median = times_ms[times_ms.size() / 2];
    std::printf("one whole lesson of ten texts (%zu keys), %d runs: median %.2f ms, best %.2f ms, worst %.2f ms\n",
                keys.size(), runs, median, times_ms.front(), times_ms.back());
    std::printf("budget %.0f ms: %s\n", budget_ms, median < budget_ms ? "within" : "OVER");
    if (!all_ended) std::printf("warning: a lesson did not end at the teacher's menu as scripted\n");
    return 0;
}
