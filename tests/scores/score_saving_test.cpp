// Saving the score file so that nothing is lost: a classmate's file is never
// replaced, a failed save keeps the old file and the lesson's results for
// another try, and a save cut off at any moment leaves the old file or the
// new one, never a mix.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

std::size_t files_in(const fs::path& directory) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator{}));
}

// Signs in, completes text `text` when it is not 0, and stops with F10 at
// the menu (where the typed line is ended first).
Harness& lesson_of(Harness& h, std::string_view name, std::string_view section, int text) {
    h.sign_in(name, section);
    if (text != 0) testing::when_at_menu(testing::solve_text(h, text));  // the text counts once the menu is back
    return h.f10().line("");
}

TEST(Classmates, TwoStudentsWithTheSameFirstLettersKeepTwoCompleteFiles) {
    Harness h;
    lesson_of(h, "ANNABELLE", "OPB", 3);
    h.when_row(5, "TEACHER'S MENU").line("3");
    lesson_of(h, "ANNABETH", "OPB", 5);
    h.when_row(5, "TEACHER'S MENU").then([](Harness& s) {
        EXPECT_EQ(s.row(23), "SAVED AS !BANNAB-2.QX1: THE NAME WAS ANOTHER STUDENT'S.");
        EXPECT_EQ(s.row(24), fitted_to_row((s.directory() / "!BANNAB-2.QX1").string()));
    });
    h.line("1");
    EXPECT_EQ(h.run(), 0);

    const std::string first = h.score_file("!BANNAB.QX1");
    const std::string second = h.score_file("!BANNAB-2.QX1");
    EXPECT_EQ(first.substr(0, 14), "!BANNAB.QX1   ");
    EXPECT_NE(first.find("ANNABELLOPB\r\nOVERALL SCORES FOR ANNABELL:"), std::string::npos) << first;
    EXPECT_NE(first.find("LESSON THREE -  3."), std::string::npos);
    // The second file's first line keeps the name as built: its layout is
    // that of every score file.
    EXPECT_EQ(second.substr(0, 14), "!BANNAB.QX1   ");
    EXPECT_NE(second.find("ANNABETHOPB\r\nOVERALL SCORES FOR ANNABETH:"), std::string::npos) << second;
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 22);
    EXPECT_EQ(files_in(h.directory()), 2u);
}

TEST(Classmates, NamesBeyondAsciiAreToldApartToo) {
    Harness h;
    lesson_of(h, "\xC3\x89LODIEA", "OPC", 0);
    h.when_row(5, "TEACHER'S MENU").line("3");
    lesson_of(h, "\xC3\x89LODIEB", "OPC", 0);
    h.when_row(5, "TEACHER'S MENU").line("3");
    lesson_of(h, "\xC3\x89LODIEB", "OPC", 0);
    h.when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_NE(h.score_file("!C\xC3\x89LODI.QX1").find("\xC3\x89LODIEAOPC\r\n"), std::string::npos);
    EXPECT_NE(h.score_file("!C\xC3\x89LODI-2.QX1").find("\xC3\x89LODIEBOPC\r\n"), std::string::npos);
    // Her second run, the same lesson in the same second, takes the place
    // of her first: the same bytes, nothing lost, nothing kept twice.
    EXPECT_EQ(files_in(h.directory()), 2u);
}

TEST(Classmates, TheSameStudentAgainReplacesOnlyHerOwnFile) {
    Harness h;
    lesson_of(h, "ANNABELLE", "OPB", 0);
    h.when_row(5, "TEACHER'S MENU").line("3");
    lesson_of(h, "ANNABETH", "OPB", 0);
    h.when_row(5, "TEACHER'S MENU").line("3");
    lesson_of(h, "ANNABETH", "OPB", 2);         // again, now with a text done
    h.when_row(5, "TEACHER'S MENU").line("4");  // and saved once more
    h.when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(files_in(h.directory()), 3u);  // and her first run's, kept
    EXPECT_NE(h.score_file("!BANNAB.QX1").find("ANNABELLOPB"), std::string::npos);
    EXPECT_NE(h.score_file("!BANNAB-2.1997-03-21.10-15-00.QX1").find("ANNABETHOPB"), std::string::npos);
    EXPECT_NE(h.score_file("!BANNAB-2.QX1").find("LESSON TWO -  2."), std::string::npos);
    EXPECT_EQ(h.score_file("!BANNAB-2.QX1").find("LESSON TWO -  2. # OF TRIES TO COMPLETE ORDER:   0"),
              std::string::npos);
}

