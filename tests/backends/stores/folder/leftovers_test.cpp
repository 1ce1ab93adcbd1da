// What killed saves leave in a score folder, and locks that others left on
// a name.  Leftovers: this machine's temporary files and locks whose
// process is gone are removed when a folder storage is made, and so is what
// is old beyond doubt; a live program's, another machine's (a clone's with
// the same host name too) and everything else stay.
// Locks: one whose holder is surely dead is broken, one that may be live is
// waited for, and one that can never be broken is given up at once and
// said, and the save goes on to the next name saying so, not that the name
// was another student's.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "backends/stores/folder/folder_store.h"
#include "backends/stores/folder/name_lock.h"

#include "support/harness.h"
#include "support/normal_user.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;

// A process id that was alive a moment ago and is not now.
long dead_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Leftovers, OnlyThisMachinesAndBootsFilesOfDeadProcessesAndFilesOldBeyondDoubtAreRemoved) {
    const fs::path folder = testing::fresh_directory();
    const std::string host = this_machine();
    const std::string host_name = host.substr(0, host.rfind('-', host.rfind('-') - 1));
    const std::string clone = host_name + "-0123456789abcdef0123456789abcdef-0123456789ab";
    const std::string dead = std::to_string(dead_pid());
    const std::string live = std::to_string(getpid());
    const auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    struct Case {
        std::string name;
        std::string bytes;
        bool stays;
    };
    const Case cases[] = {
        {".!BANNA.QX1." + host + "." + dead + "-5-0.tmp", "half a file", false},
        {".!B.QX1." + host + "." + dead + "-7-3.tmp", "", false},
        {".!BANNA.QX1." + host + "." + live + "-5-0.tmp", "being written", true},
        {".!BANNA.QX1.another-machine." + dead + "-5-0.tmp", "another machine's", true},
        {".!BANNA.QX1.lock", "korvela " + host + " " + dead + "\n", false},
        {".!BANNB.QX1.lock", "korvela " + host + " " + live + "\n", true},
        {".!BANNC.QX1.lock", "korvela another-machine " + dead + "\n", true},
        {"!BANNA.QX1", "a score file", true},
        {".hidden." + host + "." + dead + ".txt", "not ours", true},
        // A room machine cloned from this one's image: the same host name,
        // other ids; and a program of before this naming (the host alone).
        {".!BANNA.QX1." + clone + "." + dead + "-5-0.tmp", "a clone's", true},
        {".!BANNA.QX1." + host_name + "." + dead + "-5-0.tmp", "older naming", true},
        {".!BANND.QX1.lock", "korvela " + clone + " " + dead + "\n", true},
    };
    // Old beyond doubt, whoever made them.
    const Case old_ones[] = {
        {".!BANNE.QX1." + clone + "." + dead + "-5-0.tmp", "two days old", false},
        {".!BANNF.QX1.lock", "korvela " + clone + " " + dead + "\n", false},
    };
    for (const Case& c : cases) put(c.name, c.bytes);
    for (const Case& c : old_ones) {
        put(c.name, c.bytes);
        const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
        fs::last_write_time(folder / c.name, two_days_ago);
    }
    { FolderStore storage(folder.string()); }
    std::set<std::string> wanted;
    for (const Case& c : cases) {
        if (c.stays) wanted.insert(c.name);
    }
    EXPECT_EQ(names_in(folder), wanted);
    fs::remove_all(folder);
}

