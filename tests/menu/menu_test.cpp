// The menu of texts: its rows, what it makes of an entry, and the hand-over
// to the score summary once ten texts are done.

#include "menu/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "backends/headless/headless_backend.h"
#include "lesson/lesson.h"
#include "record/score_record.h"
#include "support/harness.h"
#include "support/lesson_solver.h"
#include "texts/catalogue.h"

namespace korvela {
namespace {

using testing::Harness;
using testing::when_at_menu;

// The 40 characters here and the "? " after them fill columns 1 to 42, which is why typing starts
// in column 43. A change of length moves the cursor and every column checked on that row.
const std::string prompt = "INPUT THE NUMBER OF THE TEXT YOU WANT.  ";
// Padded to 39 characters, so that laid over a menu row it hides the number and the title but ends
// before the tries count at column 50.
const std::string different_text = "CHOOSE A DIFFERENT TEXT PLEASE.        ";
const std::string done_before = "YOU DID THAT ONE BEFORE. CHOOSE AGAIN. ";
constexpr long message_pause_us = 60000 * pause_pass.count();

// Whole microseconds, the unit of message_pause_us; duration_cast drops any fraction.
long microseconds(MonotonicClock::duration d) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

// The empty entry 0 lets a slot number index the table directly. Slots 4 and 9, 5 and 8, and 6 and
// 7 share a title, so a title alone does not prove which text was started.
const char* const titles[] = {"",           "LESSON ONE", "LESSON TWO",  "LESSON THREE", "LESSON FOUR", "LESSON FIVE",
                              "LESSON SIX", "LESSON SIX", "LESSON FIVE", "LESSON FOUR",  "NUMBERS",     "A WORDS",
                              "C WORDS",    "BALLOON"};

// Slot k's row as the menu draws it: the number from column 22, ". " and
// the title, the tries count from column 50.
std::string menu_row(int slot, int tries) {
    std::string row(80, ' ');
    // The table ends at 13, so slots 14 to 20 must not index it and get a number with no title.
    const std::string left = " " + std::to_string(slot) + " . " + (slot <= 13 ? titles[slot] : "");
    row.replace(21, left.size(), left);
    // Offset 49 is column 50, which holds the blank; the first digit stands in column 51.
    const std::string count = " " + std::to_string(tries) + " ";
    row.replace(49, count.size(), count);
    return row;
}

// The row is taken by value and as many characters are replaced as the text has, so the result
// keeps the row's full width.
std::string over(std::string row, const std::string& text) { return row.replace(0, text.size(), text); }

TEST(Menu, ListsAllTwentySlotsWithNoTriesAtTheFirstEntry) {
    Harness h;
    int checks = 0;
    when_at_menu(h.sign_in()).then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.row_exact(1), "                    MENU OF TEXTS" + std::string(47, ' '));
        // Row 1 holds the heading, so slot k stands on row k + 1.
        for (int slot = 1; slot <= 19; ++slot) EXPECT_EQ(s.row_exact(slot + 1), menu_row(slot, 0)) << "slot " << slot;
        // The prompt covers slot 20's number; its count stays; typing goes
        // from column 43, where the entry's cursor mark stands.
        const std::string row21 = s.row_exact(21);
        EXPECT_EQ(row21.substr(0, 42), prompt + "? ");
        // Offset 43 is column 44: column 43, under the cursor mark, is left out of both
        // comparisons.
        EXPECT_EQ(row21.substr(43), menu_row(20, 0).substr(43));
        EXPECT_EQ(s.screen().cursor, (Cell{21, 43}));
        for (int row = 22; row <= 25; ++row) EXPECT_EQ(s.row(row), "") << "row " << row;
    });
    h.run();
    EXPECT_EQ(checks, 1);
}

