// Text, numbers, line ends, tabs and the screen modes on the headless console.

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/control.h"
#include "support/harness.h"

namespace korvela {
namespace {

using testing::Harness;

// A text whose characters tell their places apart.
std::string pattern(std::size_t length) {
    // The letters repeat after 26, which does not divide 80, so rows cut from one long text start
    // differently: with A, C and E for 200 characters.
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// A text of at most 80 characters moves down whole when column + length - 1 passes 80: from column
// 2, 79 characters end at 80 and fit, 80 do not. Filling column 80 sends the cursor to the next
// row at once, while an empty text leaves it at 80.
TEST(PrintText, ATextThatWouldRunPastColumn80StartsOnTheNextRow) {
    struct Case {
        int column;
        std::string text;
        std::string row5;
        std::string row6;
        std::string row7;
        Cell cursor;
    };
    const std::string p81 = pattern(81);
    const std::string p200 = pattern(200);
    // For the 81 characters from column 5, 76 fill columns 5 to 80 and 5 wrap, which puts the
    // cursor at column 6.
    const Case cases[] = {
        {1, pattern(80), pattern(80), "", "", {6, 1}},
        {2, pattern(79), " " + pattern(79), "", "", {6, 1}},
        {2, pattern(80), "", pattern(80), "", {7, 1}},
        {78, "ABC", blanks(77) + "ABC", "", "", {6, 1}},
        {79, "ABC", "", "ABC", "", {6, 4}},
        {80, "", "", "", "", {5, 80}},
        {80, "A", blanks(79) + "A", "", "", {6, 1}},
        // longer than 80: no line end first, it wraps where it reaches column 80
        {5, p81, blanks(4) + p81.substr(0, 76), p81.substr(76), "", {6, 6}},
        {1, p200, p200.substr(0, 80), p200.substr(80, 80), p200.substr(160), {7, 41}},
        // a character outside ASCII is one character
        {78, "\xC3\xA9\xC3\xA9\xC3\xA9", blanks(77) + "\xC3\xA9\xC3\xA9\xC3\xA9", "", "", {6, 1}},
        {79, "\xC3\xA9\xC3\xA9\xC3\xA9", "", "\xC3\xA9\xC3\xA9\xC3\xA9", "", {6, 4}},
    };
    for (const Case& c : cases) {
        Harness h;
        // Row 5 leaves room below for two wraps without reaching the rows where a line end
        // scrolls.
        h.console().move_to(5, c.column);
        h.console().print_text(c.text);
        const std::string label = std::to_string(c.column) + " + " + std::to_string(c.text.size());
        EXPECT_EQ(h.row(5), c.row5) << label;
        EXPECT_EQ(h.row(6), c.row6) << label;
        EXPECT_EQ(h.row(7), c.row7) << label;
        EXPECT_EQ(h.screen().cursor, c.cursor) << label;
    }
}

// The number and its blank are placed as one text: " 12" and the blank take four columns, 77 to
// 80. Row text reads without trailing blanks, so the cursor is what shows that the blank was
// written.
TEST(PrintNumber, WritesTheNumberTextAndOneBlank) {
    struct Case {
        int column;
        double value;
        std::string row5;
        std::string row6;
        Cell cursor;
    };
    const Case cases[] = {
        {1, 0, " 0", "", {5, 4}},     {1, -3, "-3", "", {5, 4}},   {1, 12, " 12", "", {5, 5}},
        {1, 2.5, " 2.5", "", {5, 6}}, {1, 0.5, " .5", "", {5, 5}}, {77, 12, blanks(76) + " 12", "", {6, 1}},
        {78, 12, "", " 12", {6, 5}},  // four characters do not fit in 78..80
    };
    for (const Case& c : cases) {
        Harness h;
        h.console().move_to(5, c.column);
        h.console().print_number(c.value);
        EXPECT_EQ(h.row(5), c.row5) << c.column << " " << c.value;
        EXPECT_EQ(h.row(6), c.row6) << c.column << " " << c.value;
        EXPECT_EQ(h.screen().cursor, c.cursor) << c.column << " " << c.value;
    }
}

// Every row names itself, and two lines are drawn: one on row 10, one on row 25.
// The cells a line crosses read as no glyph.
void fill_screen(Console& console) {
    // move_to places each row, row 25 included, without a line end that would scroll.
    for (int row = 1; row <= 25; ++row) {
        console.move_to(row, 1);
        console.print_text("ROW " + std::to_string(row));
    }
    // The moves are relative and count on the pen standing at (320, 100): 320 - 220 = 100 and 100
    // - 21 = 79. Both lines then run from x 100 to x 200.
    console.draw("BL220 BU21 R100");   // y 79: the bottom pixel row of row 10
    console.draw("BD120 BL100 R100");  // y 199: the bottom pixel row of row 25
}

std::string filled_row(int row) {
    std::string text = "ROW " + std::to_string(row);
    // Cells are 8 pixels wide, so x 100 to 200 crosses cells 12 to 25 counted from 0: twelve
    // places before the line, then 14 marked '#'.
    if (row == 10 || row == 25) text += blanks(12 - text.size()) + std::string(14, '#');
    return text;
}

TEST(NewLine, RowsBelow24OnlyMoveTheCursor) {
    Harness h;
    fill_screen(h.console());
    h.console().move_to(23, 40);
    h.console().new_line();
    EXPECT_EQ(h.screen().cursor, (Cell{24, 1}));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.row(row), filled_row(row));
    EXPECT_TRUE(h.pixel(150, 79));
}

TEST(NewLine, FromRow24Or25ScrollsRows1To24WithTheirPixels) {
    for (const int from : {24, 25}) {
        Harness h;
        fill_screen(h.console());
        h.console().move_to(from, 10);
        h.console().new_line();
        EXPECT_EQ(h.screen().cursor, (Cell{24, 1})) << from;
        for (int row = 1; row <= 23; ++row) EXPECT_EQ(h.row(row), filled_row(row + 1)) << from;
        EXPECT_EQ(h.row(24), "") << from;
        EXPECT_EQ(h.row(25), filled_row(25)) << from;
        // The drawn line went up with its row; the one on row 25 stayed.
        EXPECT_TRUE(h.pixel(150, 71)) << from;
        // A text row is 8 pixels high, so the line from y 79 now stands at 71; y 191 would be lit
        // if row 25 had moved too.
        EXPECT_FALSE(h.pixel(150, 79)) << from;
        EXPECT_TRUE(h.pixel(150, 199)) << from;
        EXPECT_FALSE(h.pixel(150, 191)) << from;
    }
}

// The blanks overwrite what stood there: from 41, nine of them replace columns 41 to 49. From 55
// the target lies behind, so the rest of row 5 is left alone and 49 blanks start row 6.
TEST(TabTo, WritesBlanksUpToTheColumnOrEndsTheLineFirst) {
    struct Case {
        int from;
        std::string row5;
        std::string row6;
        Cell cursor;
    };
    const std::string xs(80, 'X');
    const Case cases[] = {
        {41, std::string(40, 'X') + blanks(9) + std::string(31, 'X'), xs, {5, 50}},
        {50, xs, xs, {5, 50}},
        {55, xs, blanks(49) + std::string(31, 'X'), {6, 50}},
    };
    for (const Case& c : cases) {
        Harness h;
        for (int row : {5, 6}) {
            h.console().move_to(row, 1);
            h.console().print_text(xs);
        }
        h.console().move_to(5, c.from);
        h.console().tab_to(50);
        EXPECT_EQ(h.row(5), c.row5) << c.from;
        EXPECT_EQ(h.row(6), c.row6) << c.from;
        EXPECT_EQ(h.screen().cursor, c.cursor) << c.from;
    }
}

TEST(Spaces, IsThatManyBlanks) {
    Harness h;
    EXPECT_EQ(h.console().spaces(0), "");
    EXPECT_EQ(h.console().spaces(1), " ");
    EXPECT_EQ(h.console().spaces(40), blanks(40));
}

TEST(MoveTo, OutsideTheGridIsErrorFive) {
    struct Case {
        int row;
        int column;
    };
    for (const Case c : {Case{0, 1}, Case{26, 1}, Case{1, 0}, Case{1, 81}, Case{-1, -1}}) {
        // Reports gather in the harness's backend, so each case takes a new one to compare against
        // a single message.
        Harness h;
        try {
            h.console().move_to(c.row, c.column);
            FAIL() << c.row << "," << c.column << " was accepted";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.status, 1);
        }
        EXPECT_EQ(h.backend().reports(), "Error 5 illegal function call\n") << c.row << "," << c.column;
    }
    Harness h;
    // Opposite corners of the grid are legal, so the limits 1, 25 and 80 are inclusive.
    h.console().move_to(25, 80);
    h.console().move_to(1, 1);
    EXPECT_EQ(h.backend().reports(), "");
}

TEST(ClearScreen, BlanksEveryRowAndResetsCursorAndPenButNotItsColour) {
    Harness h;
    fill_screen(h.console());
    h.console().draw("C0 BR7");
    h.console().clear_screen();
    EXPECT_EQ(h.screen_text(), std::string(24, '\n'));
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) ASSERT_FALSE(h.pixel(x, y)) << x << "," << y;
    }
    EXPECT_EQ(h.screen().cursor, (Cell{1, 1}));
    EXPECT_EQ(h.screen().pen_x, 320);
    EXPECT_EQ(h.screen().pen_y, 100);
    EXPECT_EQ(h.screen().pen_colour, 0);
}

// A later call leaves the text alone but sets the colour back to 1, unlike clear_screen, which
// keeps the 0 chosen by C0.
TEST(SetGraphicsScreen, ClearsOnceThenOnlyResetsThePen) {
    Harness h;
    h.console().print_text("BEFORE");
    h.console().set_graphics_screen();
    EXPECT_EQ(h.row(1), "");

    h.console().move_to(1, 1);
    h.console().print_text("KEPT");
    // C0, BR7 and BD3 take colour, x and y away from their reset values, so each of the three pen
    // checks below can fail on its own.
    h.console().draw("C0 BR7 BD3");
    h.console().set_graphics_screen();
    EXPECT_EQ(h.row(1), "KEPT");
    EXPECT_EQ(h.screen().pen_x, 320);
    EXPECT_EQ(h.screen().pen_y, 100);
    EXPECT_EQ(h.screen().pen_colour, 1);
}

}  // namespace
}  // namespace korvela
