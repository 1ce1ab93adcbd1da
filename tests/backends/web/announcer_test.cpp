/*
 * Checks what a screen reader is given to say as a text screen changes. A test draws on a Screen,
 * hands it to Announcer::update and compares the strings returned, one per announcement, with
 * newlines between the rows read together. The announcer keeps what it was last shown, so the
 * order of updates matters: a call whose result is ignored sets the starting point for the next.
 * Changes that belong together, such as moved text and a moved focus, are made before a single
 * update.
 */
#include "backends/web/announcer.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "console/utf8.h"

namespace korvela {
namespace {

using Said = std::vector<std::string>;  // the announcements, in order

// Writes just the cells the text covers. Whatever stood further along the row stays, so shorter
// texts need trailing spaces to hide longer ones.
void print_at(Screen& screen, int row, int column, std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) screen.put_character(row, column++, utf8::next(text, pos));
}

// A board of five lines on rows 3..7, the focus on row 3.
struct Board {
    Board() {
        print_at(screen, 1, 11, "ANIMALS");
        for (int i = 0; i < 5; ++i) print_at(screen, 3 + i, 22, lines[i]);
        screen.set_focus_row(3);
        // Takes the board as already said, so a test hears nothing but its own changes.
        announcer.update(screen);
    }
    // Rows must be 3..7, as row r holds lines[r - 3]. The focus stays where it was; the caller
    // moves it before the next update.
    void swap_rows(int a, int b) {
        // Blank first, since the names differ in length: ANT written over BEAR would leave ANTR.
        print_at(screen, a, 22, std::string(5, ' '));
        print_at(screen, b, 22, std::string(5, ' '));
        std::swap(lines[a - 3], lines[b - 3]);
        print_at(screen, a, 22, lines[a - 3]);
        print_at(screen, b, 22, lines[b - 3]);
    }
    Screen screen;
    Announcer announcer;
    std::string lines[5] = {"BEAR", "ANT", "DOG", "CAT", "EEL"};
};

TEST(Announcer, ANewScreenIsReadTopToBottom) {
    Screen screen;
    Announcer announcer;
    EXPECT_EQ(announcer.update(screen), Said{}) << "a blank screen says nothing";
    // Printed lower row first, so the order expected below comes from the rows and not from the
    // order of drawing.
    print_at(screen, 5, 3, "PRESS S TO START");
    print_at(screen, 2, 10, "KORVELA");
    EXPECT_EQ(announcer.update(screen), Said{"KORVELA\nPRESS S TO START"});
    EXPECT_EQ(announcer.update(screen), Said{}) << "said once";
}

TEST(Announcer, AMessageOverARowIsSaidWhole) {
    Screen screen;
    Announcer announcer;
    print_at(screen, 18, 10, " CHOOSE A LINE     ");
    announcer.update(screen);
    // Both texts have an O in column 13, so saying just the cells that differ would lose a letter
    // of ERROR.
    print_at(screen, 18, 10, "ERROR IN LINE  4 ");
    EXPECT_EQ(announcer.update(screen), Said{"ERROR IN LINE  4"});
}

// A typed character is the screen reader's key echo to say (said by the
// page too, it is heard twice); more than one that came in a frame are said.
TEST(Announcer, TypedCharactersAreLeftToTheKeyEchoAndRubbingOutSaysNothing) {
    Screen screen;
    Announcer announcer;
    print_at(screen, 10, 1, "LOGIN NAME? ");
    EXPECT_EQ(announcer.update(screen), Said{"LOGIN NAME?"});
    print_at(screen, 10, 13, "A");
    EXPECT_EQ(announcer.update(screen), Said{});
    print_at(screen, 10, 14, "NN");
    EXPECT_EQ(announcer.update(screen), Said{"NN"});
    // Rubs out the second N, leaving AN in columns 13 and 14 for the next step to blank.
    print_at(screen, 10, 15, " ");
    EXPECT_EQ(announcer.update(screen), Said{});
    print_at(screen, 10, 13, "  ");
    EXPECT_EQ(announcer.update(screen), Said{"LOGIN NAME"}) << "the entry taken away whole: its question again";
}

// The menu: its slots as items with their state, empty slots not said, the
// prompt without what stands after it; an entry typed there is not said.
TEST(Announcer, TheMenuIsSaidAsItems) {
    Screen screen;
    Announcer announcer;
    print_at(screen, 1, 1, "                    MENU OF TEXTS");
    print_at(screen, 2, 23, "1 . LESSON ONE              0");
    print_at(screen, 3, 23, "2 . LESSON TWO              6");
    print_at(screen, 4, 23, "3 . A WORD                  1");
    // A number and a count but no name: this is the empty slot that must not become an item.
    print_at(screen, 15, 23, "14 .                        0");
    print_at(screen, 21, 1, "INPUT THE NUMBER OF THE TEXT YOU WANT.  ?         0");
    const std::string menu =
        "MENU OF TEXTS\ntext 1, LESSON ONE, not done yet\ntext 2, LESSON TWO, done in 6 turns\n"
        "text 3, A WORD, done in 1 turn\nINPUT THE NUMBER OF THE TEXT YOU WANT.";
    EXPECT_EQ(announcer.update(screen), Said{menu});
    // The prompt's question mark is in column 41 and its 0 in column 51, so the entry grows
    // between them and not at the row's end.
    print_at(screen, 21, 42, "1");
    EXPECT_EQ(announcer.update(screen), Said{});
    print_at(screen, 21, 43, "2");
    EXPECT_EQ(announcer.update(screen), Said{}) << "a digit typed inside the row too";
    EXPECT_EQ(announcer.whole_screen(), menu) << "read again as items";
}

// A line printed at the bottom scrolls the screen up: only that line is new.
TEST(Announcer, AScrolledScreenSaysOnlyTheLineThatCameInAtTheBottom) {
    Screen screen;
    Announcer announcer;
    print_at(screen, 1, 1, "MENU OF TEXTS");
    print_at(screen, 2, 1, "1 . LESSON ONE   0");
    print_at(screen, 25, 1, "YOU CHOSE TEXT NUMBER 1");
    announcer.update(screen);
    // A fresh Screen with the rows one higher, not a call to scroll_up, so the shift has to be
    // found from the text. Compared row by row, rows 1 and 24 would count as new as well.
    Screen scrolled;
    print_at(scrolled, 1, 1, "1 . LESSON ONE   0");
    print_at(scrolled, 24, 1, "YOU CHOSE TEXT NUMBER 1");
    print_at(scrolled, 25, 1, "NEXT");
    EXPECT_EQ(announcer.update(scrolled), Said{"NEXT"});
}

TEST(Announcer, MovingTheFocusSaysTheLineUnderIt) {
    Board board;
    // No row of text changes here, and no mode is shown on row 18, so the line is said without its
    // place.
    board.screen.set_focus_row(4);
    EXPECT_EQ(board.announcer.update(board.screen), Said{"ANT"});
    board.screen.set_focus_row(3);
    EXPECT_EQ(board.announcer.update(board.screen), Said{"BEAR"});
}

TEST(Announcer, CarryingALineSaysOnlyTheCarriedLineAndWhereItWent) {
    Board board;
    board.swap_rows(3, 4);
    board.screen.set_focus_row(4);
    EXPECT_EQ(board.announcer.update(board.screen), Said{"carrying BEAR, now line 2"});
    board.swap_rows(4, 5);
    board.screen.set_focus_row(5);
    EXPECT_EQ(board.announcer.update(board.screen), Said{"carrying BEAR, now line 3"});
    // The same two rows again: BEAR returns from row 5 to row 4 and DOG goes back below it.
    board.swap_rows(4, 5);
    board.screen.set_focus_row(4);
    EXPECT_EQ(board.announcer.update(board.screen), Said{"carrying BEAR, now line 2"});
}

TEST(Announcer, AtTheBoardTheLineUnderTheBarComesWithItsPlaceAndTheMode) {
    Board board;
    print_at(board.screen, 18, 10, " CHOOSE A LINE     ");
    // The board holds five lines, so the 10 is not a count of the rows filled.
    EXPECT_EQ(board.announcer.update(board.screen), Said{"CHOOSE A LINE\nchoosing, line 1 of 10: BEAR"})
        << "the mode shown under the bar is said with its place";
    board.screen.set_focus_row(5);
    EXPECT_EQ(board.announcer.update(board.screen), Said{"choosing, line 3 of 10: DOG"});
    // Padded to 20 characters to cover the 19 of the text before it.
    print_at(board.screen, 18, 10, "MOVE THE LINE       ");
    EXPECT_EQ(board.announcer.update(board.screen), Said{"MOVE THE LINE\nmoving, line 3 of 10: DOG"});
    print_at(board.screen, 18, 10, "ERROR IN LINE  4 ");
    EXPECT_EQ(board.announcer.update(board.screen), Said{"ERROR IN LINE  4"})
        << "a message in place of the mode: no place";
    // The focus is still on row 5, yet the place is said again because the mode has come back.
    print_at(board.screen, 18, 10, " CHOOSE A LINE     ");
    EXPECT_EQ(board.announcer.update(board.screen), Said{"CHOOSE A LINE\nchoosing, line 3 of 10: DOG"});
}

// The board appears and, before it is shown, a key moves the bar: the
// screen is read, and the key's effect is its own announcement after it.
TEST(Announcer, ANewBoardAndAKeyInOneFrameAreTheScreenThenThePlace) {
    Screen screen;
    Announcer announcer;
    print_at(screen, 5, 3, "PRESS S TO START");
    announcer.update(screen);
    screen.clear();
    print_at(screen, 1, 11, "ANIMALS");
    print_at(screen, 3, 22, "BEAR");
    print_at(screen, 4, 22, "ANT");
    print_at(screen, 18, 10, " CHOOSE A LINE     ");
    screen.set_focus_row(4);
    EXPECT_EQ(announcer.update(screen), (Said{"ANIMALS\nBEAR\nANT\nCHOOSE A LINE", "choosing, line 2 of 10: ANT"}));
    screen.set_focus_row(3);
    EXPECT_EQ(announcer.update(screen), Said{"choosing, line 1 of 10: BEAR"}) << "the next key: its effect alone";
}

TEST(Announcer, TheWholeScreenIsReadAgainInOrderWithThePlaceLast) {
    Screen screen;
    Announcer announcer;
    EXPECT_EQ(announcer.whole_screen(), "The screen is blank.");
    Board board;
    print_at(board.screen, 18, 10, " CHOOSE A LINE     ");
    board.screen.set_focus_row(4);
    board.announcer.update(board.screen);
    // Here the place is the last line of one string, where update may return it as an announcement
    // of its own.
    EXPECT_EQ(board.announcer.whole_screen(),
              "ANIMALS\nBEAR\nANT\nDOG\nCAT\nEEL\nCHOOSE A LINE\nchoosing, line 2 of 10: ANT");
    EXPECT_EQ(board.announcer.update(board.screen), Said{}) << "reading it again changes nothing to say";
}

// After a key that changed nothing: the place at the board, the whole
// screen elsewhere.
TEST(Announcer, SaidAgainIsThePlaceAtTheBoardAndTheScreenElsewhere) {
    Board board;
    // The mode on row 18 is what makes this the board for at_board(); the other screen has neither
    // a mode nor a focus.
    print_at(board.screen, 18, 10, "CHOOSE A LINE");
    board.announcer.update(board.screen);
    EXPECT_TRUE(board.announcer.at_board());
    EXPECT_EQ(board.announcer.again(), "choosing, line 1 of 10: BEAR");
    Screen screen;
    Announcer announcer;
    print_at(screen, 2, 1, "WRITE YOUR SECTION");
    print_at(screen, 3, 1, "?");
    announcer.update(screen);
    EXPECT_FALSE(announcer.at_board());
    EXPECT_EQ(announcer.again(), "WRITE YOUR SECTION") << "not the entry's mark";
}

TEST(Announcer, AClearedScreenForgetsTheFocus) {
    Board board;
    board.screen.clear();
    EXPECT_FALSE(board.screen.focus_row());
    print_at(board.screen, 1, 1, "WHICH TEXT");
    // The board's vanished lines are not mentioned, and with no focus left no line or place
    // follows the new text.
    EXPECT_EQ(board.announcer.update(board.screen), Said{"WHICH TEXT"});
}

}  // namespace
}  // namespace korvela
