// The bytes the terminal writer sends: changed cells only, each run the
// short way the terminal allows, centring, and a screen that always ends up
// as the frame.

#include "backends/terminal/terminal_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/utf8.h"

namespace korvela {
namespace {

// Turns a one-based row and column into an index into the row-by-row frame: row 12, column 40 is
// 11 * 80 + 39 = 919. Rows run from 1 to grid_rows and columns from 1 to grid_columns, with no
// check here.
TerminalCell& at(CellFrame& frame, int row, int column) {
    return frame[static_cast<std::size_t>((row - 1) * grid_columns + (column - 1))];
}

// Cuts text to the length of expected, so that a failed comparison prints just the part that
// matters and not a whole painted screen.
std::string start_of(const std::string& text, const std::string& expected) { return text.substr(0, expected.size()); }

constexpr TerminalAbilities plain{};
// The flags are positional: addressing the cursor, clearing to the end of the row, stepping right,
// erasing a count of cells, repeating a character. The cases below depend on this order.
constexpr TerminalAbilities all{true, true, true, true, true};

// A writer that has already sent a blank frame to an 80x25 terminal.
struct Sent {
    TerminalWriter writer;
    CellFrame frame{};
    // The first update's bytes, which clear the screen, are dropped here. What a test gets from
    // its next update is therefore the difference from a blank frame alone, provided it keeps the
    // size 80 by 25.
    explicit Sent(TerminalAbilities abilities = plain) : writer(abilities) { writer.update(frame, 80, 25); }
};

// Just enough of a terminal to show what the writer's bytes do: cursor
// addresses, steps right, erasing, repeating, attributes and clearing.
class Emulator {
public:
    // Starts with default cells, which count as blank, and the cursor at the top left.
    Emulator(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

    // Takes the bytes in one pass: text goes through put(), and escape sequences move the cursor,
    // change the pen or blank cells. A failed ASSERT returns from this function only, leaving the
    // remaining bytes unread.
    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes[i] != '\x1b') {
                // next() decodes one character and moves i past all its bytes, which is why the
                // loop has no step of its own.
                const char32_t ch = utf8::next(bytes, i);
                put(ch);
                last_ = ch;
                continue;
            }
            ASSERT_EQ(bytes[i + 1], '[') << "at byte " << i;
            std::size_t end = i + 2;
            while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
                ++end;
            ASSERT_LT(end, bytes.size());
            // Starting with one 0 makes a sequence without digits read as 0, so "\x1b[m" resets
            // just as "\x1b[0m" does. "0;7" becomes the two numbers 0 and 7.
            std::vector<int> numbers{0};
            for (std::size_t p = i + 2; p < end; ++p) {
                if (bytes[p] == ';') {
                    numbers.push_back(0);
                } else {
                    numbers.back() = numbers.back() * 10 + (bytes[p] - '0');
                }
            }
            // For moves and counts a missing or zero number means 1.
            const int n = std::max(numbers[0], 1);
            switch (bytes[end]) {
                // Addresses arrive one-based and are kept zero-based: "12;40" becomes row 11,
                // column 39.
                case 'H':
                    row_ = n - 1;
                    column_ = (numbers.size() > 1 ? std::max(numbers[1], 1) : 1) - 1;
                    break;
                case 'C': column_ = std::min(column_ + n, columns_ - 1); break;
                // Erasing leaves the cursor where it was and blanks the cells whatever the pen
                // holds. Bytes that relied on the cursor moving along would put later text in the
                // wrong place.
                case 'X':
                    for (int c = column_; c < std::min(column_ + n, columns_); ++c) cell(row_, c) = {};
                    break;
                case 'K':
                    for (int c = column_; c < columns_; ++c) cell(row_, c) = {};
                    break;
                // Repeats are further copies after the one already written: "X" and then
                // "\x1b[29b" fill 30 cells. They go through put(), so they take the current pen
                // and advance the cursor.
                case 'b':
                    for (int k = 0; k < n; ++k) put(last_);
                    break;
                case 'J': std::fill(cells_.begin(), cells_.end(), TerminalCell{}); break;
                // Codes apply in order, so "0;7" first drops the underline and then sets reverse.
                // A lone 7 would add reverse and keep an underline already on.
                case 'm':
                    for (const int code : numbers) {
                        if (code == 0) pen_ = {};
                        if (code == 4) pen_.underline = true;
                        if (code == 7) pen_.reverse = true;
                    }
                    break;
                default: FAIL() << "unexpected sequence ending in " << bytes[end];
            }
            // Steps over the final letter, so the next turn starts on fresh text or a new escape.
            i = end + 1;
        }
    }

