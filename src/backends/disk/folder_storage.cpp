#include "backends/disk/folder_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "console/error_numbers.h"

namespace korvela {

namespace {

int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// A line longer than this is no score file's first line.
constexpr std::size_t longest_first_line = 4096;

// Hidden, and not ending in the score files' extension, so that nobody who
// gathers score files takes one that is being written.
std::string temporary_name(std::string_view name, unsigned attempt) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + std::string(name) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL) + "-" + std::to_string(attempt) +
           ".tmp";
}

}  // namespace

const FileCalls& system_file_calls() {
    static const FileCalls calls{system_open, ::write, ::close, ::fsync, ::rename, ::unlink, ::read};
    return calls;
}

FolderStorage::FolderStorage(std::string directory, const FileCalls& calls)
    : directory_(std::move(directory)), calls_(calls) {}

FolderStorage::~FolderStorage() { abandon(); }

std::string FolderStorage::path_of(std::string_view name) const { return directory_ + "/" + std::string(name); }

std::string FolderStorage::location(std::string_view name) const {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(directory_, error);
    if (error) folder = directory_;
    std::string path = (folder / std::string(name)).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void FolderStorage::begin(std::string_view name) {
    if (name.empty()) throw ScoreFileError{error_number::empty_file_name};
    abandon();
    final_path_ = path_of(name);
    for (unsigned attempt = 0;; ++attempt) {
        temporary_path_ = path_of(temporary_name(name, attempt));
        const int fd = calls_.open(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            return;
        }
        if ((errno == EEXIST && attempt < 100) || errno == EINTR) continue;
        const int failure = errno;
        temporary_path_.clear();
        throw ScoreFileError{error_number_for_errno(failure)};
    }
}

void FolderStorage::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = calls_.write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            const int failure = errno;
            abandon();
            throw ScoreFileError{error_number_for_errno(failure)};
        }
        if (written == 0) {
            abandon();
            throw ScoreFileError{error_number::disk_full};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FolderStorage::commit() {
    if (fd_ < 0) return;
    const auto fail = [this](int failure) {
        abandon();
        throw ScoreFileError{error_number_for_errno(failure)};
    };
    // On the disk before the name points at it: otherwise a power cut just
    // after the rename could leave an empty file where a good one stood.
    if (calls_.fsync(fd_) != 0 && errno != EINVAL) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    // close() reports delayed write errors (NFS, quota): they are failures too.
    if (calls_.close(fd) != 0 && errno != EINTR) fail(errno);
    if (calls_.rename(temporary_path_.c_str(), final_path_.c_str()) != 0) fail(errno);
    temporary_path_.clear();
    // The rename itself reaches the disk with the folder; a folder that
    // cannot be flushed has the file all the same.
    const int folder = calls_.open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0) {
        calls_.fsync(folder);
        calls_.close(folder);
    }
}

void FolderStorage::abandon() noexcept {
    if (fd_ >= 0) {
        calls_.close(fd_);
        fd_ = -1;
    }
    if (!temporary_path_.empty()) {
        calls_.unlink(temporary_path_.c_str());
        temporary_path_.clear();
    }
}

std::optional<std::string> FolderStorage::first_line(std::string_view name) {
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
