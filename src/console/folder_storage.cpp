/*
 * Writes one score file at a time straight through the calls in FileCalls. begin opens the file,
 * write sends the bytes and commit closes it, with fd_ at -1 whenever none is open. System
 * failures leave as ScoreFileError carrying a console error number.
 */
#include "console/folder_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/error_numbers.h"

namespace korvela {

namespace {

// ::open is variadic and does not fit the three-argument pointer in FileCalls.
int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

const FileCalls& system_file_calls() {
    static const FileCalls calls{system_open, ::write, ::close};
    return calls;
}

FolderStorage::FolderStorage(std::string directory, const FileCalls& calls)
    : directory_(std::move(directory)), calls_(calls) {}

FolderStorage::~FolderStorage() {
    if (fd_ >= 0) calls_.close(fd_);
}

void FolderStorage::begin(std::string_view name) {
    if (name.empty()) throw ScoreFileError{error_number::empty_file_name};
    if (fd_ >= 0) commit();
    const std::string path = directory_ + "/" + std::string(name);
    int fd = -1;
    do {
        fd = calls_.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw ScoreFileError{error_number_for_errno(errno)};
    fd_ = fd;
}

void FolderStorage::write(std::string_view bytes) {
    // A call may take only part: if 4 of 10 bytes go out, the next pass sends the other 6.
    while (!bytes.empty()) {
        const ssize_t written = calls_.write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw ScoreFileError{error_number_for_errno(errno)};
        }
        // Without this, a call that takes nothing would repeat forever.
        if (written == 0) throw ScoreFileError{error_number::disk_full};
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FolderStorage::commit() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before closing, so a throw below cannot lead the destructor to close the descriptor
    // twice.
    fd_ = -1;
    // close() reports delayed write errors (NFS, quota): they are failures too.
    if (calls_.close(fd) < 0 && errno != EINTR) throw ScoreFileError{error_number_for_errno(errno)};
}

void FolderStorage::abandon() noexcept {
    if (fd_ < 0) return;
    calls_.close(fd_);
    fd_ = -1;
}

}  // namespace korvela
