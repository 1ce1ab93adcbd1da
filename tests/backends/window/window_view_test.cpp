// The screen as it appears in the window: read back from the renderer of a
// window on SDL's dummy video driver, device pixel by device pixel.

#include "backends/window/window_view.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvela {
namespace {

// Draws known screens through WindowView and compares the renderer's output with what the screen's
// pixels call for. Each test sizes the window, calls show() with a screen or redraw() for the last
// one, and reads the device pixels back. At whole-number scales expect_scaled() demands exact
// black and white blocks; between them, covered() works out the grey level each device pixel
// should have. SDL is started and stopped around every test, and the view lives strictly between
// the two.
class WindowViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        reopen(false);
    }
    void reopen(bool whole_only) {
        // The old window goes before the new one opens, so the two never exist together.
        view.reset();
        std::string error;
        view = WindowView::open(false, whole_only, error);
        ASSERT_NE(view, nullptr) << error;
    }
    void TearDown() override {
        // The view holds an SDL window and renderer, so it has to be destroyed while SDL is still
        // running.
        view.reset();
        SDL_Quit();
    }

    void resize(int width, int height) {
        SDL_SetWindowSize(view->window(), width, height);
        SDL_PumpEvents();  // the renderer learns the new size from the window's event
    }

    // The whole window as 0/1 per device pixel; -1 for anything neither
    // black nor white (a blurred edge).
    std::vector<int> read_window(int& width, int& height) {
        SDL_GetRendererOutputSize(view->renderer(), &width, &height);
        std::vector<Uint32> argb(static_cast<std::size_t>(width) * height);
        // Rows are read without padding, four bytes a pixel, so pixel (x, y) lands at index y *
        // width + x.
        EXPECT_EQ(SDL_RenderReadPixels(view->renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4), 0)
            << SDL_GetError();
        std::vector<int> out;
        for (Uint32 p : argb) out.push_back((p & 0xFFFFFF) == 0xFFFFFF ? 1 : (p & 0xFFFFFF) == 0 ? 0 : -1);
        return out;
    }

    // Every device pixel is its screen pixel's colour, the rest black.
    void expect_scaled(const Screen& screen, int scale, int left, int top) {
        int width = 0;
        int height = 0;
        const std::vector<int> shown = read_window(width, height);
        int wrong = 0;
        // Both loops stop after five mismatches; a picture that is off by one pixel would
        // otherwise print thousands of failures.
        for (int y = 0; y < height && wrong < 5; ++y) {
            for (int x = 0; x < width && wrong < 5; ++x) {
                const int sx = x - left;
                const int sy = y - top;
                // The range is tested before dividing, because integer division rounds toward
                // zero: at scale 2 an sx of -1 would become column 0 and a border pixel would pass
                // for picture. With scale 2 and left 319, x = 321 gives sx = 2 and so screen
                // column 1.
                const bool inside = sx >= 0 && sy >= 0 && sx < screen_width * scale && sy < 2 * screen_height * scale;
                const int expected = inside ? screen.pixel(sx / scale, sy / (2 * scale)) : 0;
                const int got = shown[static_cast<std::size_t>(y) * width + x];
                if (got != expected) {
                    ++wrong;
                    ADD_FAILURE() << "device pixel (" << x << "," << y << ") is " << got << ", expected " << expected;
                }
            }
        }
    }

    // A pattern in which any shift, blur or wrong scale shows: single lit
    // pixels at the corners, a checkerboard patch and text.
    static Screen pattern() {
        Screen screen;
        screen.set_pixel(0, 0, 1);
        screen.set_pixel(639, 0, 1);
        screen.set_pixel(0, 199, 1);
        screen.set_pixel(639, 199, 1);
        for (int y = 100; y < 110; ++y) {
            // Neighbours always differ: (300, 100) is dark and (301, 100) is lit, so a shift by
            // one pixel in either direction inverts the patch.
            for (int x = 300; x < 310; ++x) screen.set_pixel(x, y, static_cast<std::uint8_t>((x + y) % 2));
        }
        const std::u32string text = U"KORVELA";
        for (std::size_t i = 0; i < text.size(); ++i) screen.put_character(5, 27 + static_cast<int>(i), text[i]);
        screen.draw_line(200, 25, 400, 25, 1);
        return screen;
    }

    std::unique_ptr<WindowView> view;
};

TEST_F(WindowViewTest, EveryScreenPixelIsAnExactBlockOfScaleByTwiceScale) {
    resize(1280, 800);
    const Screen screen = pattern();
    // 1280x800 is exactly twice 640x400, so even a view not limited to whole numbers must give
    // sharp blocks, two pixels wide and four high.
    view->show(screen);
    expect_scaled(screen, 2, 0, 0);
}

TEST_F(WindowViewTest, WholeNumbersOnlyTakeTheLargestScaleThatFitsCentredOnBlack) {
    reopen(true);
    const Screen screen = pattern();
    view->show(screen);
    resize(1919, 1079);
    view->redraw();
    // Scale 3 would need 1920x1200. At scale 2 the picture is 1280x800, which leaves (1919 - 1280)
    // / 2 = 319 on the left and (1079 - 800) / 2 = 139 on top, both rounded down.
    expect_scaled(screen, 2, 319, 139);
    resize(1920, 1200);
    view->redraw();
    expect_scaled(screen, 3, 0, 0);
}

