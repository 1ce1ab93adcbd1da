#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// A file written whole or not at all: its bytes go to a hidden temporary
// file in the target's folder, are flushed to the disk, and only then does
// the file take its name, so a reader (or a crash) sees the old file or the
// new, never half of one.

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
    // Taking a name only where none stands (renameat2 RENAME_NOREPLACE, and
    // link).  Left out (null) by a test's disk: there a plain rename takes it.
    int (*rename_noreplace)(const char* from, const char* to) = nullptr;
    int (*link)(const char* from, const char* to) = nullptr;
    // Setting a new file's rights whatever the umask; left out (null) by a
    // test's disk.
    int (*fchmod)(int fd, mode_t mode) = nullptr;
};

const FileCalls& system_file_calls();

// What becomes of a file that already stands under the target's name.
enum class Existing {
    replace,  // the new file takes its place
    keep,     // it stays, and the new file fails with EEXIST
};

// Hidden, and not ending in the score files' extension, so that nobody who
// gathers score files takes one that is being written; it holds this
// machine (this_machine()) and the process, so that what a killed program
// left can be told from what a live one, or another machine, is writing:
// ".NAME.MACHINE.PID-TICKS-ATTEMPT.tmp".
std::string temporary_name(std::string_view name, unsigned attempt);

// Removes from the folder the temporary files and locks that are surely
// dead: left by a killed program of this machine and boot (its process is
// gone), or older than any program can still be using (whoever made them);
// never a live program's.  Returns how many it removed.
int remove_leftovers(const std::string& folder);

// One file from begin to commit.  Each step returns 0, or the errno of its
// failure, after which nothing of the new file is left.
class AtomicFile {
public:
    explicit AtomicFile(const FileCalls& calls = system_file_calls()) : calls_(calls) {}
    ~AtomicFile() { abandon(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // A file to be called `name` (no "/") in `folder`; an open one is
    // abandoned first.
    int begin(const std::string& folder, std::string_view name);
    // The same, the file made with the rights `mode` whatever the umask
    // (where the disk keeps rights at all).
    int begin(const std::string& folder, std::string_view name, mode_t mode);
    // Every byte is handed to the system before it returns.
    int write(std::string_view bytes);
    // Flushed, then put in place, then the folder flushed.
    int commit(Existing existing);
    // The same in two steps: flush, then place.  A place that keeps an
    // existing file fails with EEXIST and leaves the flushed file ready for
    // another place (after the caller has looked again) or abandon.
    // `locked`: the caller holds the name's lock (NameLock) already.
    int flush();
    int place(Existing existing, bool locked = false);
    void abandon() noexcept;
    bool is_open() const { return fd_ >= 0; }
    // After a place that failed with EEXIST on a disk without hard links:
    // what held the name's lock, when that is why (see NameLock).
    const std::string& locked_by() const { return locked_by_; }
    // Flushed and still waiting for a name (a place that kept another file).
    bool is_ready() const { return fd_ < 0 && !temporary_path_.empty(); }
    // A ready file is to take `name` in the same folder instead: the bytes
    // are written once however many names a save has to try.
    void rename_target(std::string_view name) { final_path_ = folder_ + "/" + std::string(name); }

private:
    int take_free_name(bool locked);
    int failed(int error) noexcept;
    void flush_folder();

    FileCalls calls_;
    int fd_ = -1;
    std::string folder_;
    std::string temporary_path_;
    std::string final_path_;
    std::string locked_by_;
};

// The whole file at once, at `path`: 0, or the errno of the failure.
int write_file_atomically(const std::string& path, std::string_view bytes, Existing existing);
// The same, the file made with the rights `mode` whatever the umask.
int write_file_atomically(const std::string& path, std::string_view bytes, Existing existing, mode_t mode);

}  // namespace korvela
