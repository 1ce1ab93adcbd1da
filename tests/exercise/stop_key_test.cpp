// The stop key during an exercise: the text in hand counts as done from the
// moment the check finds its order right, before the prompt to continue.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

using testing::Harness;
using testing::solution;

// Each case gets its own harness and presses the stop key, F10, at a different moment of the
// exercise. The summary must then show how many texts were done and the score.
TEST(StopKeyInExercise, AbandonsTheExerciseAndRecordsEveryTextFoundCorrect) {
    // The score expected once text 1 counts is the number of turns its solution takes.
    const int turns_1 = solution(1).turns;
    const std::string solve_1 = solution(1).keys;
    struct Case {
        const char* when;
        std::function<void(Harness&)> script;  // after signing in
        int done;
        int score;
    };
    // The first three cases stop before the order is right and expect 0 and 0. From the prompt to
    // continue onwards text 1 counts, and stopping in text 2 adds nothing to it.
    const Case cases[] = {
        {"while choosing", [](Harness& h) { h.line("1").when_row(18, "CHOOSE A LINE").f10(); }, 0, 0},
        {"while moving", [](Harness& h) { h.line("1").type("\r").when_row(18, "MOVE THE LINE").f10(); }, 0, 0},
        {"in the pause after an error", [](Harness& h) { h.line("1").type("\r\r").when_pause(50000, 100).f10(); }, 0,
         0},
        {"while the prompt to continue is answered",
         [&](Harness& h) { h.line("1").type(solve_1).when_row(21, "PRESS RETURN").f10().line("GO"); }, 1, turns_1},
        {"in the pause before the turns line",
         [&](Harness& h) { h.line("1").type(solve_1).line("").when_pause(30000, 29999).f10(); }, 1, turns_1},
        {"in the pause after the turns line",
         [&](Harness& h) { h.line("1").type(solve_1).line("").when_pause(60000).f10(); }, 1, turns_1},
        {"in the next text",
         [&](Harness& h) { testing::solve_text(h, 1).line("2").when_row(18, "CHOOSE A LINE").f10(); }, 1, turns_1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Harness h;
        int checks = 0;
        c.script(h.sign_in());
        // Queued after the case's script, so it sees the summary that follows the stop. If the
        // summary never came up, the expectations inside would not run; checks staying 0 then
        // fails the test.
        h.when_row(7, "STOPPED AFTER").then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.row(7), "STOPPED AFTER  " + std::to_string(c.done) + " PARAGRAPHS");
            EXPECT_EQ(s.row(11), "ANNA      SCORES:  " + std::to_string(c.score));
        });
        h.run();
        EXPECT_EQ(checks, 1);
    }
}

}  // namespace
}  // namespace korvela
