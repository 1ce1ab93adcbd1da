// Failures of the score file: the error numbers, and the report that is
// shown while the program goes on.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "console/control.h"
#include "console/error_numbers.h"
#include "record/records.h"
#include "support/harness.h"
#include "support/normal_user.h"

namespace korvela {
namespace {

// Follows a failed save of the score file from the system's errno to what the user sees. The first
// tests pin down how an errno becomes an error number and how that number becomes a few words. The
// middle test saves through a table of fake system calls that share one global disk, which has to
// be set afresh before each case because earlier cases leave their marks on it. The last test runs
// the program against a real directory that refuses writing and checks the exit status and the
// closing message.
TEST(ErrorNumbers, FollowTheCauseOfTheSystemError) {
    struct Case {
        int errno_value;
        int error_number;
    };
    const Case cases[] = {
        {ENOSPC, 61},    {EDQUOT, 61},      {EFBIG, 61},             // disk full
        {EMFILE, 67},    {ENFILE, 67},                               // too many files
        {EROFS, 70},                                                 // write-protected
        {ENOMEDIUM, 71},                                             // not ready
        {EIO, 72},       {EMEDIUMTYPE, 72},                          // damaged medium
        {EACCES, 75},    {EPERM, 75},       {EISDIR, 75},            // access denied
        {ENOENT, 76},    {ENOTDIR, 76},                              // no such path
        {EINVAL, 51},    {ELOOP, 51},       {0, 51},      {-1, 51},  // anything else
    };
    for (const Case& c : cases) EXPECT_EQ(error_number_for_errno(c.errno_value), c.error_number) << c.errno_value;
}

// The words must hold no line break because the report is given one screen row, with the path on
// the row below it.
TEST(ErrorNumbers, EveryNumberHasItsFewWords) {
    EXPECT_EQ(error_cause(61), "disk full");
    EXPECT_EQ(error_cause(5), "illegal function call");
    for (int number : {5, 51, 53, 57, 61, 64, 67, 70, 71, 72, 75, 76}) {
        EXPECT_FALSE(error_cause(number).empty()) << number;
        EXPECT_EQ(error_cause(number).find('\n'), std::string_view::npos) << number;
    }
}

// The score file on a disk that fails as told.  The system calls are plain
// function pointers, so the fake keeps its state here.
struct DiskFaults {
    // Zero means the call succeeds; this holds for the close, fsync and rename values too.
    int open_errno = 0;
    int fail_write_at = -1;        // which write fails (0 is the first), -1 none
    int write_errno = 0;           // 0: the failing write returns 0 bytes
    std::size_t chunk = SIZE_MAX;  // the most bytes one write takes
    int interruptions = 0;         // writes that are interrupted before any succeeds
    int close_errno = 0;
    int fsync_errno = 0;
    int rename_errno = 0;
};
// Being an aggregate, it can be built from the faults alone: FakeDisk{faults} puts the counter,
// the bytes and the flags back to their defaults.
struct FakeDisk {
    DiskFaults faults;
    std::string bytes{};
    int writes = 0;
    // Set by a successful open and cleared by close, so a value left true after a save means the
    // file was never closed.
    bool open = false;
    bool renamed = false;  // the file took its name
    bool removed = false;  // the temporary file was removed
};
FakeDisk disk;

int fake_open(const char*, int, mode_t) {
    if (disk.faults.open_errno) {
        errno = disk.faults.open_errno;
        return -1;
    }
    disk.open = true;
    // An arbitrary descriptor; the other fakes ignore the one they are given.
    return 100;
}

ssize_t fake_write(int, const void* data, size_t size) {
    // Interruptions come before the count, so an interrupted call does not use up a write number
    // and fail_write_at refers to uninterrupted writes.
    if (disk.faults.interruptions > 0) {
        --disk.faults.interruptions;
        errno = EINTR;
        return -1;
    }
    // The number is compared before it is raised, so the first write is 0 and a fail_write_at of
    // -1 never matches. With chunk 4 and fail_write_at 1, write 0 takes "HEAD" and write 1 fails.
    if (disk.writes++ == disk.faults.fail_write_at) {
        // errno is left alone here, so the caller has to recognise a write of 0 bytes by its
        // result; the cases expect it to be reported as a full disk.
        if (disk.faults.write_errno == 0) return 0;
        errno = disk.faults.write_errno;
        return -1;
    }
    // A short write keeps the front part and returns its length; the caller must go on from there
    // or the bytes compared later will not match.
    size = std::min(size, disk.faults.chunk);
    disk.bytes.append(static_cast<const char*>(data), size);
    return static_cast<ssize_t>(size);
}

int fake_close(int) {
    // The file counts as closed even when close reports an error, so the caller passes the check
    // with a single close call.
    disk.open = false;
    if (disk.faults.close_errno) {
        errno = disk.faults.close_errno;
        return -1;
    }
    return 0;
}

int fake_fsync(int) {
    if (disk.faults.fsync_errno) {
        errno = disk.faults.fsync_errno;
        return -1;
    }
    return 0;
}

int fake_rename(const char*, const char*) {
    if (disk.faults.rename_errno) {
        errno = disk.faults.rename_errno;
        return -1;
    }
    disk.renamed = true;
    return 0;
}

int fake_unlink(const char*) {
    disk.removed = true;
    return 0;
}

ssize_t fake_read(int, void*, size_t) { return 0; }

// The functions are matched to the table by position, so their order matters.
constexpr FileCalls fake_calls{fake_open, fake_write, fake_close, fake_fsync, fake_rename, fake_unlink, fake_read};

TEST(ErrorReport, AFailingScoreFileIsReportedWithItsPathAndTheProgramGoesOn) {
    struct Case {
        const char* what;
        DiskFaults faults;
        const char* report;  // empty: the file is written
    };
    // 6 + 8 + 2 = 16 bytes: a chunk of 4 takes four writes, a chunk of 1 takes sixteen.
    const std::string written = "HEADER" + std::string(8, ' ') + "\r\n";
    const Case cases[] = {
        {"open, too many files", {.open_errno = EMFILE}, "Error 67 too many files open"},
        {"open, read-only disk", {.open_errno = EROFS}, "Error 70 disk write-protected"},
        {"open, access denied", {.open_errno = EACCES}, "Error 75 access denied"},
        {"open, no such path", {.open_errno = ENOENT}, "Error 76 path not found"},
        {"first write, I/O error", {.fail_write_at = 0, .write_errno = EIO}, "Error 72 disk damaged or unreadable"},
        {"second write, no space", {.fail_write_at = 1, .write_errno = ENOSPC, .chunk = 4}, "Error 61 disk full"},
        {"a write that takes nothing", {.fail_write_at = 2, .write_errno = 0, .chunk = 4}, "Error 61 disk full"},
        {"close, quota", {.close_errno = EDQUOT}, "Error 61 disk full"},
        {"close, I/O error", {.close_errno = EIO}, "Error 72 disk damaged or unreadable"},
        {"flush, I/O error", {.fsync_errno = EIO}, "Error 72 disk damaged or unreadable"},
        {"rename, read-only disk", {.rename_errno = EROFS}, "Error 70 disk write-protected"},
        {"short writes", {.chunk = 1}, ""},
        {"interrupted writes", {.interruptions = 3}, ""},
    };
    for (const Case& c : cases) {
        // Must come before the save, since the fakes read their faults from this global and add to
        // its bytes.
        disk = FakeDisk{c.faults};
        HeadlessBackend backend;
        FolderStore store("/nowhere", fake_calls);
        Console console(backend);
        Records records(store);
        console.move_to(21, 1);
        console.print_text("SAVING SCORES ...");
        // Leaves the cursor on row 22, which is why the report is looked for on row 23 and the
        // path on row 24.
        console.new_line();
        // Stays empty unless save throws, so one variable serves both the cases that fail and
        // those that succeed.
        std::string failure;
        try {
            records.save(console, "!BANNA.QX1", written, [](std::string_view, const std::optional<std::string>&) {
                // Answers that the name is free whatever it is asked, so the outcome depends on
                // the disk faults alone.
                return Standing{Standing::Kind::free, {}};
            });
        } catch (const SaveFailed& failed) {
            failure = failed.report;
            EXPECT_EQ(failed.location, "/nowhere/!BANNA.QX1") << c.what;
        }
        EXPECT_FALSE(disk.open) << c.what;
        // Nothing may reach the backend's closing reports and the screen may not be restored,
        // because the program is meant to continue after this failure.
        EXPECT_EQ(backend.reports(), "") << c.what;
        EXPECT_FALSE(backend.restored()) << c.what;
        if (*c.report == '\0') {
            EXPECT_EQ(failure, "") << c.what;
            EXPECT_EQ(disk.bytes, written) << c.what;
            EXPECT_TRUE(disk.renamed && !disk.removed) << c.what;
            EXPECT_FALSE(records.failure()) << c.what;
            continue;
        }
        EXPECT_EQ(failure, c.report) << c.what;
        // The old file keeps its name; what was written is gone.
        EXPECT_FALSE(disk.renamed) << c.what;
        // After a failed open there is no temporary file to remove; a failure in any later step
        // must remove it.
        EXPECT_EQ(disk.removed, c.faults.open_errno == 0) << c.what;
        // The report goes on the row after the cursor's, the path below it.
        const auto row = [&](int r) {
            const std::string text = testing::read_row(console.screen(), r);
            // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the
            // result is an empty text.
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(row(23), c.report) << c.what;
        EXPECT_EQ(row(24), "/nowhere/!BANNA.QX1") << c.what;
        // An ASSERT, because the next line dereferences the failure.
        ASSERT_TRUE(records.failure()) << c.what;
        EXPECT_EQ(records.failure()->report, c.report) << c.what;
    }
}

// The directory is made read-only before the rights are given up, while the test may still change
// it. A normal user is needed because permission bits do not hold root back, and the save would
// then succeed.
TEST(ErrorReport, AProgramThatEndsWithoutItsScoresSavedSaysSoAndExitsWith1) {
    testing::Harness h;
    std::filesystem::permissions(h.directory(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    testing::AsNormalUser normal_user;
    if (!normal_user.ok()) GTEST_SKIP() << "no normal user's rights to be had here";
    h.type("S").line("ANNA").line("OPB").f10();  // F10 on the directions screen
    h.when_row(5, "TEACHER'S MENU").line("1").line("1");
    const auto status = h.run();
    EXPECT_EQ(status, 1);
    // Made absolute and normalised to match the path in the message, which is compared character
    // by character.
    const std::string path = std::filesystem::absolute(h.directory() / "!BANNA.QX1").lexically_normal().string();
    // Unlike the failure during a running program, this one goes to the backend's reports, on one
    // line with the cause and the path.
    EXPECT_EQ(h.backend().reports(), "korvela: the scores were not saved: Error 75 access denied: " + path + "\n");
    EXPECT_TRUE(h.backend().restored());
}

}  // namespace
}  // namespace korvela
