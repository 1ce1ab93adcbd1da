#include "backends/stores/folder/folder_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "backends/stores/folder/name_lock.h"
#include "console/error_numbers.h"
#include "record/name_judge.h"

namespace korvela {

namespace {

// A line longer than this is no score file's first line.
constexpr std::size_t longest_first_line = 4096;

void throw_if_failed(int error) {
    if (error != 0) throw ScoreFileError{error_number_for_errno(error)};
}

// A save needs the name for a moment only; a name that stays contested this
// many times running is given up for the next one.
constexpr int most_tries_for_a_name = 20;

// A score file is about 1.5 KB; this is far more than any can be.
constexpr std::size_t largest_kept_file = 1 << 20;

// The whole file, when it can be read: no link followed, nothing waited for.
std::optional<std::string> read_whole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0 || bytes.size() > largest_kept_file) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

FolderStore::FolderStore(std::string directory, const FileCalls& calls)
    : directory_(std::move(directory)), calls_(calls), file_(calls) {
    remove_leftovers(directory_);
}

void FolderStore::fail(int error) {
    file_.abandon();
    throw ScoreFileError{error_number_for_errno(error)};
}

std::string FolderStore::path_of(std::string_view name) const { return directory_ + "/" + std::string(name); }

std::string FolderStore::location(std::string_view name) const {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(directory_, error);
    if (error) folder = directory_;
    std::string path = (folder / std::string(name)).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool FolderStore::save(std::string_view name, std::string_view bytes, const NameJudge& judge) {
    if (name.empty()) throw ScoreFileError{error_number::empty_file_name};
    locked_by_.clear();
    // A classmate's file is left alone before anything is written.  The
    // look stands for the commit's first too: on a network folder every
    // look is a round trip, and what changes after it is caught by the
    // place, which never takes a name that is not free.
    std::optional<std::string> looked = first_line(name);
    if (judge(name, looked).kind == Standing::Kind::someone_elses) return false;
    name_ = std::string(name);
    if (file_.is_ready() && bytes == ready_bytes_) {
        file_.rename_target(name);
    } else {
        file_.abandon();
        ready_bytes_.clear();
        throw_if_failed(file_.begin(directory_, name));
        if (const int error = file_.write(bytes)) fail(error);
        if (const int error = file_.flush()) fail(error);
        ready_bytes_ = std::string(bytes);
    }
    return commit_as_judged(judge, std::move(looked));
}

// The file is flushed; what stands under the name decides what happens.
// Another program may change it at any moment until the name is ours, so a
// look that a change has overtaken is made again.
bool FolderStore::commit_as_judged(const NameJudge& judge, std::optional<std::string> looked) {
    std::string locked_by;  // a lock that stands in the way: the save goes on at once
    for (int attempt = 0; attempt < most_tries_for_a_name && locked_by.empty(); ++attempt) {
        Standing standing = judge(name_, attempt == 0 ? looked : first_line(name_));
        if (standing.kind == Standing::Kind::someone_elses) break;
        if (standing.kind == Standing::Kind::free) {
            const int error = file_.place(Existing::keep);
            if (error == 0) return true;
            if (error != EEXIST) fail(error);
            locked_by = file_.locked_by();
            continue;  // taken a moment ago: by whom?
        }
        // The student's own file: replaced only under the name's lock, which
        // every program that replaces or (on a disk without hard links)
        // takes this name holds, and only as it stands under the lock.
        const NameLock lock(directory_, name_);
        if (!lock.held()) {
            locked_by = lock.locked_by();
            break;
        }
        standing = judge(name_, first_line(name_));
        if (standing.kind == Standing::Kind::someone_elses) break;
        if (standing.kind == Standing::Kind::free) {
            const int error = file_.place(Existing::keep, true);
            if (error == 0) return true;
            if (error != EEXIST) fail(error);
            continue;
        }
        if (standing.kind == Standing::Kind::earlier_run) keep_earlier(standing.earlier_name);
        if (const int error = file_.place(Existing::replace)) fail(error);
        return true;
    }
    // The name is another student's by now (a classmate saving at the same
    // moment), or a lock that can never be broken holds it: the file stays
    // ready for the next name the save tries.
    locked_by_ = locked_by;
    return false;
}

// A copy of the file under the name, byte for byte, in earlier/ under
// `earlier_name` (or a numbered name beside it), before the name is given
// to the new file: a hard link where the disk has them, else a copy.  The
// name itself stays taken all the while.
void FolderStore::keep_earlier(const std::string& earlier_name) {
    // earlier/ gets the rights of the folder it stands in (a class folder
    // that every student writes to but nobody lists), whatever the umask of
    // the student who happens to make it.
    const std::string folder = path_of(earlier_folder);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        struct stat parent {};
        if (::stat(directory_.c_str(), &parent) == 0) ::chmod(folder.c_str(), parent.st_mode & 07777);
    }
    // Where earlier/ cannot take it (made by someone whose rights shut the
    // others out), the file is kept beside the score files instead, under
    // the same name: nothing is lost either way.
    if (const int error = keep_copy(folder, earlier_name); error != 0) {
        if (const int beside = keep_copy(directory_, earlier_name); beside != 0) fail(error);
    }
}

int FolderStore::keep_copy(const std::string& folder, const std::string& earlier_name) {
    const std::string from = path_of(name_);
    std::optional<std::string> bytes;
    for (int n = 1; n <= 999; ++n) {
        const std::string kept = folder + "/" + (n == 1 ? earlier_name : numbered_name(earlier_name, n));
        if (::link(from.c_str(), kept.c_str()) == 0) return 0;
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
        if (!bytes) bytes = read_whole(from);
        if (!bytes) return errno ? errno : EIO;
        const int error = write_file_atomically(kept, *bytes, Existing::keep);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

std::optional<std::string> FolderStore::first_line(std::string_view name) {
    const std::string path = path_of(name);
    // No link is followed and nothing waits (a pipe of that name).
    int fd = -1;
    do {
        fd = calls_.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        // Something stands there that cannot be read (a link, a socket,
        // another user's file), or the folder itself cannot be looked into:
        // then the name counts as free, and writing the file will say why.
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) == 0) return std::string();
        return std::nullopt;
    }
    std::string line;
    char buffer[512];
    for (;;) {
        const ssize_t got = calls_.read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
        if (line.find('\n') != std::string::npos || line.size() > longest_first_line) break;
    }
    calls_.close(fd);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<std::string> folder_unwritable_reason(const std::string& directory) {
    std::error_code error;
    if (!std::filesystem::exists(directory, error)) return std::string("no such folder");
    if (!std::filesystem::is_directory(directory, error)) return std::string("not a folder");
    const std::string probe = directory + "/" + temporary_name("korvela-check", 0);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::string(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

}  // namespace korvela
