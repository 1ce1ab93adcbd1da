#include "backends/disk/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace korvela {

namespace {

int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

const FileCalls& system_file_calls() {
    static const FileCalls calls{system_open, ::write, ::close, ::fsync, ::rename, ::unlink, ::read};
    return calls;
}

std::string temporary_name(std::string_view name, unsigned attempt) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + std::string(name) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL) + "-" + std::to_string(attempt) +
           ".tmp";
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
    if (fd_ < 0) return 0;
    // On the disk before the name points at it: otherwise a power cut just
    // after the rename could leave an empty file where a good one stood.
    if (calls_.fsync(fd_) != 0 && errno != EINVAL) return failed(errno);
    const int fd = fd_;
    fd_ = -1;
    // close() reports delayed write errors (NFS, quota): they are failures too.
    if (calls_.close(fd) != 0 && errno != EINTR) return failed(errno);
    if (existing == Existing::replace) {
        if (calls_.rename(temporary_path_.c_str(), final_path_.c_str()) != 0) return failed(errno);
    } else {
        if (const int error = take_free_name()) return failed(error);
    }
    temporary_path_.clear();
    // The new name itself reaches the disk with the folder; a folder that
    // cannot be flushed has the file all the same.
    const int folder = calls_.open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0) {
        calls_.fsync(folder);
        calls_.close(folder);
    }
    return 0;
}

// A second name for the file only where none stands yet.  A file system
// without hard links (FAT, the browser's) gets the name taken by an empty
// file made exclusively, which the whole one then replaces.
int AtomicFile::take_free_name() {
    if (::link(temporary_path_.c_str(), final_path_.c_str()) == 0) {
        calls_.unlink(temporary_path_.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    const int taken = calls_.open(final_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (taken < 0) return errno;
    calls_.close(taken);
    if (calls_.rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
        const int failure = errno;
        calls_.unlink(final_path_.c_str());
        return failure;
    }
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

int write_file_atomically(const std::string& path, std::string_view bytes, Existing existing) {
    const std::filesystem::path target(path);
    const std::string folder = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    AtomicFile file;
    if (const int error = file.begin(folder, target.filename().string())) return error;
    if (const int error = file.write(bytes)) return error;
    return file.commit(existing);
}

}  // namespace korvela