// One student in two programs at once (two windows, or two students of one
// login), saving in the same second (the tests' clock stands still): the
// second finds a file of hers with its own date and time that it did not
// place, keeps it as it is, and goes to the next name, saying why; each
// screen shows where its own lesson is.  "4" in the first program then
// replaces only its own file.
TEST(OneStudentTwice, TwoProgramsSavingInOneSecondKeepEachItsOwnLesson) {
    Harness first;
    Harness second;
    second.use_store(std::make_unique<FolderStore>(first.directory().string()));
    lesson_of(first, "ANNA", "OPB", 3);
    first.when_row(5, "TEACHER'S MENU").then([](Harness& s) {
        EXPECT_EQ(s.row(23), "SCORES SAVED TO:");
        EXPECT_EQ(s.row(24), fitted_to_row((s.directory() / "!BANNA.QX1").string()));
    });
    first.line("1");
    EXPECT_EQ(first.run(), 0);
    const std::string firsts = first.score_file("!BANNA.QX1");
    lesson_of(second, "ANNA", "OPB", 5);
    second.when_row(5, "TEACHER'S MENU").then([&](Harness& s) {
        EXPECT_EQ(s.row(23), "SAVED AS !BANNA-2.QX1: YOUR OTHER LESSON HAS THE NAME.");
        EXPECT_EQ(s.row(24), fitted_to_row((first.directory() / "!BANNA-2.QX1").string()));
    });
    second.line("4").when_row(5, "TEACHER'S MENU").then([](Harness& s) {
        EXPECT_EQ(s.row(23), "SAVED AS !BANNA-2.QX1: YOUR OTHER LESSON HAS THE NAME.");
    });
    second.line("1");
    EXPECT_EQ(second.run(), 0);
    EXPECT_EQ(first.score_file("!BANNA.QX1"), firsts);
    EXPECT_NE(firsts.find("LESSON THREE -  3."), std::string::npos);
    EXPECT_NE(first.score_file("!BANNA-2.QX1").find("LESSON FIVE -  5."), std::string::npos);
    EXPECT_EQ(files_in(first.directory()), 2u);
}

// A crowd of classmates' files under her name: the save spreads out past
// the first few numbered names, says where it went, and "4" replaces that
// same file rather than adding one.
TEST(Classmates, PastTheFirstNamesTheSaveSpreadsOutAndFourFindsItsFileAgain) {
    Harness h;
    const auto put = [&](const std::string& name) {
        std::ofstream(h.directory() / name) << "!BANNA.QX1    03-20-1997    09:00:00      ANNAOPA\r\n";
    };
    put("!BANNA.QX1");
    for (int n = 2; n <= 40; ++n) put("!BANNA-" + std::to_string(n) + ".QX1");
    std::string saved_as;
    lesson_of(h, "ANNA", "OPB", 0);
    h.when_row(5, "TEACHER'S MENU").then([&](Harness& s) {
        const std::string said = s.row(23);
        ASSERT_TRUE(said.starts_with("SAVED AS !BANNA-") && said.ends_with(": THE NAME WAS ANOTHER STUDENT'S."))
            << said;
        saved_as = said.substr(9, said.find(':') - 9);
    });
    h.line("4").when_row(5, "TEACHER'S MENU").then([&](Harness& s) {
        EXPECT_EQ(s.row(23), "SAVED AS " + saved_as + ": THE NAME WAS ANOTHER STUDENT'S.");
    });
    h.line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_NE(h.score_file(saved_as).find("OVERALL SCORES FOR ANNA:  0\r\n"), std::string::npos);
    EXPECT_EQ(files_in(h.directory()), 41u);
}

// USB sticks (FAT, exFAT) and Windows shares refuse these in file names: the
// name on disk has "_" for each, the first line keeps the login as typed.
TEST(FileName, CharactersThatDisksRefuseBecomeUnderscoresOnDiskOnly) {
    for (const char refused : std::string_view("?:*<>|\"\\/")) {
        const std::string login = std::string("AN") + refused + "NA";
        SCOPED_TRACE(login);
        Harness h;
        lesson_of(h, login, "OPB", 0);
        h.when_row(5, "TEACHER'S MENU").line("1");
        EXPECT_EQ(h.run(), 0);
        EXPECT_EQ(files_in(h.directory()), 1u);
        const std::string file = h.score_file("!BAN_NA.QX1");
        EXPECT_EQ(file.substr(0, 14), "!BAN" + std::string(1, refused) + "NA.QX1   ") << file;
        EXPECT_NE(file.find("OVERALL SCORES FOR " + login + ":  0\r\n"), std::string::npos) << file;
    }
}

