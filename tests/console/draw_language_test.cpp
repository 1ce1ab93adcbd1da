/*
 * Runs strings of drawing commands on a Screen and compares the set of lit pixels, and usually the
 * pen, with what is expected. Expected pictures are put together from segments, so a stray pixel
 * fails a test just as a missing one does. Pen position and colour live in the Screen, so later
 * calls on the same Screen go on from where the earlier ones stopped. The last test goes through
 * the console instead, where a refused letter ends the program.
 */
#include "console/draw_language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/control.h"
#include "console/screen.h"
#include "support/harness.h"

namespace korvela {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Looks at the whole screen, so comparing the result with an expected set also shows that nothing
// else is lit.
Pixels lit_pixels(const Screen& screen) {
    Pixels lit;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            if (screen.pixel(x, y)) lit.emplace(x, y);
        }
    }
    return lit;
}

// Both ends belong to the segment and may come in either order. The two loops fill a rectangle, so
// the result is a line only if the ends share their x or their y.
Pixels segment(int x0, int y0, int x1, int y1) {
    Pixels pixels;
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) pixels.emplace(x, y);
    }
    return pixels;
}

// Pixels that the parts share, such as the corners of a box, are kept once.
Pixels united(std::initializer_list<Pixels> parts) {
    Pixels all;
    for (const Pixels& part : parts) all.insert(part.begin(), part.end());
    return all;
}

// The title box: the outline of the rectangle with corners (200, 25) and (400, 65).
Pixels title_box() {
    return united(
        {segment(200, 25, 400, 25), segment(200, 65, 400, 65), segment(200, 25, 200, 65), segment(400, 25, 400, 65)});
}

TEST(DrawLanguage, TheTitleBoxIsExactlyItsOutline) {
    Screen screen;  // pen at (320, 100), colour 1
    ASSERT_TRUE(run_draw_commands(screen, "C1"));
    // B moves without drawing: 75 up takes y from 100 to 25, and 80 right takes x from 320 to 400,
    // the top right corner of the box.
    ASSERT_TRUE(run_draw_commands(screen, "BU75 BR80"));
    EXPECT_TRUE(lit_pixels(screen).empty());
    EXPECT_EQ(screen.pen_x, 400);
    EXPECT_EQ(screen.pen_y, 25);

    // The path goes left, down, right and up and ends at the corner it began at. That is why the
    // same string can retrace it exactly in colour 0 below.
    ASSERT_TRUE(run_draw_commands(screen, "L200 D40 R200 U40"));
    EXPECT_EQ(lit_pixels(screen), title_box());
    EXPECT_EQ(screen.pen_x, 400);
    EXPECT_EQ(screen.pen_y, 25);

    // Drawn again in colour 0 it is gone.
    ASSERT_TRUE(run_draw_commands(screen, "C0"));
    ASSERT_TRUE(run_draw_commands(screen, "L200 D40 R200 U40"));
    EXPECT_TRUE(lit_pixels(screen).empty());
}

TEST(DrawLanguage, MovesFromTheCentre) {
    struct Case {
        const char* commands;
        long long pen_x;
        long long pen_y;
        Pixels lit;
    };
    // Each case starts at (320, 100) in colour 1. A line lights its start as well as its end, so U
    // without a number, one step, lights two pixels and R0 lights one. B holds for the next move
    // only: in "BR5 R5" the second move draws from 325 to 330. Small letters work like capitals,
    // and blanks, commas and semicolons may stand between commands.
    const Case cases[] = {
        {"U", 320, 99, segment(320, 99, 320, 100)},
        {"D3", 320, 103, segment(320, 100, 320, 103)},
        {"l2", 318, 100, segment(318, 100, 320, 100)},
        {"r2", 322, 100, segment(320, 100, 322, 100)},
        {"R0", 320, 100, segment(320, 100, 320, 100)},
        {"BR5", 325, 100, {}},
        {"bu10", 320, 90, {}},
        {"B R5", 325, 100, {}},
        {"BR5 R5", 330, 100, segment(325, 100, 330, 100)},
        {"U2,R2;D2  L2", 320, 100,
         united({segment(320, 98, 322, 98), segment(320, 100, 322, 100), segment(320, 98, 320, 100),
                 segment(322, 98, 322, 100)})},
        {"C0 R5", 325, 100, {}},
        {"", 320, 100, {}},
        {" ,; ", 320, 100, {}},
    };
    for (const Case& c : cases) {
        Screen screen;
        EXPECT_TRUE(run_draw_commands(screen, c.commands)) << c.commands;
        EXPECT_EQ(screen.pen_x, c.pen_x) << c.commands;
        EXPECT_EQ(screen.pen_y, c.pen_y) << c.commands;
        EXPECT_EQ(lit_pixels(screen), c.lit) << c.commands;
    }
}

