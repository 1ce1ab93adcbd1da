/*
 * Checks the score file's bytes and disk name, and the summary screen shown before it is saved.
 * Most tests build a Lesson directly instead of playing one, then pass it to score_summary,
 * save_scores or both, and read back the file or the screen rows. Order matters: score_summary
 * adds up the tries into student.score, which save_scores then writes on the file's second line. A
 * test that skips the summary gets whatever score the lesson already holds.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/control.h"
#include "lesson/lesson.h"
#include "menu/menu.h"
#include "record/score_record.h"
#include "scores/save_scores.h"
#include "scores/score_summary.h"
#include "support/harness.h"
#include "support/normal_user.h"
#include "texts/catalogue.h"

namespace korvela {
namespace {

using testing::Harness;

// A lesson as the menu leaves it: catalogue loaded, one student signed in,
// the result lines built from the tries table.
Lesson signed_in_lesson(std::string name, std::string section, std::initializer_list<std::pair<int, int>> tries) {
    // student.score is not filled in here, so a test that needs a total must run score_summary or
    // set it by hand.
    Lesson lesson;
    load_catalogue(lesson);
    lesson.student_count = 1;
    lesson.student.login_name = std::move(name);
    lesson.student.section_code = std::move(section);
    for (const auto& [slot, count] : tries) lesson.results.tries_table[slot] = count;
    // Every slot gets a line, also those with 0 tries.
    for (int slot = 1; slot <= text_slots; ++slot) {
        lesson.results.result_lines[slot] = result_line(slot, lesson.results.tries_table[slot]);
    }
    return lesson;
}

// An empty title still leaves the separator: slot 14 with no tries begins with " -  14. # OF
// TRIES" and ends in 0 and CR LF.
std::string slot_line(const std::string& title, int slot, int tries) {
    return title + " -  " + std::to_string(slot) + ". # OF TRIES TO COMPLETE ORDER:   " + std::to_string(tries) +
           "\r\n";
}

TEST(ScoreFile, IsWrittenByteForByteAfterTheStopFlow) {
    Harness h;
    Lesson lesson = signed_in_lesson("ANNA", "OPB", {{1, 2}, {2, 4}});
    // The summary must come first: it turns the tries 2 and 4 into the score 6 expected in the
    // file below.
    EXPECT_EQ(score_summary(lesson, h.console()), Step::save_scores);
    EXPECT_EQ(lesson.student.score, 6);
    EXPECT_EQ(save_scores(lesson, h.console(), h.records()), Step::teachers_menu);

    const char* titles[] = {"LESSON ONE", "LESSON TWO", "LESSON THREE", "LESSON FOUR", "LESSON FIVE",
                            "LESSON SIX", "LESSON SIX", "LESSON FIVE",  "LESSON FOUR", "NUMBERS",
                            "A WORDS",    "C WORDS",    "BALLOON"};
    std::string expected =
        "!BANNA.QX1    03-21-1997    10:15:00      ANNAOPB\r\n"
        "OVERALL SCORES FOR ANNA:  6\r\n";
    // The catalogue fills 13 slots, yet the file has a line for all 20; slots 14 to 20 have an
    // empty title.
    for (int slot = 1; slot <= 20; ++slot) {
        const int tries = slot == 1 ? 2 : slot == 2 ? 4 : 0;
        expected += slot_line(slot <= 13 ? titles[slot - 1] : "", slot, tries);
    }
    EXPECT_EQ(h.score_file("!BANNA.QX1"), expected);
    EXPECT_EQ(h.row(21), "SAVING SCORES ...");
}

TEST(ScoreFile, NamesFollowTheStudent) {
    struct Case {
        const char* login;
        const char* section;
        const char* disk_name;
        const char* header_start;  // line 1 up to the date
    };
    // The name is "!", the section's last letter, then at most five characters of the login, so
    // TAVRIN.0 of OPF gives !FTAVRI. On disk letters are capitals and "/" becomes "_", while the
    // first line keeps the login as typed. That line pads the name to 14 columns, so name and date
    // together fill the 24 characters compared.
    const Case cases[] = {
        {"anna", "OPB", "!BANNA.QX1", "!Banna.QX1    03-21-1997"},
        {"LEE", "OPC", "!CLEE.QX1", "!CLEE.QX1     03-21-1997"},
        {"TAVRIN.0", "OPF", "!FTAVRI.QX1", "!FTAVRI.QX1   03-21-1997"},
        {"a/b", "OPA", "!AA_B.QX1", "!Aa/b.QX1     03-21-1997"},
        {"../x", "OPA", "!A.._X.QX1", "!A../x.QX1    03-21-1997"},
    };
    for (const Case& c : cases) {
        Harness h;
        Lesson lesson = signed_in_lesson(c.login, c.section, {});
        save_scores(lesson, h.console(), h.records());
        const std::string file = h.score_file(c.disk_name);
        EXPECT_EQ(file.substr(0, 24), c.header_start) << c.login;
        // Nothing but the one file, and nothing outside the directory.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(h.directory()), std::filesystem::directory_iterator{}), 1)
            << c.login;
    }
}

TEST(ScoreFile, WithNobodySignedInHasOnlyTheFrame) {
    Harness h;
    Lesson lesson;  // F10 on the title screen: nothing loaded, nobody signed in
    save_scores(lesson, h.console(), h.records());
    // "!.QX1" is padded to the same 14 columns, and the line for the overall score stays empty.
    std::string expected = "!.QX1         03-21-1997    10:15:00      \r\n\r\n";
    for (int slot = 1; slot <= 20; ++slot) expected += " - \r\n";
    EXPECT_EQ(h.score_file("!.QX1"), expected);
    EXPECT_EQ(h.screen_text().find("SAVING"), std::string::npos);
}

TEST(ScoreFile, TextsCompletedSinceTheMenuWasDrawnAreWrittenWithTheirTries) {
    Harness h;
    Lesson lesson = signed_in_lesson("ANNA", "OPB", {{1, 7}});
    // The result line for slot 5 was built with 0 tries, so only the tries table knows the 9. The
    // total must be 7 + 9 = 16.
    lesson.results.tries_table[5] = 9;  // completed after the menu built the result lines
    score_summary(lesson, h.console());
    save_scores(lesson, h.console(), h.records());
    const std::string file = h.score_file("!BANNA.QX1");
    EXPECT_NE(file.find("OVERALL SCORES FOR ANNA:  16\r\n"), std::string::npos);
    EXPECT_NE(file.find(slot_line("LESSON FIVE", 5, 9)), std::string::npos);
    EXPECT_NE(file.find(slot_line("LESSON ONE", 1, 7)), std::string::npos);
}

TEST(ScoreFile, ReplacesTheSameStudentsEarlierFileWhole) {
    Harness h;
    Lesson earlier = signed_in_lesson("ANNA", "OPB", {{1, 12}, {2, 13}, {3, 14}});
    // Set by hand because score_summary is not run here; 12 + 13 + 14 = 39.
    earlier.student.score = 39;
    save_scores(earlier, h.console(), h.records());
    const std::string longer = h.score_file("!BANNA.QX1");

    Lesson lesson = signed_in_lesson("ANNA", "OPB", {});
    save_scores(lesson, h.console(), h.records());
    const std::string first = h.score_file("!BANNA.QX1");
    // The new file is shorter, with 0 in place of 39, 12, 13 and 14, so an overwrite that left the
    // old tail behind would show.
    EXPECT_LT(first.size(), longer.size());
    // With its line end, "12" can only match a count of tries, not the slot number 12.
    EXPECT_EQ(first.find("12\r\n"), std::string::npos);
    save_scores(lesson, h.console(), h.records());
    EXPECT_EQ(h.score_file("!BANNA.QX1"), first);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.directory()), {}), 1);
}

TEST(ScoreSummary, ShowsCountScoreAndTheCallForTheTeacher) {
    Harness h;
    Lesson lesson = signed_in_lesson("ANNA", "OPB", {{1, 2}, {2, 4}, {3, 3}});
    int flashes_seen = 0;
    // The script is set before the call because the pauses happen inside score_summary. The
    // counter proves that this check really ran: during the long pause the call to the teacher is
    // blanked out.
    h.when_pause(15000).then([&](Harness& s) {
        ++flashes_seen;
        EXPECT_EQ(s.row(20), "");
    });
    h.when_pause(500).then([&](Harness& s) { EXPECT_EQ(s.row(20), "STOP! CALL THE TEACHER."); });
    score_summary(lesson, h.console());
    EXPECT_EQ(flashes_seen, 1);
    EXPECT_EQ(h.row_exact(7).substr(0, 27), "STOPPED AFTER  3 PARAGRAPHS");
    EXPECT_EQ(h.row(10), "SCORES");
    // 2 + 4 + 3 = 9.
    EXPECT_EQ(h.row_exact(11).substr(0, 26), "ANNA      SCORES:  9      ");
    EXPECT_EQ(h.row(20), "STOP! CALL THE TEACHER.");
    EXPECT_EQ(h.screen().cursor, (Cell{21, 1}));
}

TEST(ScoreFile, AFailedSaveShowsWhyAndWhereThenTheTeachersMenu) {
    Harness h;
    // Without write permission on the directory no new file can be created in it.
    chmod(h.directory().c_str(), 0555);
    Lesson lesson = signed_in_lesson("ANNA", "OPB", {});
    // Puts the cursor where score_summary leaves it, so that the saving message lands on row 21 as
    // in the real flow.
    h.console().move_to(21, 1);
    {
        // Root ignores permission bits, so the save has to run with a normal user's rights to
        // fail. The block ends them before the directory is made writable again.
        testing::AsNormalUser normal_user;
        if (!normal_user.ok()) GTEST_SKIP() << "no normal user's rights to be had here";
        EXPECT_EQ(save_scores(lesson, h.console(), h.records()), Step::teachers_menu);
    }
    chmod(h.directory().c_str(), 0755);
    EXPECT_EQ(h.row(21), "SAVING SCORES ...");
    EXPECT_EQ(h.row(23), "Error 75 access denied");
    EXPECT_EQ(h.row(24), (std::filesystem::absolute(h.directory()) / "!BANNA.QX1").lexically_normal().string());
    EXPECT_EQ(h.backend().reports(), "");
    EXPECT_FALSE(h.backend().restored());
    EXPECT_FALSE(h.score_file_exists("!BANNA.QX1"));
}

}  // namespace
}  // namespace korvela
