// What the terminal shows for a screen: text, drawn lines and the cursor mark.

#include "backends/terminal/cell_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "backends/terminal/line_shape.h"
#include "console/draw_language.h"
#include "console/utf8.h"

namespace korvela {
namespace {

void print(Screen& screen, int row, int column, std::string_view text) {
    for (std::size_t pos = 0; pos < text.size(); ++column) screen.put_character(row, column, utf8::next(text, pos));
}

std::string repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// The title screen's box, drawn exactly as the title screen draws it.
Screen title_screen() {
    Screen screen;
    print(screen, 5, 27, "KORVELA");
    print(screen, 7, 30, "BY THE KORVELA TEAM");
    EXPECT_TRUE(run_draw_commands(screen, "C1"));
    EXPECT_TRUE(run_draw_commands(screen, "BU75 BR80"));
    EXPECT_TRUE(run_draw_commands(screen, "L200 D40 R200 U40"));
    return screen;
}

// Cells from..to of a row as UTF-8, each underlined one followed by a
// combining low line.
std::string look(const CellFrame& frame, int row, int from, int to) {
    std::string text;
    for (int column = from; column <= to; ++column) {
        utf8::append(text, cell_at(frame, row, column).character);
        if (cell_at(frame, row, column).underline) text += "\u0332";
    }
    return text;
}

// The text with every character underlined.
std::string under(std::string_view text) {
    std::string marked;
    for (std::size_t pos = 0; pos < text.size();) {
        utf8::append(marked, utf8::next(text, pos));
        marked += "\u0332";
    }
    return marked;
}

TEST(CellRenderer, DrawsTheTitleBoxWithUnderlinesAndSideBlocksThatMeetAtTheCorners) {
    const CellFrame frame = render_cells(title_screen());
    // Top edge on the second pixel row of row 4: the underline of row 3.
    // Left edge on the first pixel column of column 26, right edge on the
    // first of column 51.  Bottom edge on the second pixel row of row 9:
    // the underline of row 8, which meets the left edge there.
    EXPECT_EQ(look(frame, 3, 25, 52), " " + under(repeat(" ", 25)) + "  ");
    EXPECT_EQ(look(frame, 4, 25, 52), " \u258F" + repeat(" ", 24) + "\u258F ");
    for (int row = 5; row <= 7; ++row) {
        EXPECT_EQ(look(frame, row, 25, 26), " \u258F") << row;
        EXPECT_EQ(look(frame, row, 50, 52), " \u258F ") << row;
    }
    EXPECT_EQ(look(frame, 8, 25, 52), " " + under("\u258F" + repeat(" ", 24)) + "\u258F ");
    EXPECT_EQ(look(frame, 9, 1, 80), repeat(" ", 80));
    EXPECT_EQ(look(frame, 2, 1, 80), repeat(" ", 80));
    EXPECT_EQ(look(frame, 10, 1, 80), repeat(" ", 80));
    EXPECT_EQ(look(frame, 5, 27, 33), "KORVELA");
    EXPECT_EQ(look(frame, 7, 30, 48), "BY THE KORVELA TEAM");
    for (const TerminalCell& cell : frame) EXPECT_FALSE(cell.reverse);
}

TEST(CellRenderer, JoinsTheTitleBoxFromBoxDrawingCharactersInTheLinesSetAndFromAsciiInTheAsciiSet) {
    struct Case {
        GlyphSet glyphs;
        std::string top;
        std::string side;
        std::string bottom;
    };
    const Case cases[] = {
        {GlyphSet::lines, "\u250C" + repeat("\u2500", 24) + "\u2510", "\u2502",
         "\u2514" + repeat("\u2500", 24) + "\u2518"},
        {GlyphSet::ascii, "+" + repeat("-", 24) + "+", "|", "+" + repeat("-", 24) + "+"},
    };
    for (const Case& c : cases) {
        const CellFrame frame = render_cells(title_screen(), c.glyphs);
        EXPECT_EQ(look(frame, 4, 26, 51), c.top);
        for (int row = 5; row <= 8; ++row) {
            EXPECT_EQ(look(frame, row, 26, 26), c.side) << row;
            EXPECT_EQ(look(frame, row, 51, 51), c.side) << row;
        }
        EXPECT_EQ(look(frame, 9, 26, 51), c.bottom);
        EXPECT_EQ(look(frame, 3, 1, 80), repeat(" ", 80));
        EXPECT_EQ(look(frame, 10, 1, 80), repeat(" ", 80));
    }
}

// The exercise: work lines from column 22 on rows 3..12, the bar around
// the line at position p: (159, 8p+7)-(479, 8p+15).
struct Board {
    Screen screen;
    explicit Board(int line_length) {
        for (int p = 1; p <= 10; ++p) {
            const std::string text = "LINE" + std::to_string(p);
            print(screen, p + 2, 22, text + std::string(static_cast<std::size_t>(line_length) - text.size(), ' '));
        }
    }
    void bar(int p, int colour) {
        screen.pen_x = 159;
        screen.pen_y = 8 * p + 7;
        EXPECT_TRUE(run_draw_commands(screen, "C" + std::to_string(colour)));
        EXPECT_TRUE(run_draw_commands(screen, "D8 R320 U8 L320"));
    }
};

TEST(CellRenderer, DrawsTheBarAsOneUnderlineUnderTextAndBlanksWithItsEndsJoined) {
    Board board(38);
    board.bar(4, 1);  // around line 4 on row 6; its top edge is the bottom of row 5
    const CellFrame frame = render_cells(board.screen);

    // Row 5: the top edge underlines the line above and the blanks beside it.
    EXPECT_EQ(look(frame, 5, 19, 61), "  " + under(" LINE3" + repeat(" ", 34)) + " ");
    // Row 6: the left end, the underlined line, the right end with the bottom edge under it.
    EXPECT_EQ(look(frame, 6, 19, 61), " \u2595" + under(" LINE4" + repeat(" ", 33) + "\u2595") + " ");

    // Nothing else is touched.
    for (int row : {4, 7}) EXPECT_EQ(look(frame, row, 1, 80), look(render_cells(Board(38).screen), row, 1, 80)) << row;
}

TEST(CellRenderer, JoinsTheBarsEndsInTheLinesSet) {
    Board board(38);
    board.bar(4, 1);
    const CellFrame frame = render_cells(board.screen, GlyphSet::lines);
    EXPECT_EQ(look(frame, 5, 19, 61), " \u250C\u2500" + under("LINE3") + repeat("\u2500", 33) + "\u2510 ");
    EXPECT_EQ(look(frame, 6, 19, 61), " \u2514\u2500" + under("LINE4") + repeat("\u2500", 33) + "\u2518 ");
}

TEST(CellRenderer, TextInTheBarsCornerCellWinsOverTheLines) {
    Board board(39);  // a 39-character line reaches column 60
    print(board.screen, 3, 60, "Z");
    board.bar(1, 1);
    const CellFrame frame = render_cells(board.screen);
    EXPECT_EQ(cell_at(frame, 3, 60), (TerminalCell{U'Z', true, false}));
    EXPECT_EQ(look(frame, 2, 20, 61), " " + under(repeat(" ", 40)) + " ");  // row 2 holds no text
}

TEST(CellRenderer, AnErasedBarLeavesNoTrace) {
    Board board(38);
    const CellFrame before = render_cells(board.screen);
    board.bar(4, 1);
    board.bar(4, 0);
    EXPECT_EQ(render_cells(board.screen), before);
}

TEST(CellRenderer, UnderlinesTextAndBlanksAlongADrawnLineIncludingDescenders) {
    Screen screen;
    print(screen, 10, 1, "gy_A");
    screen.draw_line(0, 79, 47, 79, 1);  // the bottom pixel row of row 10, columns 1..6
    const CellFrame frame = render_cells(screen);
    for (int column = 1; column <= 4; ++column) {
        EXPECT_TRUE(cell_at(frame, 10, column).underline) << column;
    }
    EXPECT_EQ(look(frame, 10, 1, 7), under("gy_A  ") + " ");

    // Text alone is never underlined, whatever its glyph's bottom row holds.
    Screen plain;
    print(plain, 10, 1, "gy_A");
    for (int column = 1; column <= 4; ++column) EXPECT_FALSE(cell_at(render_cells(plain), 10, column).underline);
}

TEST(CellRenderer, ShowsTheCursorMarkInReverseVideo) {
    Screen screen;
    print(screen, 13, 1, "? AB");
    screen.set_mark(Cell{13, 5});
    CellFrame frame = render_cells(screen);
    EXPECT_EQ(cell_at(frame, 13, 5), (TerminalCell{U' ', false, true}));
    EXPECT_EQ(cell_at(frame, 13, 4), (TerminalCell{U'B', false, false}));

    screen.set_mark(Cell{13, 4});  // on a character: the character, reversed
    frame = render_cells(screen);
    EXPECT_EQ(cell_at(frame, 13, 4), (TerminalCell{U'B', false, true}));
    EXPECT_EQ(cell_at(frame, 13, 5), (TerminalCell{U' ', false, false}));

    screen.set_mark(std::nullopt);
    for (const TerminalCell& cell : render_cells(screen)) EXPECT_FALSE(cell.reverse);
}

TEST(CellRenderer, NeverSendsAControlCharacterOrOneOfOtherThanOneColumn) {
    struct Case {
        char32_t typed;
        char32_t shown_utf8;
        char32_t shown_ascii;
    };
    const Case cases[] = {
        {U'A', U'A', U'A'},         {U'~', U'~', U'~'},      {0x00, U'\uFFFD', U'?'}, {0x07, U'\uFFFD', U'?'},
        {0x0d, U'\uFFFD', U'?'},    {0x1b, U'\uFFFD', U'?'}, {0x7f, U'\uFFFD', U'?'}, {0x85, U'\uFFFD', U'?'},
        {0x9b, U'\uFFFD', U'?'},    {0xad, U'\uFFFD', U'?'},  // soft hyphen: may take no column
        {0xe9, 0xe9, U'?'},                                   // é
        {0x436, 0x436, U'?'},                                 // ж
        {0x3b1, 0x3b1, U'?'},                                 // α
        {0x301, U'\uFFFD', U'?'},                             // a combining accent takes no column
        {0x6f22, U'\uFFFD', U'?'},                            // a wide ideograph takes two
        {0x1f600, U'\uFFFD', U'?'},
    };
    for (const Case& c : cases) {
        Screen screen;
        screen.put_character(1, 1, c.typed);
        EXPECT_EQ(cell_at(render_cells(screen), 1, 1).character, c.shown_utf8) << static_cast<unsigned>(c.typed);
        EXPECT_EQ(cell_at(render_cells(screen, GlyphSet::ascii), 1, 1).character, c.shown_ascii)
            << static_cast<unsigned>(c.typed);
    }
}

// A cell's picture: eight rows of eight, top row first, split by '|'; 'X'
// is a drawn pixel.
Glyph picture(std::string_view rows) {
    Glyph g{};
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            if (rows[y * 9 + x] == 'X') g[y] = static_cast<std::uint8_t>(g[y] | (0x80 >> x));
        }
    }
    return g;
}

