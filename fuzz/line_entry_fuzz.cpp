// The line entry fed any keys: it returns exactly what the editing keys
// leave of the typed line (Backspace and the left arrow take back the last
// character, Esc all of them, no more than 255 are kept), cut as a line
// entry cuts it: leading blanks and tabs skipped, then a quoted text or the
// text up to the first comma.  The text cursor never leaves the grid.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "console/control.h"
#include "console/utf8.h"
#include "fuzz_keys.h"

namespace {

[[noreturn]] void fault(const char* property) {
    std::fprintf(stderr, "line entry fault: %s\n", property);
    std::abort();
}

// The lines the keys type, worked out from the keys alone.
std::vector<std::string> lines_typed(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::vector<std::string> typed;  // one entry per character
    for (std::size_t i = 0; i < size; ++i) {
        const korvela::fuzzing::Key key = korvela::fuzzing::key_for(data[i]);
        if (key.kind == korvela::fuzzing::Key::Kind::character) {
            const std::string_view c = key.character;
            if (c == "\r") {
                std::string line;
                for (const std::string& ch : typed) line += ch;
                lines.push_back(korvela::returned_text(line));
                typed.clear();
            } else if (c == "\b") {
                if (!typed.empty()) typed.pop_back();
            } else if (c == "\x1b") {
                typed.clear();
            } else if (typed.size() < 255) {
                typed.emplace_back(c);
            }
        } else if (key.kind == korvela::fuzzing::Key::Kind::left) {
            if (!typed.empty()) typed.pop_back();
        }
        // Function keys, and the stop key and leaving while nothing arms
        // them, are no characters.
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvela::HeadlessBackend backend;
    korvela::fuzzing::script_keys(backend, data, size);
    // Line entry never saves; the folder is only what the console needs to be made.
    korvela::FolderStore store;
    korvela::Console console(backend);
    console.move_to(static_cast<int>(size % 25) + 1, 1);
    const std::vector<std::string> expected = lines_typed(data, size);
    std::size_t returned = 0;
    try {
        for (;;) {
            const std::string line = console.input_line(size % 2 ? "YOUR CHOICE: " : "");
            if (returned >= expected.size()) fault("a line returned that was never ended with Enter");
            if (line != expected[returned++]) fault("a line other than the one the keys typed");
            if (korvela::utf8::length(line) > 255) fault("more than 255 characters");
            const korvela::Cell cursor = console.screen().cursor;
            if (cursor.row < 1 || cursor.row > 25 || cursor.column < 1 || cursor.column > 80)
                fault("the cursor left the grid");
        }
    } catch (const korvela::ScriptExhausted&) {
    } catch (const korvela::StopKeyFired&) {
        fault("the stop key fired without being armed");
    } catch (const korvela::ProgramEnded&) {
        fault("the program ended inside a line entry");
    }
    if (returned != expected.size()) fault("a line ended with Enter was not returned");
    return 0;
}
