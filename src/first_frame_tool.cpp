// Run when the page is put together: the lesson's first screen as the
// program shows it when it starts (its title screen, the same at every
// start), so that the page can show it before the program runs
// (page/first_frame.js).  Prints the two colours of the page's image of the
// screen (RGBA, in hex: colour 0, then colour 1), then the screen's 200
// rows of pixels, 640 digits 0 or 1 each, one row a line.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/program.h"
#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/folder_store.h"
#include "backends/web/screen_image.h"
#include "console/console.h"

namespace {

// The image's RGBA for a pixel of `colour`; false when none has it.
bool print_colour(const korvela::ScreenImage& image, const korvela::Screen& screen, int colour) {
    for (int y = 0; y < korvela::screen_height; ++y) {
        for (int x = 0; x < korvela::screen_width; ++x) {
            if (screen.pixel(x, y) != colour) continue;
            const std::uint8_t* rgba = image.rgba() + (y * korvela::screen_width + x) * 4;
            std::printf("%02x%02x%02x%02x", rgba[0], rgba[1], rgba[2], rgba[3]);
            return true;
        }
    }
    return false;
}

}  // namespace

int main() {
    korvela::HeadlessBackend backend;  // no keys: the program stops at its first wait
    korvela::FolderStore store("/tmp");
    korvela::Console console(backend);
    try {
        korvela::run_program(console, store);
        std::fprintf(stderr, "the program ended without waiting for a key\n");
        return 1;
    } catch (const korvela::ScriptExhausted&) {}
    const korvela::Screen& screen = console.screen();
    korvela::ScreenImage image;
    image.update(screen);
    if (!print_colour(image, screen, 0) || !print_colour(image, screen, 1)) {
        std::fprintf(stderr, "the first screen does not show both colours\n");
        return 1;
    }
    std::printf("\n");
    for (int y = 0; y < korvela::screen_height; ++y) {
        for (int x = 0; x < korvela::screen_width; ++x) std::putchar(screen.pixel(x, y) ? '1' : '0');
        std::putchar('\n');
    }
    return 0;
}
