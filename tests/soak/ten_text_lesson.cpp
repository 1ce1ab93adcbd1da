// One whole lesson on the headless back-end, as a program of its own for a
// memory checker: sign in, ten texts chosen and put in order (with a wrong
// check and some ignored keys on the way), the summary, the score file, a
// second save from the teacher's menu and "1".  It needs only the core
// library, so nothing but the lesson runs under the checker.
//
// Exits 0 when the lesson went as planned and the score file holds the
// turns of every text; 1 otherwise.
//
// The test build makes it (ten_text_lesson, from the core alone);
// scripts/hardening.sh runs it under valgrind.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/program.h"
#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "lesson/lesson.h"
#include "texts/catalogue.h"
#include "texts/first_order.h"

namespace {

using namespace korvela;

struct Plan {
    std::string keys;
    int turns = 0;
};

// Carries each line in turn, from the top, up into its place; the first
// text also gets a check asked for too early and keys that do nothing.
Plan solve(int text) {
    Lesson lesson;
    load_catalogue(lesson);
    start_text(lesson, text);
    // Counted from 1, as the board is.
    std::array<std::string, lines_per_text + 1> board{};
    std::copy(lesson.board.work_lines.begin(), lesson.board.work_lines.end(), board.begin() + 1);
    Plan plan;
    if (text == 1) {
        plan.keys += "qa\x1b\r\r";  // ignored keys, then a turn and a wrong check
        plan.turns = 1;
    }
    int bar = 1;
    for (int target = 1; target <= lines_per_text; ++target) {
        const auto wanted = std::find(board.begin() + target, board.end(), lesson.board.correct_lines[target]);
        const int source = static_cast<int>(wanted - board.begin());
        if (source == target) continue;
        plan.keys.append(static_cast<std::size_t>(std::abs(source - bar)), source < bar ? 'Q' : 'A');
        plan.keys += '\r';
        plan.keys.append(static_cast<std::size_t>(source - target), 'Q');
        plan.keys += '\r';
        std::rotate(board.begin() + target, wanted, wanted + 1);
        bar = target;
        ++plan.turns;
    }
    return plan;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int fail(const char* why) {
    std::fprintf(stderr, "ten_text_lesson: %s\n", why);
    return 1;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvela-lesson-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fail("cannot make a directory for the score file");
    const std::filesystem::path directory = pattern;

    HeadlessBackend backend;
    backend.type("s?S");  // lower case is ignored on the title screen
    backend.type("\r");   // an empty name rings the bell
    backend.type("ANNA\r");
    backend.type("OPG\rOPB\r");  // an unknown section is asked again
    backend.type("Z");
    backend.type("0\r");  // refused with a message
    std::array<int, 11> turns{};
    for (int text = 1; text <= 10; ++text) {
        const Plan plan = solve(text);
        turns[static_cast<std::size_t>(text)] = plan.turns;
        backend.type(std::to_string(text) + "\r" + plan.keys + "\r");
    }
    backend.type("4\r");  // save once more
    backend.type("1\r");

    int status = -1;
    {
        FolderStore store(directory.string());
        Console console(backend);
        try {
            status = run_program(console, store);
        } catch (const ScriptExhausted&) {
            status = -1;
        }
    }
    const std::string file = read_file(directory / "!BANNA.QX1");
    std::filesystem::remove_all(directory);

    if (status != 0) return fail("the lesson did not end with status 0 at the teacher's menu");
    if (!backend.script_done()) return fail("keys were left over");
    if (backend.tones() != 1) return fail("the bell did not ring once");
    long score = 0;
    for (int text = 1; text <= 10; ++text) {
        const int count = turns[static_cast<std::size_t>(text)];
        score += count;
        const std::string tail =
            std::to_string(text) + ". # OF TRIES TO COMPLETE ORDER:   " + std::to_string(count) + "\r\n";
        if (file.find(tail) == std::string::npos) return fail("a text's turns are missing from the score file");
    }
    if (file.find("OVERALL SCORES FOR ANNA:  " + std::to_string(score) + "\r\n") == std::string::npos) {
        return fail("the score is missing from the score file");
    }
    if (std::count(file.begin(), file.end(), '\n') != 22) return fail("the score file does not have 22 lines");
    std::printf("ten_text_lesson: ten texts, score %ld, score file of %zu bytes\n", score, file.size());
    return 0;
}