TEST(Menu, RefusesANumberThatNamesNoTextWithAMessageAndAPause) {
    // Slots 14 to 20 have no title; 0, letters and values below 1 name no slot.
    for (const char* entry : {"14", "20", "13.5", "0", "0.5", "XYZ", "-1", "-1E39"}) {
        // 13.5 is refused because it rounds to 14, a slot without a title.
        SCOPED_TRACE(entry);
        Harness h;
        int checks = 0;
        MonotonicClock::duration asked{};
        // The handlers run later, inside h.run(), and share this time by reference. It is taken at
        // the first prompt, so the difference at the next menu is the pause alone.
        when_at_menu(h.sign_in()).then([&](Harness& s) { asked = s.backend().elapsed(); });
        h.line(entry).when_pause(60000).then([&](Harness& s) {
            ++checks;
            // The refusal lands on slot 19's row, one above the prompt, and leaves that slot's
            // count readable.
            EXPECT_EQ(s.row_exact(20), over(menu_row(19, 0), different_text));
        });
        when_at_menu(h).then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(microseconds(s.backend().elapsed() - asked), message_pause_us);
            EXPECT_EQ(s.row_exact(20), menu_row(19, 0));
            EXPECT_EQ(s.row(1), "                    MENU OF TEXTS");
        });
        h.run();
        EXPECT_EQ(checks, 2);
    }
}

TEST(Menu, RedrawsAtOnceForAnEmptyEntryOrAValueAbove20) {
    // 20.4 belongs here although it would round to 20: the upper limit applies to the value as
    // typed, before rounding.
    for (const char* entry : {"", "   ", "21", "20.4", "1E3", "1E39", "&HFF"}) {
        SCOPED_TRACE(std::string("\"") + entry + "\"");
        Harness h;
        int checks = 0;
        MonotonicClock::duration asked{};
        when_at_menu(h.sign_in()).then([&](Harness& s) { asked = s.backend().elapsed(); });
        h.line(entry).then([&](Harness& s) {
            // The very next wait is the new menu's line entry: no pause, no
            // message, and the typing gone with the old screen.
            ++checks;
            EXPECT_EQ(microseconds(s.backend().elapsed() - asked), 0);
            EXPECT_EQ(s.screen().mark(), (Cell{21, 43}));
            EXPECT_EQ(s.row_exact(20), menu_row(19, 0));
            EXPECT_EQ(s.row_exact(21).substr(43), menu_row(20, 0).substr(43));
        });
        h.run();
        EXPECT_EQ(checks, 1);
    }
}

TEST(Menu, StartsTheRoundedTextAndConfirmsTheValueAsTyped) {
    struct Case {
        const char* entry;
        const char* confirmation;
        const char* board_title;
        const char* third_line;  // tells texts with the same title apart
    };
    // Halves go to the even neighbour: 1.5 and 2.5 both start text 2, while 4.6 starts text 5.
    // Reading stops at the first character that cannot continue the number, so "5X" gives 5 and "1
    // 2" gives 1. The confirmation shows the value before rounding.
    const Case cases[] = {
        {"5", "YOU CHOSE TEXT NUMBER  5", "LESSON FIVE", "OFFICE"},
        {"  5", "YOU CHOSE TEXT NUMBER  5", "LESSON FIVE", "OFFICE"},
        {"4.6", "YOU CHOSE TEXT NUMBER  4.6", "LESSON FIVE", "OFFICE"},
        {"5X", "YOU CHOSE TEXT NUMBER  5", "LESSON FIVE", "OFFICE"},
        {"2.5", "YOU CHOSE TEXT NUMBER  2.5", "LESSON TWO", "THAT"},
        {"1.5", "YOU CHOSE TEXT NUMBER  1.5", "LESSON TWO", "THAT"},
        {"1 2", "YOU CHOSE TEXT NUMBER  1", "LESSON ONE", "PICTURE"},
        {"8", "YOU CHOSE TEXT NUMBER  8", "LESSON FIVE", "LAWYER"},
        {"13", "YOU CHOSE TEXT NUMBER  13", "BALLOON", "said: Yes. And if the bag was so big"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Harness h;
        int checks = 0;
        h.sign_in().line(c.entry).when_pause(30000).then([&](Harness& s) {
            // The line end on row 25 has moved the menu up by one row.
            ++checks;
            EXPECT_EQ(s.row(25), c.confirmation);
            EXPECT_EQ(s.row_exact(1), menu_row(1, 0));
            EXPECT_EQ(s.row_exact(19), menu_row(19, 0));
            // The prompt has moved from row 21 to row 20 with the entry still behind it; for "4.6"
            // the first 45 characters are compared.
            EXPECT_EQ(s.row(20).substr(0, 42 + std::string(c.entry).size()), prompt + "? " + c.entry);
            EXPECT_EQ(s.row(24), "");
        });
        h.when_row(18, "CHOOSE A LINE").then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.row(1), std::string("          ") + c.board_title);
            EXPECT_EQ(testing::board_line(s, 3), c.third_line);
        });
        h.run();
        EXPECT_EQ(checks, 2);
    }
}

