// The draw language on any command text: it never reads or writes outside
// the screen, keeps the pen within reach of the screen's coordinates and
// leaves only colours 0 and 1.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/draw_language.h"
#include "console/screen.h"

namespace {

// Left out of the coverage and address checks: a traced load per pixel would
// make this check cost far more than the commands it checks.
[[clang::no_sanitize("coverage", "address")]] bool only_colours_0_and_1(const korvela::Screen& screen) {
    std::uint8_t seen = 0;
    for (int y = 0; y < korvela::screen_height; ++y) {
        const std::uint8_t* row = screen.pixel_row(y);
        for (int x = 0; x < korvela::screen_width; ++x) seen = static_cast<std::uint8_t>(seen | row[x]);
    }
    return seen <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static korvela::Screen screen;
    screen.clear();
    screen.pen_x = 320;
    screen.pen_y = 100;
    screen.pen_colour = 1;
    const std::string_view commands(reinterpret_cast<const char*>(data), size);
    // Twice: the pen carries over from one call to the next.
    korvela::run_draw_commands(screen, commands);
    korvela::run_draw_commands(screen, commands);
    constexpr long long reach = 2'000'000'000LL;
    if (screen.pen_x < -reach || screen.pen_x > reach || screen.pen_y < -reach || screen.pen_y > reach)
        __builtin_trap();
    if (screen.pen_colour > 1) __builtin_trap();
    if (!only_colours_0_and_1(screen)) __builtin_trap();
    return 0;
}
