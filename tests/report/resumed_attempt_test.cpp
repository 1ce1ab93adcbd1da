// A platform's attempt taken up again from the score file it kept: the
// lesson goes on with the texts done as they were, and takes up nothing
// that is not the signed-in learner's file of this lesson.

#include <gtest/gtest.h>

#include <string>

#include "lesson/lesson.h"
#include "report/resumed_attempt.h"
#include "report/score_file_reader.h"
#include "support/harness.h"
#include "support/lesson_solver.h"
#include "support/score_files.h"
#include "texts/catalogue.h"

namespace korvela {
namespace {

using testing::Harness;
using testing::when_at_menu;

Harness& solved(Harness& h, std::initializer_list<int> texts) {
    for (const int text : texts) testing::solve_text(h, text);
    return h;
}

// The first visit's file: ANNA of OPB did texts 1 and 2, then the stop key.
const std::string& first_visit() {
    static const std::string file = testing::file_from_program([](Harness& h) {
                                        when_at_menu(solved(h.sign_in("ANNA", "OPB"), {1, 2})).f10().type("\r");
                                    }).bytes;
    return file;
}

TEST(ResumedAttempt, GoesOnWithTheTextsDoneAndSavesThemAllOnce) {
    Harness h;
    Lesson lesson;
    int taken = 0;
    lesson.kept.take_up_attempt = [&](Lesson& now) { taken += resume_from_score_file(now, first_visit()) ? 1 : 0; };
    std::string row1, row2, again;
    when_at_menu(h.sign_in("ANNA", "OPB")).then([&](Harness& s) {
        row1 = s.row(2);
        row2 = s.row(3);
    });
    // Text 1 was done in the first visit: the menu says so.
    h.line("1").when_row(21, "YOU DID THAT ONE BEFORE").then([&](Harness& s) { again = s.row(21); });
    when_at_menu(solved(h, {3})).f10().type("\r");
    h.run(lesson);
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(row1.ends_with(" " + std::to_string(testing::solution(1).turns))) << row1;
    EXPECT_TRUE(row2.ends_with(" " + std::to_string(testing::solution(2).turns))) << row2;
    EXPECT_NE(again.find("YOU DID THAT ONE BEFORE"), std::string::npos);

    const auto reading = read_score_file(h.score_file("!BANNA.QX1"));
    ASSERT_TRUE(std::holds_alternative<StudentScores>(reading)) << std::get<ReadProblem>(reading).message();
    const StudentScores& s = std::get<StudentScores>(reading);
    long score = 0;
    for (int slot = 1; slot <= text_slots; ++slot) {
        const long tries = slot <= 3 ? testing::solution(slot).turns : 0;
        EXPECT_EQ(s.tries[slot], tries) << "text " << slot;
        score += tries;
    }
    EXPECT_EQ(s.score, score);
}

TEST(ResumedAttempt, TakesUpNothingThatIsNotThisLearnersFileOfThisLesson) {
    const std::string good = first_visit();
    const struct {
        const char* what;
        std::string file;
        const char* login;
        const char* section;
    } cases[] = {
        {"this learner's file", good, "ANNA", "OPB"},
        {"another learner's", good, "BERT", "OPB"},
        {"another section's", good, "ANNA", "OPC"},
        {"the login in another letter case", good, "anna", "OPB"},
        {"nothing", "", "ANNA", "OPB"},
        {"junk", "hello\r\n", "ANNA", "OPB"},
        {"cut short", good.substr(0, good.size() / 2), "ANNA", "OPB"},
        {"another lesson's texts", testing::file_from_save_scores("ANNA", "OPB", {{1, 5}}, {"OUR TOWN"}).bytes, "ANNA",
         "OPB"},
        {"tries where the lesson has no text", testing::file_from_save_scores("ANNA", "OPB", {{1, 5}, {14, 3}}).bytes,
         "ANNA", "OPB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lesson lesson;
        lesson.student_count = 1;
        lesson.student.login_name = c.login;
        lesson.student.section_code = c.section;
        load_catalogue(lesson);
        const bool mine = std::string(c.what) == "this learner's file";
        const std::string what = c.what;
        // The changed files are still score files: what refuses them is the check of whose and which lesson's.
        if (what != "nothing" && what != "junk" && what != "cut short") {
            EXPECT_TRUE(std::holds_alternative<StudentScores>(read_score_file(c.file)));
        }
        EXPECT_EQ(resume_from_score_file(lesson, c.file), mine);
        EXPECT_EQ(lesson.results.texts_done(), mine ? 2 : 0);
        if (mine) {
            EXPECT_EQ(lesson.results.tries_table[2], testing::solution(2).turns);
        }
    }
}

}  // namespace
}  // namespace korvela
