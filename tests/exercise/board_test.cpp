// The line board: the bar's outline to the pixel, and what stepping and
// moving change on the screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_text.h"
#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

using testing::board_row;
using testing::Harness;
using testing::lit_column;
using testing::span;

// The outline around work line p: corners (159, 8p + 7) and (479, 8p + 15).
void expect_bar_at(const Harness& h, int position) {
    const int top = 8 * position + 7;
    const int bottom = top + 8;
    EXPECT_EQ(lit_column(h, 159), span(top, bottom)) << "left edge";
    EXPECT_EQ(lit_column(h, 479), span(top, bottom)) << "right edge";
    for (const int y : {top, bottom}) {
        int lit = 0;
        for (int x = 159; x <= 479; ++x) lit += h.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(lit, 321) << "edge at y " << y;
        EXPECT_FALSE(h.pixel(158, y));
        EXPECT_FALSE(h.pixel(480, y));
    }
    for (int y = top + 1; y < bottom; ++y) {
        for (int x = 160; x <= 167; ++x) EXPECT_FALSE(h.pixel(x, y)) << "margin at " << x << "," << y;
    }
}

TEST(Board, BarStandsAroundLine1AtTheStartAndFollowsQAndAWithinTheBoard) {
    struct Case {
        std::string keys;
        std::vector<int> then_keys;  // keys with no character, pressed after `keys`
        int position;
        const char* mode;  // what row 18 shows afterwards
    };
    const char* choosing = "          CHOOSE A LINE";
    const char* moving = "         MOVE THE LINE";
    const Case cases[] = {
        {"", {}, 1, choosing},
        {"A", {}, 2, choosing},
        {"AAAAAAAAA", {}, 10, choosing},
        {"AAAAAAAAAAAA", {}, 10, choosing},  // A at line 10 does nothing
        {"AAAAQ", {}, 4, choosing},
        {"Q", {}, 1, choosing},         // nor Q at line 1
        {"AAqaaAqq", {}, 4, choosing},  // lower case is not Q or A
        {"A\x1b z\n\t", {scan::down, scan::up, scan::f1}, 2, choosing},
        {"\rAAA", {}, 4, moving},  // carrying a line down
        {"\rAAAAAAAAAAAQ", {}, 9, moving},
        {"\rQqa \n", {scan::down}, 1, moving},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("keys " + c.keys);
        Harness h;
        int checks = 0;
        h.sign_in().line("1").when_row(18, "CHOOSE A LINE").type(c.keys);
        for (const int code : c.then_keys) h.key(code);
        h.then([&](Harness& s) {
            ++checks;
            expect_bar_at(s, c.position);
            EXPECT_EQ(s.row(18), c.mode);
        });
        h.run();
        EXPECT_EQ(checks, 1);
    }
}

TEST(Board, SteppingTheBarRewritesNoText) {
    // Text 13 has descenders, which reach into the bottom pixel row the bar
    // runs along: once the bar has passed, they stay cut until the line is
    // printed again.
    Harness h;
    Screen before;
    int checks = 0;
    h.sign_in().line("13").when_row(18, "CHOOSE A LINE").then([&](Harness& s) { before = s.screen(); });
    h.type("AAA").then([&](Harness& s) {
        ++checks;
        expect_bar_at(s, 4);
        EXPECT_EQ(s.row(3), std::string(21, ' ') + "It was the first balloon.");
        EXPECT_EQ(s.row(4), std::string(21, ' ') + "two brothers stood watchin# smoke rise");
        // Nothing changed but the outlines at lines 1 to 4.
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                if (s.screen().pixel(x, y) == before.pixel(x, y)) continue;
                const bool on_an_outline = ((x == 159 || x == 479) && y >= 15 && y <= 47) ||
                                           (x >= 159 && x <= 479 && y >= 15 && y <= 47 && y % 8 == 7);
                EXPECT_TRUE(on_an_outline) << "pixel " << x << "," << y;
            }
        }
    });
    h.run();
    EXPECT_EQ(checks, 1);
}

TEST(Board, AMoveRewritesOnlyTheTwoExchangedRows) {
    struct Case {
        std::string walk;  // to the line, then RETURN to choose it
        int from;          // the chosen line's position
        char key;
    };
    const Case cases[] = {
        {"AAA\r", 4, 'Q'},
        {"AAA\r", 4, 'A'},
        {"\r", 1, 'A'},
        {"AAAAAAAAA\r", 10, 'Q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.key);
        const int to = c.key == 'Q' ? c.from - 1 : c.from + 1;
        const int first_row = std::min(c.from, to) + 2;  // the two rows: first_row and first_row + 1
        Harness h;
        Screen before;
        std::vector<std::string> rows_before(26);
        int checks = 0;
        h.sign_in().line("1").type(c.walk).when_row(18, "MOVE THE LINE").then([&](Harness& s) {
            before = s.screen();
            for (int row = 1; row <= 25; ++row) rows_before[static_cast<std::size_t>(row)] = board_row(s, row);
        });
        h.type(std::string(1, c.key)).then([&](Harness& s) {
            ++checks;
            expect_bar_at(s, to);
            for (int row = 1; row <= 25; ++row) {
                const auto r = static_cast<std::size_t>(row);
                if (row == first_row) {
                    EXPECT_EQ(board_row(s, row), rows_before[r + 1]);
                } else if (row == first_row + 1) {
                    EXPECT_EQ(board_row(s, row), rows_before[r - 1]);
                } else {
                    EXPECT_EQ(board_row(s, row), rows_before[r]) << "row " << row;
                }
            }
            // Pixel by pixel: the two rows and the old and new outlines.
            const int old_top = 8 * c.from + 7;
            const int new_top = 8 * to + 7;
            for (int y = 0; y < screen_height; ++y) {
                for (int x = 0; x < screen_width; ++x) {
                    if (s.screen().pixel(x, y) == before.pixel(x, y)) continue;
                    const bool in_the_rows = y >= 8 * (first_row - 1) && y < 8 * (first_row + 1);
                    const auto on_outline = [&](int top) {
                        return ((x == 159 || x == 479) && y >= top && y <= top + 8) ||
                               (x >= 159 && x <= 479 && (y == top || y == top + 8));
                    };
                    EXPECT_TRUE(in_the_rows || on_outline(old_top) || on_outline(new_top)) << "pixel " << x << "," << y;
                }
            }
        });
        h.run();
        EXPECT_EQ(checks, 1);
    }
}

}  // namespace
}  // namespace korvela
