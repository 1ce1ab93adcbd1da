// The score file meeting real file-system faults, and every system error
// the console knows injected at its open, at one of its writes, at its flush,
// at its close and at its rename.  Each ends the same way: the error line
// with the error number, the teacher's menu, and on disk nothing of the
// failed file: no half file, no temporary file, an old file as it was.  A
// teacher who leaves then is asked once more, and the program ends with
// exit status 1 and says that the scores were not saved.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

constexpr const char* score_name = "!BANNA.QX1";

// ANNA of OPB completes text 3, then the stop key at the menu saves.
void script_lesson(HeadlessBackend& backend) {
    backend.type("S");
    backend.type("ANNA\r");
    backend.type("OPB\r");
    backend.type("Z");
    backend.type("3\r");
    backend.type(testing::solution(3).keys);
    backend.type("\r");
    backend.press_stop_key();
    // At the teacher's menu: leave, and (after a failed save) confirm.
    backend.type("1\r");
    backend.type("1\r");
}

// What that lesson writes when nothing fails.
const std::string& full_file() {
    static const std::string bytes = [] {
        Harness h;
        script_lesson(h.backend());
        h.run();
        return h.score_file(score_name);
    }();
    return bytes;
}

// The report once the display is back: the scores were not saved, "Error",
// the number and a few words, then the path.
::testing::AssertionResult is_report_of(const std::string& reports, int error_number) {
    const std::string start = "korvela: the scores were not saved: Error " + std::to_string(error_number) + " ";
    if (reports.rfind(start, 0) == 0 && reports.size() > start.size() + 1 && reports.back() == '\n' &&
        reports.find('\n') == reports.size() - 1) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the report is '" << reports << "', not one line beginning '" << start
                                         << "'";
}

struct Outcome {
    int status = -1;  // -1: the program did not end
    bool restored = false;
    std::string reports;
    std::string on_disk;      // the score file's bytes, when it is a regular file
    std::string skipped;      // why the fault could not be made here
    std::string left_behind;  // names of hidden (temporary) files left in the folder
};

// ---- real faults ----------------------------------------------------------

// A fault made for one case; undo runs before the harness cleans up.
struct Prepared {
    std::string skipped;
    std::function<void()> undo;
};

struct RealFault {
    const char* what;
    int error_number;
    bool changes_the_process;  // limits, user or mounts: run in a child process
    std::function<Prepared(Harness&)> make;
};

std::string errno_text(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

Prepared link_to_dev_full(Harness& h) {
    fs::create_symlink("/dev/full", h.directory() / score_name);
    return {};
}

Prepared limit_file_size(Harness&) {
    // Past the limit a write fails with EFBIG instead of raising SIGXFSZ.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{300, 300};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return {errno_text("setrlimit"), {}};
    return {};
}

// A small tmpfs of our own over the score directory, in a mount namespace
// of this child alone, so nothing outside sees it.
Prepared mount_tmpfs(Harness& h, unsigned long flags) {
    if (unshare(CLONE_NEWNS) != 0) return {errno_text("unshare of the mount namespace"), {}};
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {errno_text("mount --make-rprivate"), {}};
    const std::string directory = h.directory().string();
    if (mount("korvela-test", directory.c_str(), "tmpfs", flags, "size=4k") != 0)
        return {errno_text("mount of a tmpfs"), {}};
    return {{}, [directory] { umount2(directory.c_str(), MNT_DETACH); }};
}

Prepared full_tmpfs(Harness& h) {
    Prepared prepared = mount_tmpfs(h, 0);
    if (!prepared.skipped.empty()) return prepared;
    std::ofstream filler(h.directory() / "filler", std::ios::binary);
    const std::string page(4096, 'x');
    for (int i = 0; i < 4 && filler; ++i)
        filler.write(page.data(), static_cast<std::streamsize>(page.size())), filler.flush();
    return prepared;
}

Prepared read_only_tmpfs(Harness& h) { return mount_tmpfs(h, MS_RDONLY); }

Prepared remove_directory(Harness& h) {
    fs::remove_all(h.directory());
    return {};
}

Prepared file_in_place_of_directory(Harness& h) {
    fs::remove_all(h.directory());
    std::ofstream(h.directory()) << "not a directory";
    return {{}, [&h] { fs::remove(h.directory()); }};
}

Prepared directory_in_place_of_file(Harness& h) {
    fs::create_directory(h.directory() / score_name);
    return {};
}

// Every descriptor up to a low limit taken, so the score file gets none.  A
// lesson runs first: a sanitizer's first look at a type needs descriptors of
// its own, and later looks need none.
Prepared use_up_descriptors(Harness&) {
    {
        Harness warm_up;
        script_lesson(warm_up.backend());
        warm_up.run();
    }
    static std::vector<int> taken;
    taken.reserve(64);
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    const rlimit low{32, old.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0) return {errno_text("setrlimit"), {}};
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
    return {{}, [old] {
                for (const int fd : taken) close(fd);
                taken.clear();
                setrlimit(RLIMIT_NOFILE, &old);
            }};
}

Prepared socket_in_place_of_file(Harness& h) {
    const std::string path = (h.directory() / score_name).string();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const std::string why = errno_text("bind");
        close(fd);
        return {why, {}};
    }
    close(fd);  // the socket's file stays
    return {};
}

