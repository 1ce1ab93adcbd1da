// The lesson in a learning platform: the progress the storage is told after
// each text and each save, and the teacher's menu of a run that belongs to
// one learner.  Elsewhere the lesson stays as it is (the golden tests).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "record/gradebook_score.h"
#include "support/harness.h"
#include "support/lesson_solver.h"
#include "support/platform_record.h"
#include "texts/first_order.h"

namespace korvela {
namespace {

using testing::Harness;

struct InPlatform {
    Harness h;
    std::shared_ptr<testing::PlatformRecord> record = std::make_shared<testing::PlatformRecord>();
    InPlatform() { h.use_store(testing::make_platform_record_store(h.directory().string(), record)); }
};

TEST(PlatformProgress, EachTextDoneThenEachSaveWithTheFileAsSaved) {
    InPlatform p;
    p.h.sign_in("ANNA", "OPB");
    testing::solve_text(p.h, 1);
    testing::solve_text(p.h, 3);
    testing::when_at_menu(p.h).f10().type("\r");
    p.h.when_row(5, "TEACHER'S MENU").line("4");
    p.h.when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(p.h.run(), 0);

    const auto& told = p.record->told;
    ASSERT_EQ(told.size(), 4u);  // two texts, the save at the stop, the teacher's "4"
    const int turns_1 = testing::solution(1).turns, turns_3 = testing::solution(3).turns;
    EXPECT_EQ(told[0].text, 1);
    EXPECT_EQ(told[0].title, "LESSON ONE");
    EXPECT_EQ(told[0].turns, turns_1);
    EXPECT_EQ(told[0].fewest_turns, fewest_turns(1));
    EXPECT_FALSE(told[0].completed);
    EXPECT_EQ(told[1].text, 3);
    EXPECT_EQ(told[1].turns, turns_3);

    Table<int, text_slots> tries;
    tries[1] = turns_1;
    tries[3] = turns_3;
    const std::string file = p.h.score_file("!BANNA.QX1");
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(told[i].text, 0);
        EXPECT_TRUE(told[i].completed);
        EXPECT_EQ(told[i].score, gradebook_score(tries, fewest_turns_table()));
        EXPECT_EQ(told[i].score_file, file);  // the clock stands still: both saves are alike
    }
    // After the second text the file is the one the stop then saved.
    EXPECT_EQ(told[1].score_file, file);
    EXPECT_NE(told[0].score_file, file);
    EXPECT_NE(told[0].score_file.find("\r\nOVERALL SCORES FOR ANNA:  " + std::to_string(turns_1) + "\r\n"),
              std::string::npos);
}

TEST(PlatformProgress, TheTenthTextCompletesTheLesson) {
    InPlatform p;
    p.h.sign_in("ANNA", "OPB");
    for (int text = 1; text <= 10; ++text) testing::solve_text(p.h, text);
    p.h.when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(p.h.run(), 0);
    const auto& told = p.record->told;
    ASSERT_EQ(told.size(), 11u);
    EXPECT_FALSE(told[8].completed);
    EXPECT_TRUE(told[9].completed);
    EXPECT_EQ(told[9].score, told[10].score);
    EXPECT_GT(told[9].score, 0);
    EXPECT_LE(told[9].score, 100);
}

TEST(PlatformProgress, TheTeachersMenuOffersNoNewRun) {
    InPlatform p;
    p.h.f10();
    p.h.when_row(5, "TEACHER'S MENU").then([](Harness& s) {
        EXPECT_EQ(s.row(12), "1. RETURN TO DOS");
        EXPECT_EQ(s.row(16), "");
        EXPECT_EQ(s.row(18), "4. SAVE SCORES");
        EXPECT_EQ(s.row(21).rfind("YOUR CHOICE: ?", 0), 0u);
    });
    // "3" is refused like any other answer: the menu again, not the title.
    p.h.line("3").when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(p.h.run(), 0);
    EXPECT_TRUE(p.h.backend().script_done());
}

TEST(PlatformProgress, APlatformThatRefusesIsSaidAndTheLessonGoesOn) {
    InPlatform p;
    p.record->refuse = true;
    p.h.sign_in("ANNA", "OPB");
    testing::solve_text(p.h, 1);
    testing::when_at_menu(p.h).f10().type("\r");
    p.h.when_row(5, "TEACHER'S MENU").then([](Harness& s) {
        EXPECT_EQ(s.row(23).rfind("SCORES NOT SAVED: Error 57", 0), 0u) << s.row(23);
    });
    p.h.line("1").when_row(12, "TYPE 1 AGAIN").line("1");
    EXPECT_EQ(p.h.run(), 1);  // ended with the scores unsaved
    EXPECT_TRUE(p.h.backend().script_done());
}

}  // namespace
}  // namespace korvela
