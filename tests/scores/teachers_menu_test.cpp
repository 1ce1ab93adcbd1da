// The end of a lesson as the teacher meets it: the summary, the score file
// written through the whole program, and the teacher's choices.

#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

using testing::Harness;

// ANNA of OPB signs in, does texts 1 and 2 and presses F10 at the menu; it
// is taken once the (empty) entry is stored.
Harness& two_texts_then_stop(Harness& h) {
    h.sign_in("ANNA", "OPB");
    testing::solve_text(h, 1);
    testing::solve_text(h, 2);
    return testing::when_at_menu(h).f10().type("\r");
}

int score_of_two() { return testing::solution(1).turns + testing::solution(2).turns; }

// The tries at the end of each of lines 3..22, summed.
int sum_of_slot_lines(const std::string& file) {
    int sum = 0;
    int line = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
        if (++line >= 3) sum += std::stoi(file.substr(file.rfind(' ', end) + 1, end));
    }
    EXPECT_EQ(line, 22);
    return sum;
}

TEST(StopFlow, ShowsTheSummaryAndWritesTheFileWhenF10IsPressedAtTheMenu) {
    Harness h;
    two_texts_then_stop(h);
    h.when_pause(500).then([](Harness& s) {
        EXPECT_EQ(s.row(7), "STOPPED AFTER  2 PARAGRAPHS");
        EXPECT_EQ(s.row(10), "SCORES");
        EXPECT_EQ(s.row(11), "ANNA      SCORES:  " + std::to_string(score_of_two()));
        EXPECT_EQ(s.row(20), "STOP! CALL THE TEACHER.");
    });
    h.when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.backend().script_done());
    const std::string file = h.score_file("!BANNA.QX1");
    EXPECT_EQ(file.substr(0, 51), "!BANNA.QX1    03-21-1997    10:15:00      ANNAOPB\r\n");
    EXPECT_NE(file.find("\r\nOVERALL SCORES FOR ANNA:  " + std::to_string(score_of_two()) + "\r\n"), std::string::npos);
    EXPECT_EQ(sum_of_slot_lines(file), score_of_two());
    EXPECT_TRUE(h.backend().restored());
}

TEST(StopFlow, AfterTenTextsTheKeyStaysLiveForOneMoreSummary) {
    // Ten texts send the lesson to the summary with the stop key still live.
    // One more F10 runs the summary again, from the start, and then the key
    // is dead.  Pauses are the only thing that take time here, so the time
    // each lesson took tells how much of the summary ran.
    enum class Stop { never, during_flash, at_teachers_menu };
    const auto lesson = [](Stop stop) {
        auto h = std::make_unique<Harness>();
        h->sign_in("ANNA", "OPB");
        for (int text = 1; text <= 10; ++text) testing::solve_text(*h, text);
        if (stop == Stop::during_flash) h->when_pause(15000, 100).f10();
        if (stop == Stop::at_teachers_menu) h->when_row(5, "TEACHER'S MENU").f10().line("1");
        h->when_row(5, "TEACHER'S MENU");
        if (stop != Stop::never) h->f10();  // dead by now: "1" ends the program
        h->line("1");
        EXPECT_EQ(h->run(), 0);
        EXPECT_TRUE(h->backend().script_done());
        return h;
    };
    const auto plain = lesson(Stop::never);
    const auto flash = lesson(Stop::during_flash);
    const auto menu = lesson(Stop::at_teachers_menu);
    const long summary_and_saving = 3 * (15000 + 500) + 20000;
    EXPECT_EQ(flash->backend().elapsed() - plain->backend().elapsed(), 100 * pause_pass);
    EXPECT_EQ(menu->backend().elapsed() - plain->backend().elapsed(), summary_and_saving * pause_pass);

    int score = 0;
    for (int text = 1; text <= 10; ++text) score += testing::solution(text).turns;
    for (const auto* h : {plain.get(), flash.get(), menu.get()}) {
        const std::string file = h->score_file("!BANNA.QX1");
        EXPECT_NE(file.find("\r\nOVERALL SCORES FOR ANNA:  " + std::to_string(score) + "\r\n"), std::string::npos);
        EXPECT_EQ(sum_of_slot_lines(file), score);  // the tenth text is in the file too
    }
}

