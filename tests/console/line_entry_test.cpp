// input_line on the headless console: prompt, echo, editing keys and the
// part of the typed line that the caller gets.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/key_text.h"
#include "console/utf8.h"
#include "support/harness.h"

namespace korvela {
namespace {

using testing::Harness;

// The case tables below write these marks out as \x01, \x02 and \x03, so the values must stay in
// step with them.
constexpr char left_arrow = '\x01';
constexpr char up_arrow = '\x02';
constexpr char f1 = '\x03';

// Scripts the keys; the marks above stand for keys that produce no character.
void script_keys(Harness& h, std::string_view keys) {
    // Characters are gathered so that one of several bytes reaches type() in one piece. The run is
    // handed over before each special key, which keeps the keys in order.
    std::string run;
    const auto flush = [&] {
        h.type(run);
        run.clear();
    };
    for (const char ch : keys) {
        if (ch == left_arrow || ch == up_arrow || ch == f1) {
            flush();
            h.key(ch == left_arrow ? scan::left : ch == up_arrow ? scan::up : scan::f1);
        } else {
            run += ch;
        }
    }
    // Without this the characters after the last special key, usually with the Enter among them,
    // would be lost.
    flush();
}

// The keys are scripted first because input_line takes them while it runs. They must end with \r,
// as Enter is what ends the entry.
std::string entry_at(Harness& h, int row, std::string_view keys) {
    script_keys(h, keys);
    h.console().move_to(row, 1);
    return h.console().input_line("");
}

std::string without_trailing_blanks(std::string text) {
    // For a text of nothing but blanks npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Runs through A to Z again and again, so text that wraps at the wrong column does not match.
std::string pattern(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

TEST(InputLine, ReturnsTheTypedTextFromItsFirstNonBlankToTheFirstComma) {
    struct Case {
        const char* typed;
        const char* returned;
    };
    // Blanks and tabs before the text are dropped, blanks after it are kept. A quote counts only
    // at the start of the text: "A,B" in quotes keeps its comma, while A"B,C is cut at the comma
    // and keeps the quote. Quoted text ends at the closing quote, or with the line if there is
    // none.
    const Case cases[] = {
        {"", ""},
        {"ANNA", "ANNA"},
        {"  1", "1"},
        {"1 ", "1 "},
        {"\t 1", "1"},
        {"   ", ""},
        {"A,B", "A"},
        {",ANNA", ""},
        {" ,X", ""},
        {"A B,C,D", "A B"},
        {"\"A,B\"", "A,B"},
        {"  \"A,B", "A,B"},
        {"\"A\"B", "A"},
        {"\"\"", ""},
        {"A\"B,C", "A\"B"},
        {"anna", "anna"},
        {"\xC3\xA9t\xC3\xA9,x", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        Harness h;
        EXPECT_EQ(entry_at(h, 13, std::string(c.typed) + "\r"), c.returned) << '"' << c.typed << '"';
        // The echo shows the whole line, and Enter ends it.
        EXPECT_EQ(h.row(13), without_trailing_blanks(std::string("? ") + c.typed)) << '"' << c.typed << '"';
        EXPECT_EQ(h.screen().cursor, (Cell{14, 1})) << '"' << c.typed << '"';
    }
}

TEST(InputLine, ShowsThePromptThenAQuestionMarkAndABlank) {
    Harness h;
    h.type("1\r");
    h.console().move_to(21, 1);
    EXPECT_EQ(h.console().input_line("YOUR CHOICE: "), "1");
    EXPECT_EQ(h.row(21), "YOUR CHOICE: ? 1");

    // The prompt is written where the cursor stands, wrapping if need be,
    // never moved to a fresh row first.
    h.type("\r");
    // From column 75 six characters fit, ABCDEF; GHIJ and the question mark go on in row 6.
    h.console().move_to(5, 75);
    EXPECT_EQ(h.console().input_line("ABCDEFGHIJ"), "");
    EXPECT_EQ(h.row(5), std::string(74, ' ') + "ABCDEF");
    EXPECT_EQ(h.row(6), "GHIJ?");
    EXPECT_EQ(h.screen().cursor, (Cell{7, 1}));
}

// Rows and columns count from 1 and pixels from 0: with cells of 8 pixels, row 13, column 3 starts
// at pixel (16, 96). A blank cell drawn inverted is lit throughout.
bool cell_is_lit(const Harness& h, int row, int column) {
    for (int dy = 0; dy < cell_size; ++dy) {
        for (int dx = 0; dx < cell_size; ++dx) {
            if (!h.pixel((column - 1) * cell_size + dx, (row - 1) * cell_size + dy)) return false;
        }
    }
    return true;
}

// Not the opposite of cell_is_lit: a cell that shows a letter is neither lit nor dark throughout.
bool cell_is_dark(const Harness& h, int row, int column) {
    for (int dy = 0; dy < cell_size; ++dy) {
        for (int dx = 0; dx < cell_size; ++dx) {
            if (h.pixel((column - 1) * cell_size + dx, (row - 1) * cell_size + dy)) return false;
        }
    }
    return true;
}

TEST(InputLine, TheTypingPositionIsShownInvertedUntilEnter) {
    Harness h;
    bool checked = false;
    // These steps run while input_line further down is taking its keys, so they see the screen in
    // the middle of the entry.
    h.then([&](Harness& s) {
        EXPECT_EQ(s.row(13), "? #");
        EXPECT_TRUE(cell_is_lit(s, 13, 3));
    });
    h.type("AB").then([&](Harness& s) {
        checked = true;
        EXPECT_EQ(s.row(13), "? AB#");
        // The question mark and the blank take columns 1 and 2, A and B take 3 and 4, so the next
        // position is column 5.
        EXPECT_TRUE(cell_is_lit(s, 13, 5));
        EXPECT_FALSE(cell_is_lit(s, 13, 3));  // the A is drawn normally
        EXPECT_EQ(s.screen().mark(), (Cell{13, 5}));
    });
    h.type("\r");
    h.console().move_to(13, 1);
    EXPECT_EQ(h.console().input_line(""), "AB");
    EXPECT_TRUE(checked);
    EXPECT_EQ(h.screen().mark(), std::nullopt);
    // Enter must also draw the cell normally again, not just drop the mark.
    EXPECT_TRUE(cell_is_dark(h, 13, 5));
    EXPECT_EQ(h.row(13), "? AB");
}

TEST(InputLine, BackspaceLeftArrowAndEscEraseWhatWasTyped) {
    struct Case {
        const char* keys;
        const char* returned;
        const char* row;
    };
    // Backspace and left arrow each erase one whole character, even one of two bytes: ABC less
    // two, then X, gives AX. Esc erases the entry but not the prompt. Some strings are split
    // because a hex escape runs on over hex digits: \x1bD would be read as one number.
    const Case cases[] = {
        {"ABC\b\x01X\r", "AX", "? AX"},
        {"\b\x01\bA\r", "A", "? A"},  // nothing typed: the prompt stays
        {"A\xC3\xA9\bB\r", "AB", "? AB"},
        {"ABC\x1b"
         "D\r",
         "D", "? D"},
        {"ABC\x1b\r", "", "?"},
        {"\x1b\x1b\r", "", "?"},
        {"\r", "", "?"},
        {"A\x02\x03"
         "B\r",
         "AB", "? AB"},  // keys with no character add nothing
    };
    for (const Case& c : cases) {
        Harness h;
        EXPECT_EQ(entry_at(h, 13, c.keys), c.returned) << c.row;
        EXPECT_EQ(h.row(13), c.row);
    }
}

TEST(InputLine, TakesAt255CharactersAndIgnoresTheRest) {
    const std::string typed = pattern(300);
    Harness h;
    EXPECT_EQ(entry_at(h, 13, typed + "\r"), typed.substr(0, 255));
    // The prompt takes 2 of the 80 columns, so the 255 characters fall into rows of 78, 80, 80 and
    // 17.
    EXPECT_EQ(h.row(13), "? " + typed.substr(0, 78));
    EXPECT_EQ(h.row(14), typed.substr(78, 80));
    EXPECT_EQ(h.row(15), typed.substr(158, 80));
    EXPECT_EQ(h.row(16), typed.substr(238, 17));
    EXPECT_EQ(h.screen().cursor, (Cell{17, 1}));

    // At the limit an erased character makes room again.
    Harness again;
    // The three Z were never taken in, so the backspace erases the last A and B fills its place.
    EXPECT_EQ(entry_at(again, 13, std::string(255, 'A') + "ZZZ\bB\r"), std::string(254, 'A') + "B");

    // A character outside ASCII is one character, however many bytes.
    Harness wide;
    std::string e_acute;
    for (int i = 0; i < 300; ++i) e_acute += "\xC3\xA9";
    const std::string returned = entry_at(wide, 13, e_acute + "\r");
    EXPECT_EQ(utf8::length(returned), 255u);
    // 255 characters of two bytes each are 510 bytes.
    EXPECT_EQ(returned, e_acute.substr(0, 510));
    EXPECT_EQ(utf8::length(wide.row(16)), 17u);
}

TEST(InputLine, TheEchoWrapsAndScrollsLikeText) {
    const std::string typed = pattern(100);
    Harness h;
    h.console().move_to(1, 1);
    h.console().print_text("TOP");
    h.console().move_to(25, 1);
    h.console().print_text("BOTTOM");
    EXPECT_EQ(entry_at(h, 24, typed + "\r"), typed);
    // 78 characters fit on row 24 and the other 22 wrap. The wrap moves the first part up to row
    // 23 and Enter moves it to row 22, while TOP leaves the screen and row 25 stays.
    EXPECT_EQ(h.row(22), "? " + typed.substr(0, 78));
    EXPECT_EQ(h.row(23), typed.substr(78));
    EXPECT_EQ(h.row(24), "");
    EXPECT_EQ(h.row(25), "BOTTOM");
    EXPECT_EQ(h.row(1), "");
    EXPECT_EQ(h.screen().cursor, (Cell{24, 1}));
}

TEST(InputLine, ErasingGoesBackAcrossAWrapThatScrolled) {
    const std::string typed = pattern(79);
    Harness h;
    // The 79th character wraps and scrolls the first row up. The second backspace must therefore
    // erase in column 80 of the row that moved; X goes there, and Y wraps again.
    EXPECT_EQ(entry_at(h, 24, typed + "\b\bXY\r"), typed.substr(0, 77) + "XY");
    EXPECT_EQ(h.row(22), "? " + typed.substr(0, 77) + "X");
    EXPECT_EQ(h.row(23), "Y");
    EXPECT_EQ(h.row(24), "");
}

TEST(InputLine, ErasingOnRow25FindsTheCellThatDidNotScroll) {
    // Row 25 never scrolls: its typed characters stay where they were
    // written while the rows above move.
    const std::string typed = pattern(79);
    Harness h;
    // The 79th character goes to row 24, and the second backspace erases column 80 of row 25. X
    // takes that cell, Y goes to row 24, and Enter scrolls Y up to row 23.
    EXPECT_EQ(entry_at(h, 25, typed + "\b\bXY\r"), typed.substr(0, 77) + "XY");
    EXPECT_EQ(h.row(25), "? " + typed.substr(0, 77) + "X");
    EXPECT_EQ(h.row(23), "Y");
    EXPECT_EQ(h.row(24), "");
}

}  // namespace
}  // namespace korvela
