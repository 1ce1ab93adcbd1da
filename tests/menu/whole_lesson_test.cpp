// A whole lesson: ten texts solved one after the other, then the summary.

#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

using testing::Harness;

TEST(WholeLesson, TenSolvedTextsLeadToTheSummaryWithTheirTurns) {
    const int texts[] = {13, 11, 12, 1, 2, 3, 4, 5, 6, 7};
    Harness h;
    int checks = 0;
    int score = 0;
    h.sign_in();
    for (int done = 0; done < 10; ++done) {
        testing::when_at_menu(h).then([&, done](Harness& s) {
            // Every text finished so far shows its turns; the rest show 0.
            ++checks;
            for (int slot = 1; slot <= 19; ++slot) {
                int tries = 0;
                for (int i = 0; i < done; ++i) {
                    if (texts[i] == slot) tries = testing::solution(slot).turns;
                }
                EXPECT_EQ(s.row_exact(slot + 1).substr(49, 3), " " + std::to_string(tries) + " ") << "slot " << slot;
            }
        });
        testing::solve_text(h, texts[done]);
        score += testing::solution(texts[done]).turns;
    }
    h.when_row(7, "STOPPED AFTER").then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.row(7), "STOPPED AFTER  10 PARAGRAPHS");
        EXPECT_EQ(s.row(11), "ANNA      SCORES:  " + std::to_string(score));
    });
    h.run();
    EXPECT_EQ(checks, 11);
}

}  // namespace
}  // namespace korvela