// Redoing only the changed cells must give exactly the frame a full
// render gives, whatever the drawing did: lines along and across cell
// edges, text over lines, the mark moving, scrolling and clearing.
TEST(CellRenderer, RedoingOnlyTheChangedCellsGivesTheFullFrameAfterAnyDrawing) {
    std::mt19937 random(20251225);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Half the lines on a cell's edge pixel rows or columns, where they
    // become underlines and side blocks.
    const auto coordinate = [&](int limit) {
        const int cell = pick(0, limit / cell_size - 1) * cell_size;
        return pick(0, 1) ? cell + (pick(0, 1) ? 0 : cell_size - 1) : pick(0, limit - 1);
    };
    for (const GlyphSet glyphs : {GlyphSet::blocks, GlyphSet::lines, GlyphSet::ascii}) {
        Screen screen;
        CellRenderer renderer(glyphs);
        for (int step = 0; step < 400; ++step) {
            const int ops = pick(1, 4);
            for (int op = 0; op < ops; ++op) {
                switch (pick(0, 9)) {
                    case 0:
                        screen.put_character(pick(1, grid_rows), pick(1, grid_columns), U"AgQ_ |"[pick(0, 5)]);
                        break;
                    case 1:
                        screen.set_mark(pick(0, 2) ? std::optional<Cell>{}
                                                   : Cell{pick(1, grid_rows), pick(1, grid_columns)});
                        break;
                    case 2:
                        if (pick(0, 9) == 0) screen.scroll_up();
                        break;
                    case 3:
                        if (pick(0, 40) == 0) screen.clear();
                        break;
                    default: {
                        const long long x = coordinate(screen_width);
                        const long long y = coordinate(screen_height);
                        const long long length = pick(-60, 60);
                        const auto colour = static_cast<std::uint8_t>(pick(0, 3) != 0);
                        if (pick(0, 1)) {
                            screen.draw_line(x, y, x + length, y, colour);
                        } else {
                            screen.draw_line(x, y, x, y + length, colour);
                        }
                    }
                }
            }
            ASSERT_EQ(renderer.render(screen), render_cells(screen, glyphs))
                << "glyph set " << static_cast<int>(glyphs) << ", step " << step;
        }
    }
}

