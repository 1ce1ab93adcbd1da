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
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/program.h"
#include "console/backends/headless/headless_backend.h"
#include "console/console.h"
#include "console/folder_storage.h"
#include "console/screen.h"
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
    if (text != 0) {
        h.line(std::to_string(text)).type(testing::solution(text).keys).type("\r");
        h.when_row(21, "INPUT THE NUMBER OF THE TEXT YOU WANT.");  // the text counts once the menu is back
    }
    return h.f10().line("");
}

TEST(Classmates, TwoStudentsWithTheSameFirstLettersKeepTwoCompleteFiles) {
    Harness h;
    lesson_of(h, "ANNABELLE", "OPB", 3);
    h.when_row(5, "TEACHER'S MENU").line("3");
    lesson_of(h, "ANNABETH", "OPB", 5);
    h.when_row(5, "TEACHER'S MENU").then([](Harness& s) {
        EXPECT_EQ(s.row(23), "SAVED AS !BANNAB-2.QX1: THE NAME WAS ANOTHER STUDENT'S.");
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
    EXPECT_EQ(files_in(h.directory()), 2u);
}

TEST(Classmates, TheSameStudentAgainReplacesOnlyHerOwnFile) {
    Harness h;
    lesson_of(h, "ANNABELLE", "OPB", 0);
    h.when_row(5, "TEACHER'S MENU").line("3");
    lesson_of(h, "ANNABETH", "OPB", 0);
    h.when_row(5, "TEACHER'S MENU").line("3");
    lesson_of(h, "ANNABETH", "OPB", 2);  // again, now with a text done
    h.when_row(5, "TEACHER'S MENU").line("4");  // and saved once more
    h.when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(files_in(h.directory()), 2u);
    EXPECT_NE(h.score_file("!BANNAB.QX1").find("ANNABELLOPB"), std::string::npos);
    EXPECT_NE(h.score_file("!BANNAB-2.QX1").find("LESSON TWO -  2."), std::string::npos);
    EXPECT_EQ(h.score_file("!BANNAB-2.QX1").find("LESSON TWO -  2. # OF TRIES TO COMPLETE ORDER:   0"), std::string::npos);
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

// What a lesson writes when nothing fails.
std::string saved_by(std::string_view name, int text) {
    Harness h;
    lesson_of(h, name, "OPB", text).when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(), 0);
    return h.score_file("!B" + std::string(name.substr(0, 5)) + ".QX1");
}

TEST(FailedSave, KeepsThePreviousFileByteForByteAndALaterFourWritesTheWholeFile) {
    const std::string nothing_done = saved_by("ANNA", 0);
    for (const int errno_value : {ENOSPC, EIO}) {
        SCOPED_TRACE(errno_value == ENOSPC ? "ENOSPC" : "EIO");
        Harness fresh;  // for its directory, and the bytes a good save gives
        lesson_of(fresh, "ANNA", "OPB", 3).when_row(5, "TEACHER'S MENU").line("1");
        ASSERT_EQ(fresh.run(), 0);
        const std::string earlier = fresh.score_file("!BANNA.QX1");

        // The same student's next lesson: the first save fails half-way.
        flaky = FlakyDisk{.fail_at_write = 30, .errno_value = errno_value};
        HeadlessBackend backend;
        Console console(backend, std::make_unique<FolderStorage>(fresh.directory().string(), flaky_calls()));
        backend.type("S");
        backend.type("ANNA\r");
        backend.type("OPB\r");
        backend.type("Z");
        backend.press_stop_key();  // at the menu, ended by Enter
        backend.type("\r");
        std::string on_disk_at_menu;
        std::string menu_notice;
        backend.when([](const Screen& screen, const WaitContext&) {
            return testing::read_row(screen, 5).rfind("TEACHER'S MENU", 0) == 0;
        });
        backend.then([&] {
            on_disk_at_menu = fresh.score_file("!BANNA.QX1");
            menu_notice = testing::read_row(console.screen(), 23);
        });
        backend.type("4\r");
        backend.type("1\r");
        EXPECT_EQ(run_program(console), 0);

        EXPECT_EQ(on_disk_at_menu, earlier);
        EXPECT_EQ(menu_notice.substr(0, 29),
                  errno_value == ENOSPC ? "SCORES NOT SAVED: Error 61 di" : "SCORES NOT SAVED: Error 72 di");
        EXPECT_EQ(fresh.score_file("!BANNA.QX1"), nothing_done);
        EXPECT_NE(nothing_done, earlier);
        EXPECT_EQ(files_in(fresh.directory()), 1u);
    }
}

TEST(FailedSave, AfterAGoodSaveOfTheSameResultsTheTeacherMayLeaveAsUsual) {
    const auto run = [](int fail_at_write, std::string* notice) {
        Harness place;
        flaky = FlakyDisk{.fail_at_write = fail_at_write, .errno_value = ENOSPC};
        HeadlessBackend backend;
        Console console(backend, std::make_unique<FolderStorage>(place.directory().string(), flaky_calls()));
        backend.type("S");
        backend.type("ANNA\r");
        backend.type("OPB\r");
        backend.press_stop_key();  // on the directions screen
        backend.type("4\r");      // the second save fails
        backend.when([](const Screen& screen, const WaitContext&) {
            return testing::read_row(screen, 23).find("NOT SAVED") != std::string::npos;
        });
        backend.then([&] {
            if (notice) *notice = testing::read_row(console.screen(), 23);
        });
        backend.type("1\r");
        int status = -1;
        try {
            status = run_program(console);
        } catch (const ScriptExhausted&) {
        }
        return std::pair{status, flaky.writes};
    };
    // Two good saves, and no notice: the script stops short of its 1.
    const int writes_per_save = run(-1, nullptr).second / 2;
    std::string notice;
    const auto [status, writes] = run(writes_per_save + 5, &notice);
    EXPECT_EQ(notice.substr(0, 35), "NOT SAVED AGAIN: Error 61 disk full");
    EXPECT_EQ(status, 0);  // the first file holds the same results
    EXPECT_EQ(writes, writes_per_save + 6);
}

// ---- a save cut off by SIGKILL ------------------------------------------------

// ANNA of OPB completes text 3 and stops; the first save follows.
void lesson_script(HeadlessBackend& backend) {
    backend.type("S");
    backend.type("ANNA\r");
    backend.type("OPB\r");
    backend.type("Z");
    backend.type("3\r");
    backend.type(testing::solution(3).keys);
    backend.type("\r");
    backend.when([](const Screen& screen, const WaitContext&) {
        return testing::read_row(screen, 21).find("INPUT THE NUMBER") != std::string::npos;
    });
    backend.press_stop_key();
    backend.type("\r");
}

// Each write takes a while, so that a kill lands inside a save.
ssize_t slow_write(int fd, const void* data, size_t size) {
    ::usleep(300);
    return ::write(fd, data, size);
}

TEST(KilledSave, LeavesTheOldFileOrTheNewOneNeverAMix) {
    // Every save differs from the one before in its time, so a file made of
    // two saves, or cut short, matches none of them.
    const std::string reference = saved_by("ANNA", 3);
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
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Text 3 done, then "4" again and again, each at another time.
            HeadlessBackend backend;
            FileCalls calls = system_file_calls();
            calls.write = slow_write;
            Console console(backend, std::make_unique<FolderStorage>(h.directory().string(), calls));
            lesson_script(backend);
            for (int save = 0; save < 1000; ++save) {
                backend.then([&backend, save] {
                    LocalTime t = backend.local_time();
                    t.hour = save % 2 == 0 ? 11 : 12;
                    t.minute = t.second = t.hour;
                    backend.set_local_time(t);
                });
                backend.type("4\r");
            }
            try {
                run_program(console);
            } catch (...) {
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(5000, 80000)(random)));
        kill(child, SIGKILL);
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