Prepared symlink_loop(Harness& h) {
    fs::create_symlink(score_name, h.directory() / score_name);
    return {};
}

// Writing as another user into a directory only its owner may enter.
Prepared another_user(Harness&) {
    if (geteuid() != 0) return {"only root can take another user's identity", {}};
    if (setresuid(static_cast<uid_t>(-1), 65534, 0) != 0) return {errno_text("setresuid"), {}};
    return {{}, [] {
                if (setresuid(static_cast<uid_t>(-1), 0, 0) != 0) std::abort();  // later tests would run as nobody
            }};
}

Outcome run_real_fault(const RealFault& fault) {
    Outcome outcome;
    Harness h;
    script_lesson(h.backend());
    const Prepared prepared = fault.make(h);
    if (!prepared.skipped.empty()) {
        outcome.skipped = prepared.skipped;
        if (prepared.undo) prepared.undo();
        return outcome;
    }
    outcome.status = h.run().value_or(-1);
    outcome.restored = h.backend().restored();
    outcome.reports = h.backend().reports();
    const fs::path file = h.directory() / score_name;
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(file, error))) outcome.on_disk = h.score_file(score_name);
    for (const auto& entry : fs::directory_iterator(h.directory(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') outcome.left_behind += name + " ";
    }
    if (prepared.undo) prepared.undo();
    return outcome;
}

// Runs the case in a child process and brings its outcome back over a pipe.
Outcome run_in_child(const RealFault& fault) {
    full_file();  // made here, before the child changes anything
    int pipe_fds[2];
    Outcome failed;
    if (pipe(pipe_fds) != 0) {
        failed.skipped = errno_text("pipe");
        return failed;
    }
    const pid_t child = fork();
    if (child < 0) {
        failed.skipped = errno_text("fork");
        return failed;
    }
    if (child == 0) {
        close(pipe_fds[0]);
        std::string message;
        {
            const Outcome o = run_real_fault(fault);
            for (const std::string* part : {&o.reports, &o.on_disk, &o.skipped, &o.left_behind}) {
                message += std::to_string(part->size()) + "\n" + *part;
            }
            message += std::to_string(o.status) + "\n" + (o.restored ? "1" : "0");
        }
        for (std::size_t sent = 0; sent < message.size();) {
            const ssize_t n = write(pipe_fds[1], message.data() + sent, message.size() - sent);
            if (n <= 0) _exit(2);
            sent += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    Outcome o;
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
        o.status = -2;
        o.reports = "the child process did not finish";
        return o;
    }
    std::size_t pos = 0;
    for (std::string* part : {&o.reports, &o.on_disk, &o.skipped, &o.left_behind}) {
        const std::size_t line_end = message.find('\n', pos);
        const std::size_t length = std::stoul(message.substr(pos, line_end - pos));
        *part = message.substr(line_end + 1, length);
        pos = line_end + 1 + length;
    }
    const std::size_t line_end = message.find('\n', pos);
    o.status = std::stoi(message.substr(pos, line_end - pos));
    o.restored = message.substr(line_end + 1) == "1";
    return o;
}

TEST(FileFaults, RealFaultsLeaveNothingHalfWrittenAndReachTheTeachersMenu) {
    const RealFault faults[] = {
        {"the file size limit is reached inside the file", 61, true, limit_file_size},
        {"a full file system", 61, true, full_tmpfs},
        {"too many files open", 67, true, use_up_descriptors},
        {"a read-only file system", 70, true, read_only_tmpfs},
        {"no right to enter the directory", 75, true, another_user},
        {"the score directory is gone", 76, false, remove_directory},
        {"a file stands where the directory was", 76, false, file_in_place_of_directory},
    };
    for (const RealFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const Outcome o = fault.changes_the_process ? run_in_child(fault) : run_real_fault(fault);
        if (!o.skipped.empty()) {
            std::printf("skipped, cannot make this fault here (%s): %s\n", fault.what, o.skipped.c_str());
            continue;
        }
        // 1 at the teacher's menu, 1 again to end without the scores.
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(is_report_of(o.reports, fault.error_number));
        EXPECT_TRUE(o.restored);
        EXPECT_EQ(o.on_disk, "");
        EXPECT_EQ(o.left_behind, "");
    }
}

TEST(FileFaults, WhatStandsUnderTheNameAndIsNoScoreFileIsKeptAndTheScoresGoBesideIt) {
    const RealFault faults[] = {
        {"a link to /dev/full", 0, false, link_to_dev_full},
        {"a directory", 0, false, directory_in_place_of_file},
        {"a socket", 0, false, socket_in_place_of_file},
        {"a link to itself", 0, false, symlink_loop},
    };
    for (const RealFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        Harness h;
        script_lesson(h.backend());
        fault.make(h);
        const fs::file_status before = fs::symlink_status(h.directory() / score_name);
        EXPECT_EQ(h.run(), 0);
        EXPECT_EQ(fs::symlink_status(h.directory() / score_name).type(), before.type());
        EXPECT_EQ(h.score_file("!BANNA-2.QX1"), full_file());
    }
}

// ---- injected failures ----------------------------------------------------

// A disk that fails at one call.  FileCalls are plain function pointers, so
// its state lives here.
struct FailingDisk {
    enum class At { nothing, open, write, flush, close, rename } at = At::nothing;
    int failing_write = 0;  // which write fails, counted from 0
    int errno_value = 0;
    std::string bytes;
    int opens = 0;
    int writes = 0;
    int closes = 0;
    int calls_after_failure = 0;  // opens and writes once it failed
    bool failed = false;
    bool renamed = false;
    bool removed = false;
};
FailingDisk disk;

bool fail_here(FailingDisk::At at) {
    if (disk.at != at) return false;
    disk.failed = true;
    errno = disk.errno_value;
    return true;
}

int failing_open(const char*, int flags, mode_t) {
    if ((flags & O_CREAT) == 0) {
        // Looking whether the name is taken, or the folder to flush it.
        errno = ENOENT;
        return -1;
    }
    if (disk.failed) ++disk.calls_after_failure;
    if (fail_here(FailingDisk::At::open)) return -1;
    ++disk.opens;
    return 1000;
}

ssize_t failing_write(int, const void* data, size_t size) {
    if (disk.failed) ++disk.calls_after_failure;
    const int index = disk.writes++;
    if (index == disk.failing_write && fail_here(FailingDisk::At::write)) return -1;
    disk.bytes.append(static_cast<const char*>(data), size);
    return static_cast<ssize_t>(size);
}

int failing_fsync(int) { return fail_here(FailingDisk::At::flush) ? -1 : 0; }

int failing_close(int) {
    ++disk.closes;
    return fail_here(FailingDisk::At::close) ? -1 : 0;
}

int failing_rename(const char*, const char*) {
    if (fail_here(FailingDisk::At::rename)) return -1;
    disk.renamed = true;
    return 0;
}

int failing_unlink(const char*) {
    disk.removed = true;
    return 0;
}

ssize_t failing_read(int, void*, size_t) { return 0; }

constexpr FileCalls failing_calls{failing_open,   failing_write,  failing_close, failing_fsync,
                                  failing_rename, failing_unlink, failing_read};

int run_on_failing_disk(HeadlessBackend& backend) {
    script_lesson(backend);
    FolderStore store("/nowhere", failing_calls);
    Console console(backend);
    try {
        return run_program(console, store);
    } catch (const ScriptExhausted&) {
        return -1;
    }
}

TEST(FileFaults, EverySystemErrorAtAnyStepOfTheSaveKeepsTheOldFileAndReachesTheTeachersMenu) {
    // How many writes a whole save takes.
    disk = FailingDisk{};
    {
        HeadlessBackend backend;
        ASSERT_EQ(run_on_failing_disk(backend), 0);
        ASSERT_EQ(disk.bytes, full_file());
        ASSERT_TRUE(disk.renamed);
    }
    const int writes_per_save = disk.writes;  // the whole file at once, unless the disk takes less
    ASSERT_GE(writes_per_save, 1);

    struct Errno {
        int value;
        const char* name;
        int error_number;
    };
    const Errno errnos[] = {
        {ENOSPC, "ENOSPC", 61},
        {EDQUOT, "EDQUOT", 61},
        {EFBIG, "EFBIG", 61},
        {EMFILE, "EMFILE", 67},
        {ENFILE, "ENFILE", 67},
        {EROFS, "EROFS", 70},
        {EACCES, "EACCES", 75},
        {EPERM, "EPERM", 75},
        {EISDIR, "EISDIR", 75},
        {ETXTBSY, "ETXTBSY", 75},
        {ENOENT, "ENOENT", 76},
        {ENOTDIR, "ENOTDIR", 76},
        {ENXIO, "ENXIO", 53},
        {ENODEV, "ENODEV", 57},
        {ESHUTDOWN, "ESHUTDOWN", 57},
        {EHOSTDOWN, "EHOSTDOWN", 57},
        {EBUSY, "EBUSY", 71},
        {EAGAIN, "EAGAIN", 71},
        {ENOMEDIUM, "ENOMEDIUM", 71},
        {EIO, "EIO", 72},
        {EMEDIUMTYPE, "EMEDIUMTYPE", 72},
        {ELOOP, "ELOOP", 51},
        {EOVERFLOW, "EOVERFLOW", 51},
    };
    using At = FailingDisk::At;
    int case_number = 0;
    for (const Errno& e : errnos) {
        for (const At at : {At::open, At::write, At::flush, At::close, At::rename}) {
            disk = FailingDisk{};
            disk.at = at;
            disk.errno_value = e.value;
            // The failing write moves through the file from case to case.
            disk.failing_write = (case_number++ * 7) % writes_per_save;
            const char* step = at == At::open     ? " at open"
                               : at == At::flush  ? " at flush"
                               : at == At::close  ? " at close"
                               : at == At::rename ? " at rename"
                                                  : " at a write";
            SCOPED_TRACE(std::string(e.name) + step + " (write " + std::to_string(disk.failing_write) + ")");
            HeadlessBackend backend;
            EXPECT_EQ(run_on_failing_disk(backend), 1);
            EXPECT_TRUE(is_report_of(backend.reports(), e.error_number));
            EXPECT_TRUE(backend.restored());
            EXPECT_EQ(disk.calls_after_failure, 0);
            EXPECT_EQ(disk.opens, disk.closes);       // never a descriptor left open
            EXPECT_FALSE(disk.renamed);               // the old file keeps its name and its bytes
            EXPECT_EQ(disk.removed, at != At::open);  // and the new one is gone
            EXPECT_EQ(full_file().compare(0, disk.bytes.size(), disk.bytes), 0);
            if (at == At::write) {
                EXPECT_LT(disk.bytes.size(), full_file().size());
            }
        }
    }
}

}  // namespace
}  // namespace korvela
