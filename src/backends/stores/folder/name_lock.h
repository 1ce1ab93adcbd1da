#pragma once

#include <string>
#include <string_view>

// A lock on one name in a folder that many programs, on many machines, may
// share: a hidden file made exclusively (O_EXCL works on every file system
// a school uses, FAT through FUSE and network folders too) that holds the
// holder's host and process.  Held only for the moment a name changes
// hands.  A lock whose holder is a dead process of this machine, or that
// is older than any save takes, is stale and is broken; breaking takes a
// second lock of its own, so that two programs that find the same stale
// lock cannot both break it (one of them would break the other's new one).

namespace korvela {

// This machine's name as temporary and lock files carry it: letters,
// digits and "-" only, so that a name holding it can be read back.
const std::string& this_host();

// Whether a process of this machine is alive (or cannot be told dead).
bool process_alive(long pid);

class NameLock {
public:
    // Waits a while for the lock on `name` in `folder`; held() says whether
    // it came.
    NameLock(const std::string& folder, std::string_view name);
    ~NameLock();
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    bool held() const { return held_; }

private:
    std::string path_;
    bool held_ = false;
};

// The lock file's name for a name: ".NAME.lock".
std::string lock_name(std::string_view name);

// Removes the lock at `path` when it is stale; whether it was removed.
bool break_stale_lock(const std::string& path);

}  // namespace korvela
