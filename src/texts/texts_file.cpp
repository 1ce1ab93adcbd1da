#include "texts/texts_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "texts/texts_limits.h"

namespace korvela {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

TextsReading whole_file_problem(const std::string& path, const std::string& what) {
    TextsReading reading;
    reading.problems.push_back(path + ": " + what);
    return reading;
}

}  // namespace

TextsReading read_texts_file(const std::string& path) {
    // Opened without waiting (a FIFO would wait for a writer for ever) and
    // taken only when it is a regular file: a pipe, a device or a folder
    // is no teacher's file, and reading one may never end.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return whole_file_problem(path, std::string("cannot be read: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        return whole_file_problem(path, folder ? std::string("cannot be read: ") + std::strerror(EISDIR)
                                               : "not a regular file (a pipe, a device or a socket): not a texts file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
    if (!file) {
        const int failure = errno;
        ::close(fd);
        return whole_file_problem(path, std::string("cannot be read: ") + std::strerror(failure));
    }

    // One byte past the limit tells a file that is too large from one that
    // is just at it, without reading the rest (it may never end).
    std::string bytes;
    char buffer[8192];
    while (static_cast<long>(bytes.size()) <= texts_file_limit) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, got);
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file.get()))
        return whole_file_problem(path, std::string("cannot be read: ") + std::strerror(errno));
    return read_texts_of_size(path, bytes, bytes.size());
}

TextsReading read_texts_of_size(const std::string& name, std::string_view bytes, std::uintmax_t size) {
    if (size > static_cast<std::uintmax_t>(texts_file_limit)) {
        return whole_file_problem(name, "larger than " + std::to_string(texts_file_limit / 1024) +
                                            " KB: not a texts file of seven short texts");
    }
    return read_texts(name, bytes);
}

}  // namespace korvela