TEST(CellRenderer, RendersAnotherScreenWhole) {
    CellRenderer renderer;
    const Screen title = title_screen();
    EXPECT_EQ(renderer.render(title), render_cells(title));
    Screen other;  // an older revision than the title's
    print(other, 1, 1, "HELLO");
    EXPECT_EQ(renderer.render(other), render_cells(other));
    Screen copy = title;  // the same revision, another object
    EXPECT_EQ(renderer.render(copy), render_cells(title));
}

TEST(LineShape, PicksTheNearestBlockOrBoxDrawingCharacter) {
    struct Case {
        const char* what;
        std::string_view rows;
        char32_t expected;
    };
    const Case cases[] = {
        {"nothing", "........|........|........|........|........|........|........|........", U' '},
        {"a line's last pixel", "........|........|........|........|........|........|........|.......X", U' '},
        {"bottom row", "........|........|........|........|........|........|........|XXXXXXXX", U'\u2581'},
        {"top row", "XXXXXXXX|........|........|........|........|........|........|........", U'\u2594'},
        {"middle row", "........|........|........|XXXXXXXX|........|........|........|........", U'\u2500'},
        {"left column", "X.......|X.......|X.......|X.......|X.......|X.......|X.......|X.......", U'\u258F'},
        {"right column", ".......X|.......X|.......X|.......X|.......X|.......X|.......X|.......X", U'\u2595'},
        {"middle column", "...X....|...X....|...X....|...X....|...X....|...X....|...X....|...X....", U'\u2502'},
        {"bottom row and right column", ".......X|.......X|.......X|.......X|.......X|.......X|.......X|XXXXXXXX",
         U'\u2518'},
        {"bottom row and left column", "X.......|X.......|X.......|X.......|X.......|X.......|X.......|XXXXXXXX",
         U'\u2514'},
        {"top row and right column", "XXXXXXXX|.......X|.......X|.......X|.......X|.......X|.......X|.......X",
         U'\u2510'},
        {"near-top row and left column", "........|XXXXXXXX|X.......|X.......|X.......|X.......|X.......|X.......",
         U'\u250C'},
        {"a horizontal line ending on a vertical stub",
         "X.......|XXXXXXXX|........|........|........|........|........|........", U'\u2594'},
        {"cross", "...X....|...X....|...X....|XXXXXXXX|...X....|...X....|...X....|...X....", U'\u253C'},
        {"tee", "........|........|........|XXXXXXXX|...X....|...X....|...X....|...X....", U'\u252C'},
        {"full", "XXXXXXXX|XXXXXXXX|XXXXXXXX|XXXXXXXX|XXXXXXXX|XXXXXXXX|XXXXXXXX|XXXXXXXX", U'\u2588'},
        {"lower half", "........|........|........|........|XXXXXXXX|XXXXXXXX|XXXXXXXX|XXXXXXXX", U'\u2584'},
    };
    for (const Case& c : cases) EXPECT_EQ(line_character(picture(c.rows)), c.expected) << c.what;
}

}  // namespace
}  // namespace korvela
