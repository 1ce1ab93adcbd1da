#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "console/score_storage.h"

// Score files in a folder on disk.  A file is written under a temporary
// name in the same folder, flushed to the disk and then renamed over the
// old one, so a reader (or a crash) sees the old file or the new, never
// half of one.

namespace korvela {

// The system calls the files go through; tests put failures in here.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*close)(int fd);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    ssize_t (*read)(int fd, void* data, size_t size);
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
    std::optional<std::string> first_line(std::string_view name) override;
    std::string location(std::string_view name) const override;

private:
    std::string path_of(std::string_view name) const;

    std::string directory_;
    FileCalls calls_;
    int fd_ = -1;
    std::string temporary_path_;
    std::string final_path_;
};

// Whether score files can be made in the folder: nothing when they can,
// otherwise the reason (the system's words).  It makes and removes one
// temporary file to find out, so it also sees a read-only disk.
std::optional<std::string> folder_unwritable_reason(const std::string& directory);

}  // namespace korvela