TEST(Menu, RefusesATextDoneBeforeAndShowsItsTries) {
    const int turns = testing::solution(3).turns;
    Harness h;
    int checks = 0;
    when_at_menu(testing::solve_text(h.sign_in(), 3)).then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.row_exact(4), menu_row(3, turns));
        // Building the digit from '0' works only while the solution takes fewer than ten turns.
        EXPECT_EQ(s.row_exact(4)[50], static_cast<char>('0' + turns));  // column 51
        EXPECT_EQ(s.row_exact(2), menu_row(1, 0));
    });
    h.line("3").when_pause(60000).then([&](Harness& s) {
        ++checks;
        // Unlike the refusal of an unknown number, this message replaces the prompt on row 21, so
        // slot 19's row stays whole.
        EXPECT_EQ(s.row(21).substr(0, done_before.size()), done_before);
        EXPECT_EQ(s.row_exact(20), menu_row(19, 0));
    });
    when_at_menu(h).then([&](Harness& s) {
        ++checks;
        // The refused choice has not added to the tries.
        EXPECT_EQ(s.row_exact(4), menu_row(3, turns));
    });
    h.run();
    EXPECT_EQ(checks, 3);
}

// A lesson as the menu finds it with `done` texts completed, and a screen
// with something on it.
Lesson lesson_with_done(int done) {
    Lesson lesson;
    load_catalogue(lesson);
    // A count other than zero marks a text as done. Each slot gets its own number as its count, so
    // a row showing another slot's tries would be noticed.
    for (int slot = 1; slot <= done; ++slot) lesson.results.tries_table[slot] = slot;
    // A marker that show_menu would overwrite if it rebuilt the result lines.
    lesson.results.result_lines[1] = "as the last menu left it";
    return lesson;
}

TEST(Menu, HandsOverToTheSummaryWithNothingDrawnOnceTenTextsAreDone) {
    Harness h;
    Lesson lesson = lesson_with_done(10);
    h.console().print_text("LEFT FROM BEFORE");
    EXPECT_EQ(show_menu(lesson, h.console(), h.records()), Step::score_summary);
    // 24 line ends separate 25 empty rows: the old text is cleared and no menu is drawn.
    EXPECT_EQ(h.screen_text(), std::string(24, '\n'));
    EXPECT_EQ(lesson.results.result_lines[1], "as the last menu left it");
    EXPECT_EQ(lesson.results.result_lines[2], "");
}

TEST(Menu, StillShowsTheMenuWithNineTextsDone) {
    Harness h;
    Lesson lesson = lesson_with_done(9);
    // Nothing is scripted, so the wait for an entry throws; the screen and the result lines stay
    // as they were at that moment and can be checked.
    EXPECT_THROW(show_menu(lesson, h.console(), h.records()), ScriptExhausted);  // waiting at the prompt
    EXPECT_EQ(h.row(1), "                    MENU OF TEXTS");
    for (int slot = 1; slot <= 19; ++slot) {
        const int tries = slot <= 9 ? slot : 0;
        EXPECT_EQ(h.row_exact(slot + 1), menu_row(slot, tries)) << "slot " << slot;
        // Drawing the menu also fills the result lines, including those of texts with no tries.
        EXPECT_EQ(lesson.results.result_lines[slot], result_line(slot, tries));
    }
}

TEST(Menu, ResultLinesHaveTheirFixedWording) {
    // Neither number is padded to a width: 2 and 12 both follow the same three blanks.
    EXPECT_EQ(result_line(3, 2), " 3. # OF TRIES TO COMPLETE ORDER:   2");
    EXPECT_EQ(result_line(12, 0), " 12. # OF TRIES TO COMPLETE ORDER:   0");
    EXPECT_EQ(result_line(1, 12), " 1. # OF TRIES TO COMPLETE ORDER:   12");
}

}  // namespace
}  // namespace korvela