    // The grid's part of the terminal, and whether everything around it is blank.
    CellFrame grid(int top, int left) const {
        // top and left are the zero-based margins. Each frame cell is filled as long as the whole
        // grid lies inside the terminal at that place.
        CellFrame frame;
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < columns_; ++c) {
                const bool inside = r >= top && r < top + grid_rows && c >= left && c < left + grid_columns;
                if (inside) {
                    frame[static_cast<std::size_t>((r - top) * grid_columns + (c - left))] = cell(r, c);
                } else {
                    // Catches text or attributes that spill into the margins, which comparing the
                    // grid alone would miss.
                    EXPECT_EQ(cell(r, c), TerminalCell{}) << "outside the grid at " << r << "," << c;
                }
            }
        }
        return frame;
    }

private:
    TerminalCell& cell(int r, int c) { return cells_[static_cast<std::size_t>(r * columns_ + c)]; }
    const TerminalCell& cell(int r, int c) const { return cells_[static_cast<std::size_t>(r * columns_ + c)]; }

    void put(char32_t ch) {
        ASSERT_LT(column_, columns_);
        cell(row_, column_) = {ch, pen_.underline, pen_.reverse};
        // A character too many therefore overwrites the last cell instead of spilling into the
        // next row.
        if (column_ < columns_ - 1) ++column_;  // at the last column the cursor stays, waiting to wrap
    }

    int columns_;
    int rows_;
    std::vector<TerminalCell> cells_;
    int row_ = 0;
    int column_ = 0;
    // Only the two attributes of the pen are used; the character written comes from put()'s
    // argument.
    TerminalCell pen_{};
    char32_t last_ = U' ';
};

TEST(TerminalWriter, TheFirstFrameClearsAndPaintsOnlyTheCellsThatAreNotBlank) {
    TerminalWriter writer;
    CellFrame frame{};
    // The order of the expected bytes matters: reset and clear, then for each painted cell the
    // move first and the attribute change after it. The underline set for the blank at 12;40 is
    // taken off just before the Z.
    at(frame, 1, 1).character = U'K';
    at(frame, 12, 40) = {U' ', true, false};  // an underlined blank is not blank
    at(frame, 25, 80).character = U'Z';
    EXPECT_EQ(writer.update(frame, 80, 25), "\x1b[0m\x1b[2J\x1b[1;1HK\x1b[12;40H\x1b[4m \x1b[25;80H\x1b[mZ");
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
    // The writer picks the cheaper way across a gap. From column 10 to 13 two blanks take 2 bytes
    // against 7 for a new address, so they are written. From 10 to 20 nine blanks would cost more
    // than the address.
    const Case cases[] = {
        {"one cell", {{12, 40}}, "\x1b[12;40HX"},
        {"the first cell", {{1, 1}}, "\x1b[1;1HX"},
        {"the last cell", {{25, 80}}, "\x1b[25;80HX"},
        {"a run needs one move", {{5, 10}, {5, 11}, {5, 12}}, "\x1b[5;10HXXX"},
        {"two runs far apart on a row", {{5, 10}, {5, 20}}, "\x1b[5;10HX\x1b[5;20HX"},
        {"a short gap is written over", {{5, 10}, {5, 13}}, "\x1b[5;10HX  X"},
        {"the end of one row and the start of the next", {{5, 80}, {6, 1}}, "\x1b[5;80HX\x1b[6;1HX"},
    };
    for (const Case& c : cases) {
        Sent sent;
        for (const Cell& cell : c.changed) at(sent.frame, cell.row, cell.column).character = U'X';
        EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), c.expected) << c.what;
        // A second update with the same frame must be empty, which shows that the writer has
        // recorded what it sent.
        EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "") << c.what;
    }
}

