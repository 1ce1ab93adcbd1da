#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The sequential text file the score is written to.  Every write goes to the
// operating system before it returns: no buffer of our own.

namespace korvela {

// A failure, already turned into the console's error number.
struct ScoreFileError {
    int error_number;
};

// The system calls the file goes through; tests put failures in here.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*close)(int fd);
};

const FileCalls& system_file_calls();

class ScoreFile {
public:
    // The file goes in `directory` (the current directory by default).
    explicit ScoreFile(std::string directory = ".", const FileCalls& calls = system_file_calls());
    ~ScoreFile();
    ScoreFile(const ScoreFile&) = delete;
    ScoreFile& operator=(const ScoreFile&) = delete;

    // Creates the file, or empties it when it exists.  `name` is the name on
    // disk; it must hold no "/".
    void open(std::string_view name);
    void write(std::string_view bytes);
    void close();
    bool is_open() const { return fd_ >= 0; }

private:
    std::string directory_;
    FileCalls calls_;
    int fd_ = -1;
};

}  // namespace korvela
