// Failures of the score file: the error numbers and the report that ends
// the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "console/backends/headless/headless_backend.h"
#include "console/console.h"
#include "console/control.h"
#include "console/error_numbers.h"
#include "console/folder_storage.h"
#include "support/harness.h"

namespace korvela {
namespace {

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
    int open_errno = 0;
    int fail_write_at = -1;        // which write fails (0 is the first), -1 none
    int write_errno = 0;           // 0: the failing write returns 0 bytes
    std::size_t chunk = SIZE_MAX;  // the most bytes one write takes
    int interruptions = 0;         // writes that are interrupted before any succeeds
    int close_errno = 0;
};
struct FakeDisk {
    DiskFaults faults;
    std::string bytes{};
    int writes = 0;
    bool open = false;
};
FakeDisk disk;

int fake_open(const char*, int, mode_t) {
    if (disk.faults.open_errno) {
        errno = disk.faults.open_errno;
        return -1;
    }
    disk.open = true;
    return 100;
}

ssize_t fake_write(int, const void* data, size_t size) {
    if (disk.faults.interruptions > 0) {
        --disk.faults.interruptions;
        errno = EINTR;
        return -1;
    }
    if (disk.writes++ == disk.faults.fail_write_at) {
        if (disk.faults.write_errno == 0) return 0;
        errno = disk.faults.write_errno;
        return -1;
    }
    size = std::min(size, disk.faults.chunk);
    disk.bytes.append(static_cast<const char*>(data), size);
    return static_cast<ssize_t>(size);
}

int fake_close(int) {
    disk.open = false;
    if (disk.faults.close_errno) {
        errno = disk.faults.close_errno;
        return -1;
    }
    return 0;
}

constexpr FileCalls fake_calls{fake_open, fake_write, fake_close};

TEST(ErrorReport, EndsTheProgramOnAFailingScoreFile) {
    struct Case {
        const char* what;
        DiskFaults faults;
        const char* report;  // empty: the file is written
    };
    const std::string written = "HEADER" + std::string(8, ' ') + "\r\n";
    const Case cases[] = {
        {"open, too many files", {.open_errno = EMFILE}, "Error 67 too many files open"},
        {"open, read-only disk", {.open_errno = EROFS}, "Error 70 disk write-protected"},
        {"open, access denied", {.open_errno = EACCES}, "Error 75 access denied"},
        {"open, no such path", {.open_errno = ENOENT}, "Error 76 path not found"},
        {"first write, I/O error", {.fail_write_at = 0, .write_errno = EIO}, "Error 72 disk damaged or unreadable"},
        {"second write, no space", {.fail_write_at = 1, .write_errno = ENOSPC}, "Error 61 disk full"},
        {"a write that takes nothing", {.fail_write_at = 2, .write_errno = 0}, "Error 61 disk full"},
        {"close, quota", {.close_errno = EDQUOT}, "Error 61 disk full"},
        {"close, I/O error", {.close_errno = EIO}, "Error 72 disk damaged or unreadable"},
        {"short writes", {.chunk = 1}, ""},
        {"interrupted writes", {.interruptions = 3}, ""},
    };
    for (const Case& c : cases) {
        disk = FakeDisk{c.faults};
        HeadlessBackend backend;
        Console console(backend, std::make_unique<FolderStorage>("/nowhere", fake_calls));
        console.move_to(21, 1);
        console.print_text("SAVING SCORES ...");
        console.new_line();
        int status = -1;
        try {
            console.open_score_file("!BANNA.QX1");
            console.write_field("HEADER");
            console.next_zone();
            console.end_record();
            console.close_score_file();
        } catch (const ProgramEnded& ended) {
            status = ended.status;
        }
        EXPECT_FALSE(disk.open) << c.what;
        if (*c.report == '\0') {
            EXPECT_EQ(status, -1) << c.what;
            EXPECT_EQ(disk.bytes, written) << c.what;
            EXPECT_EQ(backend.reports(), "") << c.what;
            continue;
        }
        EXPECT_EQ(status, 1) << c.what;
        // The report goes on the row after the cursor's, and out again
        // once the display is back.
        EXPECT_EQ(testing::read_row(console.screen(), 23).substr(0, std::string(c.report).size()), c.report) << c.what;
        EXPECT_EQ(backend.reports(), std::string(c.report) + "\n") << c.what;
        EXPECT_TRUE(backend.restored()) << c.what;
    }
}

TEST(ErrorReport, AFullDiskIsError61) {
    testing::Harness h;
    std::filesystem::create_symlink("/dev/full", h.directory() / "!BANNA.QX1");
    Console& c = h.console();
    c.move_to(5, 1);
    c.open_score_file("!BANNA.QX1");
    try {
        c.write_field("!BANNA.QX1");
        FAIL() << "the write into a full disk went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    EXPECT_EQ(h.row(6), "Error 61 disk full");
    EXPECT_EQ(h.backend().reports(), "Error 61 disk full\n");
    EXPECT_TRUE(h.backend().restored());
}

TEST(ErrorReport, TheProgramExitsWithStatus1WhenTheScoresCannotBeSaved) {
    testing::Harness h;
    std::filesystem::create_symlink("/dev/full", h.directory() / "!BANNA.QX1");
    h.type("S").line("ANNA").line("OPB").f10();  // F10 on the directions screen
    EXPECT_EQ(h.run(), 1);
    EXPECT_EQ(h.backend().reports(), "Error 61 disk full\n");
    EXPECT_TRUE(h.backend().restored());
}

}  // namespace
}  // namespace korvela