TEST(TerminalWriter, SetsUnderlineAndReverseAndEndsEveryFrameWithNormalAttributes) {
    Sent sent;
    at(sent.frame, 3, 5) = {U'A', true, false};
    at(sent.frame, 3, 6) = {U'B', false, false};
    at(sent.frame, 3, 7) = {U' ', false, true};
    at(sent.frame, 4, 1) = {U'C', true, true};
    // Adding an attribute needs just its own code, but taking one away needs a reset. After the
    // reversed blank, C wants both attributes, so underline alone is added. The closing reset
    // leaves the terminal normal between updates.
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "\x1b[3;5H\x1b[4mA\x1b[mB\x1b[7m \x1b[4;1H\x1b[4mC\x1b[m");

    // Back to plain: only the attribute changes, and that is a change.
    at(sent.frame, 4, 1) = {U'C', false, false};
    // No attribute codes here, since the last update already ended with normal attributes.
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "\x1b[4;1HC");
    // From underline to reverse: underline must go.
    at(sent.frame, 3, 6) = {U'B', true, false};
    at(sent.frame, 3, 7) = {U'C', false, true};
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "\x1b[3;6H\x1b[4mB\x1b[0;7mC\x1b[m");
}

TEST(TerminalWriter, EncodesCharactersAsUtf8) {
    Sent sent;
    at(sent.frame, 2, 2).character = U'\u2595';
    at(sent.frame, 2, 3).character = U'\u00e9';
    // The second character follows without a move although the first took three bytes, because the
    // cursor advances by cells and not by bytes.
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "\x1b[2;2H\xe2\x96\x95\xc3\xa9");
}

TEST(TerminalWriter, WritesRunsTheShortWayOnlyWhenTheTerminalCan) {
    struct Case {
        const char* what;
        TerminalAbilities abilities;
        // A plain function pointer is enough, because the lambdas assigned to it capture nothing.
        void (*change)(CellFrame&);
        std::string expected;
    };
    // Columns 21 to 60 are 40 cells, so the short form is one underlined space and 39 repeats.
    const auto underline_run = [](CellFrame& f) {
        for (int c = 21; c <= 60; ++c) at(f, 6, c) = {U' ', true, false};
    };
    // Columns 11 to 40 are 30 cells: one X and a repeat of 29, 6 bytes instead of 30. For just two
    // cells the repeat sequence would be longer than the second X.
    const auto letter_run = [](CellFrame& f) {
        for (int c = 11; c <= 40; ++c) at(f, 6, c).character = U'X';
    };
    const auto block_run = [](CellFrame& f) {
        for (int c = 11; c <= 20; ++c) at(f, 6, c).character = U'\u2595';
    };
    const TerminalAbilities repeats{true, false, false, false, true};
    // After the X in column 11 the cursor stands in column 12, so reaching column 71 takes a step
    // of 59. That is 5 bytes against 7 for the address "\x1b[6;71H".
    const TerminalAbilities moves{true, false, true, false, false};
    const Case cases[] = {
        {"underlined blanks, repeated", repeats, underline_run, "\x1b[6;21H\x1b[4m \x1b[39b\x1b[m"},
        {"underlined blanks, written out", plain, underline_run, "\x1b[6;21H\x1b[4m" + std::string(40, ' ') + "\x1b[m"},
        {"a letter, repeated", all, letter_run, "\x1b[6;11HX\x1b[29b"},
        {"a short run is cheaper written out", all,
         [](CellFrame& f) { at(f, 6, 11).character = at(f, 6, 12).character = U'X'; }, "\x1b[6;11HXX"},
        {"only ASCII is repeated", all, block_run,
         "\x1b[6;11H" +
             [] {
                 std::string s;
                 for (int i = 0; i < 10; ++i) s += "\xe2\x96\x95";
                 return s;
             }()},
        {"a step right instead of an address", moves,
         [](CellFrame& f) { at(f, 6, 11).character = at(f, 6, 71).character = U'X'; }, "\x1b[6;11HX\x1b[59CX"},
    };
    for (const Case& c : cases) {
        Sent sent(c.abilities);
        c.change(sent.frame);
        EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), c.expected) << c.what;
    }
}

