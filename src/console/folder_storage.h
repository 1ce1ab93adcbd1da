#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "console/score_storage.h"

// Score files in a folder on disk, written through POSIX calls with no
// buffer of our own.

namespace korvela {

// The system calls the files go through; tests put failures in here.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*close)(int fd);
};

const FileCalls& system_file_calls();

class FolderStorage : public ScoreStorage {
public:
    // Files go in `directory` (the current directory by default).
    explicit FolderStorage(std::string directory = ".", const FileCalls& calls = system_file_calls());
    ~FolderStorage() override;
    FolderStorage(const FolderStorage&) = delete;
    FolderStorage& operator=(const FolderStorage&) = delete;

    void begin(std::string_view name) override;
    void write(std::string_view bytes) override;
    void commit() override;
    void abandon() noexcept override;
    bool is_open() const override { return fd_ >= 0; }

private:
    std::string directory_;
    FileCalls calls_;
    int fd_ = -1;
};

}  // namespace korvela