TEST(TeachersMenu, ShowsItsChoicesAndTakesOnlyExactAnswers) {
    struct Case {
        const char* answer;
        bool ends;
    };
    const Case cases[] = {{"1", true},  {" 1", true}, {"1,x", true}, {"\"1\"", true}, {"1 ", false},
                          {"2", false}, {"", false},  {"X", false},  {"01", false}};
    for (const Case& c : cases) {
        Harness h;
        h.f10().when_row(5, "TEACHER'S MENU").then([](Harness& s) {
            // Below the prompt, where the good save went.
            EXPECT_EQ(s.screen_text(), testing::screen_of({{5, "TEACHER'S MENU"},
                                                           {12, "1. RETURN TO DOS"},
                                                           {16, "3. RUN THIS PROGRAM AGAIN"},
                                                           {18, "4. SAVE SCORES"},
                                                           {21, "YOUR CHOICE: ? #"},
                                                           {23, "SCORES SAVED TO:"},
                                                           {24, fitted_to_row((s.directory() / "!.QX1").string())}}));
        });
        h.line(c.answer);
        if (!c.ends) h.when_row(5, "TEACHER'S MENU").then([](Harness& s) { EXPECT_EQ(s.row(21), "YOUR CHOICE: ? #"); });
        EXPECT_EQ(h.run(), c.ends ? std::optional<int>(0) : std::nullopt) << '"' << c.answer << '"';
        EXPECT_EQ(h.backend().restored(), c.ends) << '"' << c.answer << '"';
        EXPECT_TRUE(h.backend().script_done()) << '"' << c.answer << '"';
    }
}

TEST(TeachersMenu, SaveAgainRewritesTheSameFileFromScratch) {
    Harness h;
    two_texts_then_stop(h);
    std::string first;
    h.when_row(5, "TEACHER'S MENU").then([&](Harness& s) { first = s.score_file("!BANNA.QX1"); });
    h.line("4").when_pause(20000).then([](Harness& s) { EXPECT_EQ(s.row(22), "SAVING SCORES ..."); });
    h.when_row(5, "TEACHER'S MENU").line("4").when_row(5, "TEACHER'S MENU");
    h.then([&](Harness& s) { EXPECT_EQ(s.score_file("!BANNA.QX1"), first); });
    h.line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(first.find("ANNAOPB"), first.rfind("ANNAOPB"));  // the student once, not once per save
    EXPECT_EQ(h.score_file("!BANNA.QX1"), first);
}

TEST(TeachersMenu, RunAgainStartsAFreshLessonWithTheStopKeyLiveAgain) {
    Harness h;
    two_texts_then_stop(h);
    h.when_row(5, "TEACHER'S MENU").line("3");
    h.when_row(18, "PRESS S TO START THE LESSON").sign_in("LEE", "OPC");
    testing::when_at_menu(h).then([](Harness& s) {
        for (int slot = 1; slot <= 19; ++slot) EXPECT_EQ(s.row_exact(slot + 1).substr(49, 3), " 0 ") << slot;
    });
    h.f10().type("\r").when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.score_file("!CLEE.QX1").substr(0, 48), "!CLEE.QX1     03-21-1997    10:15:00      LEEOPC");
    EXPECT_NE(h.score_file("!CLEE.QX1").find("OVERALL SCORES FOR LEE:  0\r\n"), std::string::npos);
    EXPECT_TRUE(h.score_file_exists("!BANNA.QX1"));
}

TEST(LeaveRequest, StopsTheLessonFirstAndEndsOnlyOnceTheScoresAreSaved) {
    // Ctrl+C or a closed window: the first stops the lesson like F10 (here on
    // the title screen), the second, during the flashes, waits until the
    // file is written and ends the program at the teacher's menu.
    Harness h;
    h.leave().when_pause(15000, 100).leave();
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.score_file("!.QX1").size(), 42 + 2 + 2 + 20 * 5);
    EXPECT_EQ(h.row(5), "TEACHER'S MENU");
    EXPECT_TRUE(h.backend().restored());
}

TEST(ScoreFileName, NeverLeadsOutOfTheCurrentDirectory) {
    Harness h;
    h.sign_in("../../x", "OPA").f10().type("\r").when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.score_file("!A.._...QX1").substr(0, 11), "!A../...QX1");
    EXPECT_FALSE(std::filesystem::exists(h.directory().parent_path() / "!A..QX1"));
}

}  // namespace
}  // namespace korvela