TEST(TerminalWriter, ErasesBlanksInsteadOfWritingThemWhenTheTerminalCan) {
    struct Case {
        const char* what;
        TerminalAbilities abilities;
        // Text kept beyond the blanked stretch rules out clearing to the end of the row, which
        // would wipe it.
        int last_column_kept;  // the row keeps text up to this column; 0: none
        std::string expected;
    };
    const TerminalAbilities erases{true, false, false, true, false};
    const TerminalAbilities clears{true, true, false, false, false};
    // The 30 blanks cost 30 bytes written out, 5 as a counted erase and 3 as a clear to the end of
    // the row. With all abilities and a Y in column 70, the counted erase must win.
    const Case cases[] = {
        {"written out", plain, 0, "\x1b[7;11H" + std::string(30, ' ')},
        {"erased", erases, 0, "\x1b[7;11H\x1b[30X"},
        {"cleared to the end of the row", clears, 0, "\x1b[7;11H\x1b[K"},
        {"erased, as text stays further right", all, 70, "\x1b[7;11H\x1b[30X"},
    };
    for (const Case& c : cases) {
        Sent sent(c.abilities);
        for (int col = 11; col <= 40; ++col) at(sent.frame, 7, col).character = U'X';
        if (c.last_column_kept) at(sent.frame, 7, c.last_column_kept).character = U'Y';
        // Sends the X's first and drops those bytes, so the update compared below holds nothing
        // but the blanking.
        sent.writer.update(sent.frame, 80, 25);
        for (int col = 11; col <= 40; ++col) at(sent.frame, 7, col).character = U' ';
        EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), c.expected) << c.what;
    }
}

TEST(TerminalWriter, CentresTheGridInALargerTerminal) {
    struct Case {
        int columns;
        int rows;
        std::string first_cell;  // the move to row 1, column 1 of the grid
        std::string one_cell;    // the move to row 12, column 40 of the grid
    };
    // Each margin is half the spare room rounded down, so 81 by 26 still starts at 1;1. For 200 by
    // 60 the margins are 60 columns and 17 rows: the grid starts at 18;61, and its cell 12;40
    // lands on 29;100.
    const Case cases[] = {
        {80, 25, "\x1b[1;1H", "\x1b[12;40H"},     {81, 26, "\x1b[1;1H", "\x1b[12;40H"},
        {82, 27, "\x1b[2;2H", "\x1b[13;41H"},     {100, 30, "\x1b[3;11H", "\x1b[14;50H"},
        {200, 60, "\x1b[18;61H", "\x1b[29;100H"},
    };
    for (const Case& c : cases) {
        TerminalWriter writer;
        CellFrame frame{};
        at(frame, 1, 1).character = U'K';
        EXPECT_EQ(writer.update(frame, c.columns, c.rows), "\x1b[0m\x1b[2J" + c.first_cell + "K") << c.columns;
        // The second update must add the same margins without clearing again.
        at(frame, 12, 40).character = U'X';
        EXPECT_EQ(writer.update(frame, c.columns, c.rows), c.one_cell + "X") << c.columns;
    }
}

TEST(TerminalWriter, ANewSizeOrForgettingClearsAndPaintsEveryCellThatIsNotBlank) {
    Sent sent;
    for (int c = 1; c <= 80; ++c) at(sent.frame, 1, c).character = U'K';
    sent.writer.update(sent.frame, 80, 25);

    // The frame is the same as before, but at another size the old picture is in the wrong place,
    // so an unchanged frame still has to be painted in full.
    EXPECT_EQ(sent.writer.update(sent.frame, 100, 30), "\x1b[0m\x1b[2J\x1b[3;11H" + std::string(80, 'K'));
    EXPECT_EQ(sent.writer.update(sent.frame, 100, 30), "");
    // Going back to an earlier size is a change of size too, as the writer compares with the last
    // one it was given.
    EXPECT_EQ(start_of(sent.writer.update(sent.frame, 80, 25), "\x1b[0m\x1b[2J\x1b[1;1HK"), "\x1b[0m\x1b[2J\x1b[1;1HK");
    // After forget() the writer may assume nothing of what the terminal shows, so even the same
    // frame at the same size is sent whole.
    sent.writer.forget();
    EXPECT_EQ(sent.writer.update(sent.frame, 80, 25), "\x1b[0m\x1b[2J\x1b[1;1H" + std::string(80, 'K'));
}