// What each device pixel should show: the share of it that lit screen
// pixels cover, worked out in floating point from the picture's size.
double covered(const Screen& screen, int x, int y, int width, int height) {
    const double sx = double(screen_width) / width;
    const double sy = double(screen_height) / height;
    double lit = 0;
    // Visits just the screen pixels that the device pixel overlaps. In a picture 1229 wide, sx is
    // about 0.521, so device column 1 spans 0.521 to 1.041: about 92% of it lies in screen column
    // 0 and 8% in column 1.
    for (int py = int(y * sy); py < screen_height && py < (y + 1) * sy; ++py) {
        const double down = std::min((y + 1) * sy, py + 1.0) - std::max(y * sy, double(py));
        for (int px = int(x * sx); px < screen_width && px < (x + 1) * sx; ++px) {
            const double across = std::min((x + 1) * sx, px + 1.0) - std::max(x * sx, double(px));
            if (screen.pixel(px, py)) lit += across * down;
        }
    }
    // Dividing by the device pixel's own area turns the lit area into a share from 0 to 1.
    return lit / (sx * sy);
}

TEST_F(WindowViewTest, BetweenWholeNumbersEdgesBlendAcrossOneDevicePixelOnly) {
    const Screen screen = pattern();
    view->show(screen);
    for (const auto& [width, height, left, top] :
         {std::array{1366, 768, 68, 0}, std::array{1024, 768, 0, 64}, std::array{1919, 1079, 96, 0}}) {
        resize(width, height);
        view->redraw();
        const WindowLayout where = view->layout();
        // Checked fatally because the reads below use left and top to find the picture.
        ASSERT_EQ((std::array{where.x, where.y}), (std::array{left, top})) << width << "x" << height;
        std::vector<Uint32> argb(static_cast<std::size_t>(width) * height);
        ASSERT_EQ(SDL_RenderReadPixels(view->renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4), 0);
        int wrong = 0;
        for (int y = 0; y < where.height && wrong < 5; ++y) {
            for (int x = 0; x < where.width && wrong < 5; ++x) {
                const Uint32 got = argb[static_cast<std::size_t>(y + top) * width + x + left] & 0xFFFFFF;
                const double want = 255 * covered(screen, x, y, where.width, where.height);
                const int level = static_cast<int>(got & 0xFF);
                // Equal red, green and blue are required, so a tint fails as well as a wrong
                // level. One level out of 255 is allowed for rounding.
                if (got != level * 0x010101u || std::abs(level - want) > 1.0) {
                    ++wrong;
                    ADD_FAILURE() << width << "x" << height << ": picture pixel (" << x << "," << y << ") is "
                                  << std::hex << got << std::dec << ", expected level " << want;
                }
            }
        }
        // Around the picture all is black.
        for (int y = 0; y < height; y += height - 1) {
            // The step of height - 1 visits the first and last rows only. Their leftmost pixel is
            // outside the picture in all three sizes: beside it at 1366x768 and 1919x1079, above
            // and below it at 1024x768.
            EXPECT_EQ(argb[static_cast<std::size_t>(y) * width] & 0xFFFFFF, 0u);
        }
    }
}

TEST_F(WindowViewTest, OnlyChangedRowsAreSentYetTheWholeScreenStaysRight) {
    resize(640, 400);
    Screen screen = pattern();
    view->show(screen);
    screen.put_character(25, 80, U'Z');  // the last cell
    screen.set_pixel(0, 0, 0);           // the first pixel
    // This second call differs in pixel row 0 and in the last text row, pixel rows 192 to 199. The
    // rows between must still show what the first call sent.
    view->show(screen);
    expect_scaled(screen, 1, 0, 0);
}

TEST_F(WindowViewTest, ANewTextureIsFilledFromThePixelsLastSent) {
    resize(640, 400);
    const Screen screen = pattern();
    view->show(screen);
    view->rebuild_texture();
    // No screen is passed after the rebuild, so the picture can come only from the view's own copy
    // of the pixels.
    view->redraw();
    expect_scaled(screen, 1, 0, 0);
}

TEST_F(WindowViewTest, TheWindowIsTitledAndResizable) {
    EXPECT_STREQ(SDL_GetWindowTitle(view->window()), "KORVELA");
    EXPECT_NE(SDL_GetWindowFlags(view->window()) & SDL_WINDOW_RESIZABLE, 0u);
}

TEST_F(WindowViewTest, FullScreenTogglesOnAndOff) {
    view->toggle_fullscreen();
    // SDL's desktop full-screen value contains the plain full-screen bit plus another, so the
    // masked flags are compared with the whole value. Testing for non-zero would also accept the
    // plain mode.
    EXPECT_EQ(SDL_GetWindowFlags(view->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    view->toggle_fullscreen();
    EXPECT_EQ(SDL_GetWindowFlags(view->window()) & SDL_WINDOW_FULLSCREEN, 0u);
}

}  // namespace
}  // namespace korvela