// The same student in a new run (the teacher's "3"): her earlier run's file
// is kept beside it, byte for byte, under its date and time, before the
// new one takes the name; "4" of one run simply replaces, and a classmate's
// file is never touched.
TEST(EarlierWork, AnEarlierRunsFileIsKeptBesideAndTheSameRunsSavesReplace) {
    Harness h;
    std::string first_run;
    lesson_of(h, "ANNA", "OPB", 3);
    h.when_row(5, "TEACHER'S MENU").line("4");  // the same run again: replaces
    h.when_row(22, "SAVING SCORES").when_row(5, "TEACHER'S MENU").line("3");
    h.when_row(18, "PRESS S TO START").then([&](Harness& s) {
        first_run = s.score_file("!BANNA.QX1");
        EXPECT_FALSE(fs::exists(s.directory() / "earlier"));
        LocalTime later = s.backend().local_time();
        later.minute += 1;
        s.backend().set_local_time(later);
    });
    lesson_of(h, "ANNA", "OPB", 0);  // the next run, a minute later, nothing done
    h.when_row(5, "TEACHER'S MENU").line("4").when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);

    ASSERT_NE(first_run.find("LESSON THREE -  3."), std::string::npos);
    const std::string kept_name = "!BANNA.1997-03-21.10-15-00.QX1";
    ASSERT_EQ(first_run.substr(14, 22), "03-21-1997    10:15:00");
    EXPECT_EQ(h.score_file(kept_name), first_run);
    EXPECT_EQ(fs::status(h.directory() / kept_name).permissions(), fs::perms(0640));
    EXPECT_FALSE(fs::exists(h.directory() / "earlier"));
    const std::string now = h.score_file("!BANNA.QX1");
    EXPECT_EQ(now.substr(14, 22), "03-21-1997    10:16:00");
    EXPECT_NE(now.find("OVERALL SCORES FOR ANNA:  0\r\n"), std::string::npos);
    EXPECT_EQ(files_in(h.directory()), 2u);  // her file and her earlier run's
}

// ---- a disk that fails once, in the middle of a save ------------------------

struct FlakyDisk {
    int fail_at_write = -1;  // counted over the whole run; -1: never
    int errno_value = 0;
    int writes = 0;
};
FlakyDisk flaky;

ssize_t flaky_write(int fd, const void* data, size_t size) {
    if (flaky.writes++ == flaky.fail_at_write) {
        errno = flaky.errno_value;
        return -1;
    }
    return ::write(fd, data, size);
}

FileCalls flaky_calls() {
    FileCalls calls = system_file_calls();
    calls.write = flaky_write;
    return calls;
}

// What a lesson of ANNA of OPB writes when nothing fails.
std::string saved_by(int text) {
    Harness h;
    lesson_of(h, "ANNA", "OPB", text).when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);
    return h.score_file("!BANNA.QX1");
}

// The first save of the next lesson fails at its write (a save writes the
// whole file at once).
Harness& fail_the_next_save(Harness& h, int errno_value) {
    return h.then([errno_value](Harness&) { flaky = FlakyDisk{flaky.writes, errno_value, flaky.writes}; });
}

TEST(FailedSave, KeepsThePreviousFileByteForByteAndALaterFourWritesTheWholeFile) {
    const std::string earlier = saved_by(3);
    const std::string nothing_done = saved_by(0);
    ASSERT_NE(earlier, nothing_done);
    for (const int errno_value : {ENOSPC, EIO}) {
        SCOPED_TRACE(errno_value == ENOSPC ? "ENOSPC" : "EIO");
        flaky = FlakyDisk{};
        Harness h;
        h.use_file_calls(flaky_calls());
        lesson_of(h, "ANNA", "OPB", 3).when_row(5, "TEACHER'S MENU").line("3");
        fail_the_next_save(h, errno_value);
        lesson_of(h, "ANNA", "OPB", 0);  // the same student's next lesson
        h.when_row(5, "TEACHER'S MENU").then([&](Harness& s) {
            EXPECT_EQ(s.score_file("!BANNA.QX1"), earlier);
            EXPECT_EQ(s.row(23).substr(0, 29),
                      errno_value == ENOSPC ? "SCORES NOT SAVED: Error 61 di" : "SCORES NOT SAVED: Error 72 di");
            EXPECT_EQ(files_in(s.directory()), 1u);  // nothing of the failed file
        });
        h.line("4").line("1");
        EXPECT_EQ(h.run(), 0);
        EXPECT_EQ(h.score_file("!BANNA.QX1"), nothing_done);
        // The first run's file, saved in the same second (the test's clock
        // stands still), is another run's all the same: kept.
        EXPECT_EQ(h.score_file("!BANNA.1997-03-21.10-15-00.QX1"), earlier);
        EXPECT_EQ(files_in(h.directory()), 2u);
    }
}

