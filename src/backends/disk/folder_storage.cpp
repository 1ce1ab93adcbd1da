#include "backends/disk/folder_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "console/error_numbers.h"

namespace korvela {

namespace {

// A line longer than this is no score file's first line.
constexpr std::size_t longest_first_line = 4096;

void throw_if_failed(int error) {
    if (error != 0) throw ScoreFileError{error_number_for_errno(error)};
}

}  // namespace

FolderStorage::FolderStorage(std::string directory, const FileCalls& calls)
    : directory_(std::move(directory)), calls_(calls), file_(calls) {}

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
    throw_if_failed(file_.begin(directory_, name));
}

void FolderStorage::write(std::string_view bytes) { throw_if_failed(file_.write(bytes)); }

void FolderStorage::commit() { throw_if_failed(file_.commit(Existing::replace)); }

void FolderStorage::abandon() noexcept { file_.abandon(); }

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
