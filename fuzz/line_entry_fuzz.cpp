// The line entry fed any keys: it never returns more than 255 characters and
// the text cursor never leaves the grid.

#include <cstddef>
#include <cstdint>

#include "console/backends/headless/headless_backend.h"
#include "console/console.h"
#include "console/control.h"
#include "console/utf8.h"
#include "fuzz_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvela::HeadlessBackend backend;
    korvela::fuzzing::script_keys(backend, data, size);
    korvela::Console console(backend);
    console.move_to(static_cast<int>(size % 25) + 1, 1);
    try {
        for (;;) {
            const std::string line = console.input_line(size % 2 ? "YOUR CHOICE: " : "");
            if (korvela::utf8::length(line) > 255) __builtin_trap();
            const korvela::Cell cursor = console.screen().cursor;
            if (cursor.row < 1 || cursor.row > 25 || cursor.column < 1 || cursor.column > 80) __builtin_trap();
        }
    } catch (const korvela::ScriptExhausted&) {
    } catch (const korvela::StopKeyFired&) {
    } catch (const korvela::ProgramEnded&) {
    }
    return 0;
}