// Whatever the terminal can do, what it shows after each update is the frame.
TEST(TerminalWriter, TheTerminalShowsExactlyTheFrameAfterEveryUpdate) {
    // The fixed seed gives the same sequence of frames on each run, so a failing round can be
    // repeated.
    std::mt19937 random(16);
    // The blank is listed three times out of eight, so that erasing and stepping over gaps come up
    // often.
    const char32_t characters[] = {U' ', U' ', U' ', U'A', U'B', U'\u2595', U'\u258F', U'\u00e9'};
    for (const TerminalAbilities abilities : {plain, all, TerminalAbilities{true, true, true, false, false},
                                              TerminalAbilities{true, false, false, true, true}}) {
        for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{93, 31}}) {
            TerminalWriter writer(abilities);
            Emulator terminal(columns, rows);
            // The frame, writer and terminal all live through the 200 rounds. An error in one
            // update can thus stay on the screen and show up in a later comparison.
            CellFrame frame{};
            for (int round = 0; round < 200; ++round) {
                // Runs of like cells, as the lesson's screens have them.
                const int runs = 1 + static_cast<int>(random() % 12);
                for (int k = 0; k < runs; ++k) {
                    const int row = 1 + static_cast<int>(random() % grid_rows);
                    const int from = 1 + static_cast<int>(random() % grid_columns);
                    const int length = 1 + static_cast<int>(random() % 45);
                    const TerminalCell cell{characters[random() % std::size(characters)], random() % 3 == 0,
                                            random() % 7 == 0};
                    // A run is cut at the end of its row: from column 70 with length 45 it fills
                    // 70 to 80.
                    for (int c = from; c < std::min(from + length, grid_columns + 1); ++c) at(frame, row, c) = cell;
                }
                terminal.feed(writer.update(frame, columns, rows));
                // The margins are worked out as the writer must do it: for 93 by 31 they are 3
                // rows and 6 columns. grid() also checks that they stay blank.
                ASSERT_EQ(terminal.grid((rows - grid_rows) / 2, (columns - grid_columns) / 2), frame)
                    << "round " << round << ", " << columns << "x" << rows;
            }
        }
    }
}

// Told which rows may have changed, the writer sends exactly what it sends
// when it compares every row.
TEST(TerminalWriter, LookingOnlyAtTheRowsThatMayHaveChangedSendsTheSameBytes) {
    std::mt19937 random(25);
    // Both writers get the same frames and are told to forget in the same round, so any difference
    // in their bytes comes from the row set.
    TerminalWriter told(all);
    TerminalWriter comparing(all);
    CellFrame frame{};
    for (int round = 0; round < 300; ++round) {
        FrameRows changed;
        const int cells = static_cast<int>(random() % 30);
        for (int k = 0; k < cells; ++k) {
            const int row = 1 + static_cast<int>(random() % grid_rows);
            at(frame, row, 1 + static_cast<int>(random() % grid_columns)) =
                TerminalCell{random() % 2 ? U' ' : U'X', random() % 4 == 0, random() % 9 == 0};
            // Bits count rows from zero, while at() counts from one. Each row that is written to
            // must be set; a row set without need does no harm, as the extra one below shows.
            changed.set(static_cast<std::size_t>(row - 1));
        }
        if (random() % 3 == 0) changed.set(random() % grid_rows);  // redone, yet the same
        // Forgetting halfway means that rows not in the set must be painted too. The set may
        // narrow the search for changes, but not a full repaint.
        if (round == 150) {
            told.forget();
            comparing.forget();
        }
        ASSERT_EQ(told.update(frame, 80, 25, changed), comparing.update(frame, 80, 25)) << "round " << round;
    }
}

}  // namespace
}  // namespace korvela