TEST(FailedSave, AfterAGoodSaveOfTheSameResultsTheTeacherMayLeaveAsUsual) {
    flaky = FlakyDisk{};
    Harness h;
    h.use_file_calls(flaky_calls());
    lesson_of(h, "ANNA", "OPB", 0);
    fail_the_next_save(h.when_row(5, "TEACHER'S MENU"), ENOSPC).line("4");  // the second save fails
    h.when_row(23, "NOT SAVED").then([](Harness& s) { EXPECT_EQ(s.row(23), "NOT SAVED AGAIN: Error 61 disk full"); });
    h.line("1");
    EXPECT_EQ(h.run(), 0);  // the first file holds the same results
    EXPECT_EQ(h.score_file("!BANNA.QX1"), saved_by(0));
}

// ---- a save cut off by SIGKILL ------------------------------------------------

// Each write says so on a pipe to the test, then takes a while, so that a
// kill sent on that word lands inside a save however busy the machine is.
int writes_told_to = -1;

ssize_t slow_write(int fd, const void* data, size_t size) {
    if (::write(writes_told_to, "w", 1) != 1) return -1;
    ::usleep(300);
    return ::write(fd, data, size);
}

TEST(KilledSave, LeavesTheOldFileOrTheNewOneNeverAMix) {
    // Every save differs from the one before in its time, so a file made of
    // two saves, or cut short, matches none of them.
    const std::string reference = saved_by(3);
    const std::string times[] = {"10:15:00", "11:11:11", "12:12:12"};
    const std::size_t time_at = reference.find(times[0]);
    ASSERT_EQ(time_at, 28u);
    const auto is_a_whole_save = [&](const std::string& bytes) {
        for (const std::string& time : times) {
            std::string expected = reference;
            expected.replace(time_at, time.size(), time);
            if (bytes == expected) return true;
        }
        return false;
    };

    std::mt19937 random(20261224);
    int kept = 0;
    int cut_inside = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        Harness h;
        int writes[2];
        ASSERT_EQ(::pipe(writes), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(writes[0]);
            writes_told_to = writes[1];
            // Text 3 done, then "4" again and again, each at another time.
            FileCalls calls = system_file_calls();
            calls.write = slow_write;
            h.use_file_calls(calls);
            lesson_of(h, "ANNA", "OPB", 3);
            for (int save = 0; save < 1000; ++save) {
                h.then([save](Harness& s) {
                    LocalTime t = s.backend().local_time();
                    t.hour = t.minute = t.second = save % 2 == 0 ? 11 : 12;
                    s.backend().set_local_time(t);
                });
                h.line("4");
            }
            h.run();
            _exit(0);
        }
        // Killed at the Nth write: in the first save or in one of the next.
        ::close(writes[1]);
        const int kill_at = std::uniform_int_distribution<int>(1, 200)(random);
        char told = 0;
        for (int seen = 0; seen < kill_at && ::read(writes[0], &told, 1) == 1;) ++seen;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random)));
        kill(child, SIGKILL);
        ::close(writes[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        for (const auto& entry : fs::directory_iterator(h.directory())) {
            if (entry.path().filename().string().front() == '.') ++cut_inside;
        }
        if (!h.score_file_exists("!BANNA.QX1")) continue;  // killed before the first save was whole
        ++kept;
        EXPECT_TRUE(is_a_whole_save(h.score_file("!BANNA.QX1"))) << "attempt " << attempt;
    }
    // Some kills must land inside a save, and some after a first one, or
    // this proves nothing.
    EXPECT_GT(cut_inside, 0);
    EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace korvela