TEST(DrawLanguage, OffTheScreenNothingIsDrawnButThePenMoves) {
    Screen screen;
    ASSERT_TRUE(run_draw_commands(screen, "BL400 R100"));  // from x -80 to 20
    EXPECT_EQ(lit_pixels(screen), segment(0, 100, 20, 100));
    EXPECT_EQ(screen.pen_x, 20);

    // clear() leaves the pen at (20, 100), which is why the next line appears in column 20.
    screen.clear();
    ASSERT_TRUE(run_draw_commands(screen, "BU150 D100"));  // from y -50 to 50
    EXPECT_EQ(lit_pixels(screen), segment(20, 0, 20, 50));

    screen.clear();
    // From (20, 50) y goes to 60 and then to 40, all at x 1020. BL1000 then lands on x 20 again,
    // so the pen is not held at the edge of the screen.
    ASSERT_TRUE(run_draw_commands(screen, "BR1000 D10 U20 BL1000"));  // all of it right of the screen
    EXPECT_TRUE(lit_pixels(screen).empty());
    EXPECT_EQ(screen.pen_x, 20);
    EXPECT_EQ(screen.pen_y, 40);

    ASSERT_TRUE(run_draw_commands(screen, "BR100000 BD100000 BL100000 BU100000"));
    EXPECT_EQ(screen.pen_x, 20);
    EXPECT_EQ(screen.pen_y, 40);
    EXPECT_TRUE(lit_pixels(screen).empty());
}

TEST(DrawLanguage, ThePenAndItsColourCarryOverBetweenCalls) {
    Screen screen;
    ASSERT_TRUE(run_draw_commands(screen, "BR10"));
    ASSERT_TRUE(run_draw_commands(screen, "D2"));
    EXPECT_EQ(lit_pixels(screen), segment(330, 100, 330, 102));

    ASSERT_TRUE(run_draw_commands(screen, "C0"));
    // From (330, 102) this clears y 102 and 101, both ends of the move, and leaves y 100 lit.
    ASSERT_TRUE(run_draw_commands(screen, "U1"));  // erases what it crosses
    EXPECT_EQ(lit_pixels(screen), segment(330, 100, 330, 100));
    EXPECT_EQ(screen.pen_colour, 0);
}

TEST(DrawLanguage, ALetterOutsideTheLanguageStopsAfterWhatCameBefore) {
    // R5 has run by the time the second command is refused, and the refusal does not undo it. A
    // number with no letter before it is refused too.
    for (const char* commands : {"R5 X", "R5 M10,10", "R5 5", "R5 P1"}) {
        Screen screen;
        EXPECT_FALSE(run_draw_commands(screen, commands)) << commands;
        EXPECT_EQ(screen.pen_x, 325) << commands;
        EXPECT_EQ(lit_pixels(screen), segment(320, 100, 325, 100)) << commands;
    }
}

TEST(DrawLanguage, HugeNumbersCostNothingAndNeverOverflow) {
    // No integer type holds 5000 nines, so the checks below ask which side of the screen the pen
    // ends on, not for its exact position.
    const std::string huge(5000, '9');
    Screen screen;
    ASSERT_TRUE(run_draw_commands(screen, "R" + huge));
    EXPECT_EQ(lit_pixels(screen), segment(320, 100, 639, 100));
    EXPECT_GT(screen.pen_x, 639);

    // Far off to the right and further still: nothing on the screen changes.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(run_draw_commands(screen, "R" + huge + " D" + huge + " BD" + huge));
    EXPECT_EQ(lit_pixels(screen), segment(320, 100, 639, 100));
    EXPECT_GT(screen.pen_x, 639);
    EXPECT_GT(screen.pen_y, 199);

    // Across the whole screen the other way.
    screen.clear();
    // clear() does not bring the pen back from far off the screen, so it is set by hand.
    screen.pen_x = 320;
    screen.pen_y = 100;
    ASSERT_TRUE(run_draw_commands(screen, "BL" + huge + " BU" + huge + " BD" + huge + " BU" + huge));
    EXPECT_LT(screen.pen_x, 0);
    // One move right could do no more than undo the BL; the second takes the pen past the right
    // edge.
    ASSERT_TRUE(run_draw_commands(screen, "BR" + huge + " BR" + huge));
    EXPECT_GT(screen.pen_x, 639);
    screen.pen_y = 10;
    ASSERT_TRUE(run_draw_commands(screen, "L" + huge + " L" + huge));
    EXPECT_EQ(lit_pixels(screen), segment(0, 10, 639, 10));
}

TEST(DrawCommand, ALetterOutsideTheLanguageIsErrorFive) {
    testing::Harness h;
    try {
        // draw() turns the refusal into ProgramEnded. FAIL is reached only if nothing was thrown.
        h.console().draw("BU75 Z");
        FAIL() << "the draw went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    EXPECT_EQ(h.backend().reports(), "Error 5 illegal function call\n");
    EXPECT_EQ(h.screen().pen_y, 25);  // what came before the letter ran
}

}  // namespace
}  // namespace korvela
