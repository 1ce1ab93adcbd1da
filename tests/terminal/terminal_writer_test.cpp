// The bytes the terminal writer sends: whole frames, changed cells, centring.

#include "console/backends/terminal/terminal_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace korvela {
namespace {

// Rows and columns count from 1 while the frame is one flat run of rows: row 25, column 80 is
// index 24 * 80 + 79 = 1999.
TerminalCell& at(CellFrame& frame, int row, int column) {
    return frame[static_cast<std::size_t>((row - 1) * grid_columns + (column - 1))];
}

std::string start_of(const std::string& text, const std::string& expected) {
    // substr() stops at the end of the text, so output that is too short fails the comparison
    // instead of throwing.
    return text.substr(0, expected.size());
}

// The search resumes one character after each match, so overlapping matches count too. Counting
// "H" gives the number of cursor moves only while no cell of the frame shows that letter.
std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1)) ++n;
    return n;
}

const std::string blank_row(grid_columns, ' ');

// A writer that has already sent a blank frame to an 80x25 terminal.
struct Sent {
    TerminalWriter writer;
    CellFrame frame{};
    // The output of this first full paint is dropped, so whatever a test sends next is measured
    // against a blank screen.
    Sent() { writer.update(frame, 80, 25); }
};

TEST(TerminalWriter, TheFirstFrameClearsAndPaintsEveryCellRowByRow) {
    TerminalWriter writer;
    CellFrame frame{};
    at(frame, 1, 1).character = U'K';
    at(frame, 25, 80).character = U'Z';
    const std::string out = writer.update(frame, 80, 25);

    // Attributes are reset and the screen cleared once; after that each row is one cursor move and
    // 80 characters. Untouched cells of the frame come out as blanks.
    std::string expected = "\x1b[0m\x1b[2J";
    for (int row = 1; row <= 25; ++row) {
        std::string text = blank_row;
        if (row == 1) text[0] = 'K';
        if (row == 25) text[79] = 'Z';
        expected += "\x1b[" + std::to_string(row) + ";1H" + text;
    }
    EXPECT_EQ(out, expected);
}

TEST(TerminalWriter, AFrameWithoutChangesSendsNothing) {
    Sent sent;
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "");
}

TEST(TerminalWriter, SendsOnlyTheChangedCellsWithOneBasedCursorAddresses) {
    struct Case {
        const char* what;
        std::vector<Cell> changed;
        std::string expected;
    };
    // Neighbours on a row share one move because printing advances the cursor. The last case has
    // cells that are adjacent in the frame but on different rows, and the second still needs its
    // own move.
    const Case cases[] = {
        {"one cell", {{12, 40}}, "\x1b[12;40HX"},
        {"the first cell", {{1, 1}}, "\x1b[1;1HX"},
        {"the last cell", {{25, 80}}, "\x1b[25;80HX"},
        {"a run needs one move", {{5, 10}, {5, 11}, {5, 12}}, "\x1b[5;10HXXX"},
        {"two runs on a row", {{5, 10}, {5, 20}}, "\x1b[5;10HX\x1b[5;20HX"},
        {"the end of one row and the start of the next", {{5, 80}, {6, 1}}, "\x1b[5;80HX\x1b[6;1HX"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh writer, so changes from one case cannot show up in the next.
        Sent sent;
        for (const Cell& cell : c.changed) at(sent.frame, cell.row, cell.column).character = U'X';
        EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), c.expected) << c.what;
        // The same frame again must send nothing, which shows that the writer took note of what it
        // sent.
        EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "") << c.what;
    }
}

TEST(TerminalWriter, SetsUnderlineAndReverseAndEndsEveryFrameWithNormalAttributes) {
    Sent sent;
    at(sent.frame, 3, 5) = {U'A', true, false};
    at(sent.frame, 3, 6) = {U'B', false, false};
    at(sent.frame, 3, 7) = {U' ', false, true};
    at(sent.frame, 4, 1) = {U'C', true, true};
    // Each attribute sequence starts with 0, so B drops A's underline and the blank after it is
    // only reversed. A, B and the blank follow on one move, row 4 needs a new one, and the closing
    // reset is there because C left attributes on.
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25),
              "\x1b[3;5H\x1b[0;4mA\x1b[0mB\x1b[0;7m \x1b[4;1H\x1b[0;4;7mC\x1b[0m");

    // Back to plain: only the attribute changes, and that is a change.
    at(sent.frame, 4, 1) = {U'C', false, false};
    // No attribute sequence is expected, since the last frame already ended in normal.
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "\x1b[4;1HC");
}

