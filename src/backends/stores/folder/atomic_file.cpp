#include "backends/stores/folder/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>

#include "backends/stores/folder/name_lock.h"

namespace korvela {

namespace {

int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int system_rename_noreplace(const char* from, const char* to) {
#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    static_cast<void>(from);
    static_cast<void>(to);
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

const FileCalls& system_file_calls() {
    static const FileCalls calls{
        system_open, ::write, ::close, ::fsync, ::rename, ::unlink, ::read, system_rename_noreplace, ::link, ::fchmod};
    return calls;
}

std::string temporary_name(std::string_view name, unsigned attempt) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + std::string(name) + "." + this_machine() + "." + std::to_string(::getpid()) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL) + "-" + std::to_string(attempt) +
           ".tmp";
}

namespace {

// The machine and process that made a temporary file: nothing when the
// name is no temporary file's.
struct Maker {
    std::string_view machine;
    long pid = 0;
};

std::optional<Maker> maker_of_temporary(std::string_view name) {
    constexpr std::string_view end = ".tmp";
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(end)) return std::nullopt;
    name.remove_suffix(end.size());
    const std::size_t last_dot = name.rfind('.');
    if (last_dot == std::string_view::npos || last_dot == 0) return std::nullopt;
    const std::string_view numbers = name.substr(last_dot + 1);  // PID-TICKS-ATTEMPT
    const std::string_view before = name.substr(0, last_dot);    // .NAME.MACHINE
    const std::size_t machine_dot = before.rfind('.');
    if (machine_dot == std::string_view::npos || machine_dot == 0) return std::nullopt;
    Maker maker{before.substr(machine_dot + 1)};
    std::size_t i = 0;
    for (; i < numbers.size() && numbers[i] >= '0' && numbers[i] <= '9' && maker.pid < 100'000'000; ++i)
        maker.pid = maker.pid * 10 + (numbers[i] - '0');
    if (i == 0 || i == numbers.size() || numbers[i] != '-') return std::nullopt;
    return maker;
}

}  // namespace

int remove_leftovers(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), done; !ec && it != done; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] != '.') continue;
        const std::string path = it->path().string();
        if (const auto maker = maker_of_temporary(name)) {
            struct stat status {};
            if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                surely_dead(maker->machine, maker->pid, status, temporary_stale_after_seconds) &&
                ::unlink(path.c_str()) == 0)
                ++removed;
        } else if (name.ends_with(".lock") && break_stale_lock(path)) {
            ++removed;
        }
    }
    return removed;
}

int AtomicFile::begin(const std::string& folder, std::string_view name) {
    abandon();
    folder_ = folder;
    final_path_ = folder + "/" + std::string(name);
    for (unsigned attempt = 0;; ++attempt) {
        temporary_path_ = folder + "/" + temporary_name(name, attempt);
        const int fd = calls_.open(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            return 0;
        }
        if ((errno == EEXIST && attempt < 100) || errno == EINTR) continue;
        const int failure = errno;
        temporary_path_.clear();
        return failure;
    }
}

int AtomicFile::begin(const std::string& folder, std::string_view name, mode_t mode) {
    if (const int error = begin(folder, name)) return error;
    // A disk that keeps no rights (FAT) refuses; what it shows is its own.
    if (calls_.fchmod) static_cast<void>(calls_.fchmod(fd_, mode));
    return 0;
}

int AtomicFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = calls_.write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return failed(errno);
        if (written == 0) return failed(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int AtomicFile::commit(Existing existing) {
    if (!is_open()) return 0;
    if (const int error = flush()) return error;
    if (const int error = place(existing)) return failed(error);
    return 0;
}

int AtomicFile::flush() {
    if (fd_ < 0) return 0;
    // On the disk before the name points at it: otherwise a power cut just
    // after the rename could leave an empty file where a good one stood.
    if (calls_.fsync(fd_) != 0 && errno != EINVAL) return failed(errno);
    const int fd = fd_;
    fd_ = -1;
    // close() reports delayed write errors (NFS, quota): they are failures too.
    if (calls_.close(fd) != 0 && errno != EINTR) return failed(errno);
    return 0;
}

int AtomicFile::place(Existing existing, bool locked) {
    if (temporary_path_.empty()) return 0;
    if (existing == Existing::replace) {
        if (calls_.rename(temporary_path_.c_str(), final_path_.c_str()) != 0) return failed(errno);
    } else if (const int error = take_free_name(locked)) {
        if (error == EEXIST) return error;  // still ready for another try
        return failed(error);
    }
    temporary_path_.clear();
    flush_folder();
    return 0;
}

// The new name itself reaches the disk with the folder; a folder that
// cannot be flushed has the file all the same.
void AtomicFile::flush_folder() {
    const int folder = calls_.open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0) {
        calls_.fsync(folder);
        calls_.close(folder);
    }
}

// The name only where none stands yet, so that of two programs that want
// it at the same moment exactly one gets it: renameat2 with
// RENAME_NOREPLACE where the file system has it (local disks), else a hard
// link (network folders through sshfs refuse the flag), else, where there
// are no hard links (FAT and exFAT USB sticks), a rename while holding the
// name's lock, which every program that takes the name this way holds.
int AtomicFile::take_free_name(bool locked) {
    locked_by_.clear();
    if (!calls_.rename_noreplace || !calls_.link) {
        return calls_.rename(temporary_path_.c_str(), final_path_.c_str()) == 0 ? 0 : errno;
    }
    if (calls_.rename_noreplace(temporary_path_.c_str(), final_path_.c_str()) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (calls_.link(temporary_path_.c_str(), final_path_.c_str()) == 0) {
        calls_.unlink(temporary_path_.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    std::optional<NameLock> lock;
    if (!locked) {
        lock.emplace(folder_, std::filesystem::path(final_path_).filename().string());
        locked_by_ = lock->locked_by();
        if (!lock->held()) return EEXIST;  // busy for longer than any save, or for ever: as good as taken
    }
    struct stat standing {};
    if (::lstat(final_path_.c_str(), &standing) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    if (calls_.rename(temporary_path_.c_str(), final_path_.c_str()) != 0) return errno;
    return 0;
}

int AtomicFile::failed(int error) noexcept {
    abandon();
    return error;
}

void AtomicFile::abandon() noexcept {
    if (fd_ >= 0) {
        calls_.close(fd_);
        fd_ = -1;
    }
    if (!temporary_path_.empty()) {
        calls_.unlink(temporary_path_.c_str());
        temporary_path_.clear();
    }
}

namespace {

int write_whole(const std::string& path, std::string_view bytes, Existing existing, std::optional<mode_t> mode) {
    const std::filesystem::path target(path);
    const std::string folder = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    AtomicFile file;
    const std::string name = target.filename().string();
    if (const int error = mode ? file.begin(folder, name, *mode) : file.begin(folder, name)) return error;
    if (const int error = file.write(bytes)) return error;
    return file.commit(existing);
}

}  // namespace

int write_file_atomically(const std::string& path, std::string_view bytes, Existing existing) {
    return write_whole(path, bytes, existing, std::nullopt);
}

int write_file_atomically(const std::string& path, std::string_view bytes, Existing existing, mode_t mode) {
    return write_whole(path, bytes, existing, mode);
}

}  // namespace korvela