void plant(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void date(const fs::path& path, std::time_t seconds_from_now) {
    const struct timespec when[2] = {{std::time(nullptr) + seconds_from_now, 0},
                                     {std::time(nullptr) + seconds_from_now, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0);
}

std::string mine(long pid) { return "korvela " + this_machine() + " " + std::to_string(pid) + "\n"; }

// The host name part of this machine's name, with other ids: a room
// machine cloned from the same image.
std::string clone_of_this_machine() {
    const std::string& me = this_machine();
    const std::size_t id = me.rfind('-', me.rfind('-') - 1);
    return me.substr(0, id) + "-0123456789abcdef0123456789abcdef-0123456789ab";
}

TEST(NameLock, PlantedLocksAreBrokenWhenSurelyDeadAndGivenUpAtOnceWhenNeverBreakable) {
    const fs::path folder = testing::fresh_directory();
    const fs::path lock = folder / lock_name("!BANNA.QX1");
    const fs::path breaker = lock.string() + ".break";
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* locked_by;  // nullptr: the lock is taken
    };
    const Case cases[] = {
        {"a dead process of this machine", [&] { plant(lock, mine(dead_pid())); }, nullptr},
        {"a lock far older than any save", [&] { plant(lock, "korvela elsewhere 1\n"), date(lock, -3600); }, nullptr},
        {"an old lock, its old breaker",
         [&] { plant(lock, "junk"), date(lock, -3600), plant(breaker, mine(dead_pid())), date(breaker, -3600); },
         nullptr},
        {"a link", [&] { fs::create_symlink("/dev/null", lock); }, "A LINK"},
        {"a dangling link", [&] { fs::create_symlink(folder / "nothing", lock); }, "A LINK"},
        {"a folder", [&] { fs::create_directory(lock); }, "A FOLDER"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, "A PIPE"},
        {"a file dated next year", [&] { plant(lock, mine(dead_pid())), date(lock, 365 * 24 * 3600); },
         "A FILE DATED IN THE FUTURE"},
        {"a dead lock with a folder as its breaker",
         [&] { plant(lock, mine(dead_pid())), fs::create_directory(breaker); }, "A FOLDER IN THE WAY OF ITS BREAKING"},
        {"a dead lock with a breaker dated next year",
         [&] { plant(lock, mine(dead_pid())), plant(breaker, mine(getpid())), date(breaker, 365 * 24 * 3600); },
         "A FILE DATED IN THE FUTURE IN THE WAY OF ITS BREAKING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        {
            const NameLock taken(folder.string(), "!BANNA.QX1");
            if (c.locked_by == nullptr) {
                EXPECT_TRUE(taken.held());
                std::ifstream in(lock);
                std::string text;
                std::getline(in, text);
                EXPECT_EQ(text + "\n", mine(getpid()));
            } else {
                EXPECT_FALSE(taken.held());
                EXPECT_EQ(taken.locked_by(), c.locked_by);
            }
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(lock)), c.locked_by != nullptr);  // a taken lock is let go
        fs::remove_all(lock);
        fs::remove_all(breaker);
    }
    fs::remove_all(folder);
}

// Locks whose holder may be saving this moment are waited for, not broken.
TEST(NameLock, ALockThatMayBeLiveIsNeitherBrokenNorGivenUp) {
    const fs::path folder = testing::fresh_directory();
    const fs::path lock = folder / lock_name("!BANNA.QX1");
    const std::string cases[] = {
        mine(getpid()),                                                                  // a live process here
        "korvela " + clone_of_this_machine() + " " + std::to_string(dead_pid()) + "\n",  // a clone's
        "korvela another-machine 1\n",
        "",  // being written
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        plant(lock, text);
        EXPECT_EQ(look_at_lock(lock.string()).kind, LockLook::Kind::live);
        EXPECT_FALSE(break_stale_lock(lock.string()));
        EXPECT_TRUE(fs::exists(lock));
    }
    fs::remove_all(folder);
}

// In a class folder (sticky: each removes only her own files) a lock of
// another user's can never be broken by this one.
TEST(NameLock, AnotherUsersLockInAStickyFolderIsGivenUpAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's file";
    const fs::path folder = testing::fresh_directory();
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const fs::path lock = folder / lock_name("!BANNA.QX1");
    plant(lock, "korvela " + this_machine() + " " + std::to_string(dead_pid()) + "\n");
    ASSERT_EQ(::chown(lock.c_str(), 1, 1), 0);
    const auto seen = testing::as_nobody([&] {
        const NameLock taken(folder.string(), "!BANNA.QX1");
        return (taken.held() ? "held" : "not held ") + taken.locked_by();
    });
    ASSERT_TRUE(seen);
    const std::string& text = *seen;
    EXPECT_EQ(text.substr(0, 14), "not held USER ");
    EXPECT_TRUE(fs::exists(lock));
    fs::remove_all(folder);
}

// Her own file from an earlier run stands, and a folder stands as its lock:
// the save goes on at once to the next name and says why.
TEST(NameLock, ASaveOnANeverBreakableLockGoesOnToTheNextNameAndSaysWhy) {
    testing::Harness h;
    h.sign_in("ANNABETH", "OPB").f10().line("");
    h.when_row(5, "TEACHER'S MENU").then([](testing::Harness& s) {
        fs::create_directory(s.directory() / lock_name("!BANNAB.QX1"));
        s.backend().set_local_time({2026, 3, 21, 11, 0, 0, 0});  // a later run
    });
    h.line("3");
    h.sign_in("ANNABETH", "OPB").f10().line("");
    h.when_row(5, "TEACHER'S MENU").then([](testing::Harness& s) {
        EXPECT_EQ(s.row(23), "SAVED AS !BANNAB-2.QX1: THE NAME IS LOCKED BY A FOLDER.");
    });
    h.line("1");
    EXPECT_EQ(h.run(), 0);
    EXPECT_NE(h.score_file("!BANNAB.QX1").find("ANNABETHOPB"), std::string::npos);
    EXPECT_NE(h.score_file("!BANNAB-2.QX1").find("ANNABETHOPB"), std::string::npos);
    EXPECT_FALSE(fs::exists(h.directory() / "earlier"));
}

}  // namespace
}  // namespace korvela
