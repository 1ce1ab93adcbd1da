// The order check: the first wrong line named, and the completion of a text
// with its tries recorded.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

using testing::board_line;
using testing::board_row;
using testing::correct_order;
using testing::exchanged;
using testing::first_order;
using testing::Harness;
using testing::LineOrder;
using testing::lit_column;
using testing::plan_moves;
using testing::shows_line;
using testing::span;

const std::string moving_legend = "Q= UP        A=DOWN      RETURN=CORRECT?";

TEST(CheckOrder, NamesOnlyTheFirstWrongLineAndKeepsTheBoardAsItIs) {
    struct Case {
        const char* name;
        int text;
        LineOrder arranged;  // what stands on the board at the check
        int named;
    };
    const Case cases[] = {
        {"text 1 as it starts", 1, first_order(1), 1},
        {"text 2, its first line in place", 2, first_order(2), 2},
        {"lines 4 and 7 exchanged", 1, exchanged(correct_order(), 4, 7), 4},
        {"lines 9 and 10 exchanged", 13, exchanged(correct_order(), 9, 10), 9},
        {"lines 1 and 2 exchanged", 5, exchanged(correct_order(), 1, 2), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RETURN twice checks the board as it stands; otherwise carry lines
        // until it is arranged so.
        testing::MovePlan to_wrong = plan_moves(first_order(c.text), c.arranged);
        if (to_wrong.turns == 0) to_wrong = {"\r\r", 1, 1};
        const testing::MovePlan to_right = plan_moves(c.arranged, correct_order(), to_wrong.bar);
        Harness h;
        int checks = 0;
        h.sign_in().line(std::to_string(c.text)).type(to_wrong.keys).when_pause(30000).then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.row_exact(18).substr(9, 20), "ERROR IN LINE  " + std::to_string(c.named) + "    ");
            EXPECT_EQ(s.row(18).size(), 25u);
        });
        h.when_row(18, "CHOOSE A LINE").then([&](Harness& s) {
            // Back to choosing, the bar where the check was asked, the
            // moving legend still shown, the lines as they were.
            ++checks;
            EXPECT_EQ(s.row(18), "          CHOOSE A LINE");
            EXPECT_EQ(s.row(22), moving_legend);
            EXPECT_EQ(lit_column(s, 159), span(8 * to_wrong.bar + 7, 8 * to_wrong.bar + 15));
            for (int p = 1; p <= 10; ++p) {
                EXPECT_TRUE(
                    shows_line(board_line(s, p), testing::text_line(c.text, c.arranged[static_cast<std::size_t>(p)])))
                    << "work line " << p;
            }
        });
        // The wrong checks cost their turns: the total is every check made.
        h.type(to_right.keys).line("").when_pause(60000).then([&](Harness& s) {
            ++checks;
            const std::string turns = std::to_string(to_wrong.turns + to_right.turns);
            EXPECT_EQ(s.row(21).substr(0, 8), "YOU DID ");
            EXPECT_NE(s.row(21).find(" IN  " + turns + "  TURNS."), std::string::npos) << s.row(21);
        });
        h.run();
        EXPECT_EQ(checks, 3);
    }
}

TEST(CheckOrder, CompletionShowsTheBoardOneRowHigherAndRecordsTheTurns) {
    struct Case {
        int text;
        const char* title;
        int wasted_checks;  // RETURN twice before solving: a turn each
        const char* entry;  // typed at the prompt to continue
    };
    const Case cases[] = {
        {1, "LESSON ONE", 0, ""},
        {13, "BALLOON", 0, "GO ON"},
        {4, "LESSON FOUR", 12 - testing::solution(4).turns, "1E39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const testing::MovePlan plan = testing::solution(c.text);
        const int turns = plan.turns + c.wasted_checks;
        const auto expect_board_moved_up = [&](const Harness& s) {
            EXPECT_EQ(board_row(s, 1), "");  // the title has scrolled away
            for (int p = 1; p <= 10; ++p) {
                EXPECT_TRUE(shows_line(board_line(s, p, 2), testing::text_line(c.text, p))) << "work line " << p;
            }
            EXPECT_EQ(lit_column(s, 159), span(8 * plan.bar - 1, 8 * plan.bar + 7)) << "bar around line " << plan.bar;
            EXPECT_EQ(s.row(18), "          YES! YOUR ORDER IS CORRECT.");
            for (const int row : {12, 19, 20, 23, 24}) EXPECT_EQ(s.row(row), "") << "row " << row;
            EXPECT_EQ(s.screen_text().find("CT?"), std::string::npos);
        };
        Harness h;
        int checks = 0;
        h.sign_in().line(std::to_string(c.text));
        for (int wasted = 0; wasted < c.wasted_checks; ++wasted) h.type("\r\r");
        h.type(plan.keys).when_row(21, "PRESS RETURN").then([&](Harness& s) {
            ++checks;
            expect_board_moved_up(s);
            EXPECT_EQ(s.row(21), "PRESS RETURN TO CONTINUE");
            EXPECT_EQ(s.screen().mark(), (Cell{22, 3}));
        });
        h.line(c.entry).when_pause(60000).then([&](Harness& s) {
            ++checks;
            expect_board_moved_up(s);
            EXPECT_EQ(s.row(21), "YOU DID " + std::string(c.title) + " IN  " + std::to_string(turns) + "  TURNS.");
            EXPECT_EQ(s.row_exact(22), (std::string("? ") + c.entry).append(78 - std::string(c.entry).size(), ' '));
        });
        testing::when_at_menu(h).then([&](Harness& s) {
            ++checks;
            const std::string count = " " + std::to_string(turns) + " ";
            EXPECT_EQ(s.row_exact(c.text + 1).substr(49, count.size()), count);
        });
        h.run();
        EXPECT_EQ(checks, 3);
    }
}

// The text counts as done from the moment the check finds its order right:
// a stop key or a request to leave before "YOU DID ..." still writes it
// into the score file with its turns.
TEST(CheckOrder, ATextFoundCorrectIsSavedAsDoneWhateverStopsTheLessonBeforeTheTurnsLine) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> stop;  // from the moment "PRESS RETURN" shows
    };
    const Case cases[] = {
        {"F10 at the prompt to continue, then Enter", [](Harness& h) { h.f10().line(""); }},
        {"Ctrl+C at the prompt to continue", [](Harness& h) { h.leave(); }},
        {"F10 in the pause after the prompt", [](Harness& h) { h.line("").when_pause(30000).f10(); }},
        {"Ctrl+C in the pause after the prompt", [](Harness& h) { h.line("").when_pause(30000).leave(); }},
    };
    const testing::MovePlan plan = testing::solution(2);
    const std::string done = "LESSON TWO -  2. # OF TRIES TO COMPLETE ORDER:   " + std::to_string(plan.turns) + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.sign_in().line("2").type(plan.keys).when_row(21, "PRESS RETURN");
        c.stop(h);
        h.when_row(5, "TEACHER'S MENU").line("1");
        h.run();
        const std::string file = h.score_file("!BANNA.QX1");
        EXPECT_NE(file.find("OVERALL SCORES FOR ANNA:  " + std::to_string(plan.turns) + "\r\n"), std::string::npos)
            << file;
        EXPECT_NE(file.find(done), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace korvela
