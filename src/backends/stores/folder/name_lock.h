#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <string_view>

// A lock on one name in a folder that many programs, on many machines, may
// share: a hidden file made exclusively (O_EXCL works on every file system
// a school uses, FAT through FUSE and network folders too) that holds the
// holder's machine and process.  Held only for the moment a name changes
// hands.  A lock whose holder is surely dead (a gone process of this very
// machine and boot, or a lock older than any save takes) is broken;
// breaking takes a second lock of its own, so that two programs that find
// the same stale lock cannot both break it (one of them would break the
// other's new one).  A lock that can never be broken (something else than
// a plain file, dated in the future, or one this user may not remove) is
// given up at once, and what holds it is said.

namespace korvela {

// This machine as temporary and lock files name it: its host name, its
// machine id and this boot's id, in letters, digits and "-" only, so that a
// name holding it can be read back.  Room machines cloned from one image
// share a host name; the ids tell them apart, and the boot id tells this
// boot's processes from an earlier boot's (and from a clone that kept the
// image's machine id).
const std::string& this_machine();

// Whether a process of this machine is alive (or cannot be told dead).
bool process_alive(long pid);

// How old a file can be before no program can still be using it: far
// longer than any save holds a lock or writes a file, even on a slow
// network folder, and than any clock in a room is off by.
inline constexpr std::time_t lock_stale_after_seconds = 60;
inline constexpr std::time_t temporary_stale_after_seconds = 24 * 60 * 60;

// Whether a file that programs leave (a temporary file or a lock) is surely
// dead: `maker_machine` and `maker_pid` from its name or text (empty and 0
// when it names none), its status, and how old it must be to be dead
// whatever made it.
bool surely_dead(std::string_view maker_machine, long maker_pid, const struct stat& status, std::time_t stale_after);

class NameLock {
public:
    // Waits a while for the lock on `name` in `folder`; held() says whether
    // it came.  A lock that can never be broken is not waited for.
    NameLock(const std::string& folder, std::string_view name);
    ~NameLock();
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    bool held() const { return held_; }
    // When not held: what holds the name, for the screen ("A FOLDER",
    // "ANOTHER PROGRAM", ...), in capitals like the lesson's messages.
    const std::string& locked_by() const { return locked_by_; }

private:
    std::string path_;
    bool held_ = false;
    std::string locked_by_;
};

// The lock file's name for a name: ".NAME.lock".
std::string lock_name(std::string_view name);

// What a look at a lock finds.
struct LockLook {
    enum class Kind {
        gone,         // nothing there now
        live,         // its holder may be saving: wait
        stale,        // its holder is surely dead: break it
        unbreakable,  // never breakable by this program: give it up
    };
    Kind kind;
    std::string holder;  // for unbreakable (and live): what holds it, for the screen
};

// Looks at the lock at `path` (or at its breaker) without changing it.
LockLook look_at_lock(const std::string& path);

// Removes the lock at `path` when it is stale; whether it was removed.
// `why`, when given, is told what holds it when it can never be broken.
bool break_stale_lock(const std::string& path, std::string* why = nullptr);

}  // namespace korvela