TEST(TerminalWriter, EncodesCharactersAsUtf8) {
    Sent sent;
    at(sent.frame, 2, 2).character = U'\u2581';
    at(sent.frame, 2, 3).character = U'\u00e9';
    // The characters take three bytes and two, but one column each, so a single move serves both.
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "\x1b[2;2H\xe2\x96\x81\xc3\xa9");
}

TEST(TerminalWriter, CentresTheGridInALargerTerminal) {
    struct Case {
        int columns;
        int rows;
        std::string first_move;
        std::string one_cell;  // the move to row 12, column 40 of the grid
    };
    // The margin is half the spare space, rounded down. At 81x26 it is 0; at 100x30 it is 10
    // columns and 2 rows, so the grid starts at row 3, column 11, and its cell 12, 40 lands on 14,
    // 50.
    const Case cases[] = {
        {80, 25, "\x1b[1;1H", "\x1b[12;40H"},
        {81, 26, "\x1b[1;1H", "\x1b[12;40H"},
        {82, 27, "\x1b[2;2H", "\x1b[13;41H"},
        {100, 30, "\x1b[3;11H", "\x1b[14;50H"},
        {200, 60, "\x1b[18;61H", "\x1b[29;100H"},
    };
    for (const Case& c : cases) {
        TerminalWriter writer;
        CellFrame frame{};
        const std::string first = writer.update(frame, c.columns, c.rows);
        const std::string start = "\x1b[0m\x1b[2J" + c.first_move;
        EXPECT_EQ(start_of(first, start), start) << c.columns;
        EXPECT_EQ(count(first, "H"), 25u) << c.columns;
        at(frame, 12, 40).character = U'X';
        EXPECT_EQ(writer.update(frame, c.columns, c.rows), c.one_cell + "X") << c.columns;
    }
}

TEST(TerminalWriter, ANewSizeClearsAndRepaintsEveryCellAtTheNewPlace) {
    Sent sent;
    at(sent.frame, 1, 1).character = U'K';
    // K is sent before the resize, so its return below comes from the repaint and not from a
    // changed cell.
    sent.writer.update(sent.frame, 80, 25);

    const std::string out = sent.writer.update(sent.frame, 100, 30);
    const std::string start = "\x1b[0m\x1b[2J\x1b[3;11HK";
    EXPECT_EQ(start_of(out, start), start);
    EXPECT_EQ(count(out, "H"), 25u);
    // The clear is 8 bytes and the cells are 2000 single bytes. A move such as the one to 3;11
    // takes 7 bytes and one to a two-digit row takes 8, for a total of 2201.
    EXPECT_EQ(out.size(), 8 + 2000 + 7 * 7 + 18 * 8u);  // clear, cells, moves to rows 3..9 and 10..27
    EXPECT_EQ(sent.writer.update(sent.frame, 100, 30), "");

    // And back: the old place is cleared too.
    const std::string back = "\x1b[0m\x1b[2J\x1b[1;1HK";
    EXPECT_EQ(start_of(sent.writer.update(sent.frame, 80, 25), back), back);
}

TEST(TerminalWriter, AfterForgettingItRepaintsEverything) {
    Sent sent;
    sent.writer.forget();
    const std::string out = sent.writer.update(sent.frame, 80, 25);
    const std::string start = "\x1b[0m\x1b[2J\x1b[1;1H";
    EXPECT_EQ(start_of(out, start), start);
    // Escape sequences hold no blanks, so this count is the cells alone: 25 rows of 80.
    EXPECT_EQ(count(out, " "), 2000u);
}

}  // namespace
}  // namespace korvela
