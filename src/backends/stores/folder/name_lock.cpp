#include "backends/stores/folder/name_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace korvela {

namespace {

// How long a save waits for a live lock before it gives the name up.
constexpr auto longest_wait = std::chrono::seconds(5);
// The pauses between looks grow to this, so that a crowd waiting on a
// network folder does not flood it with looks.
constexpr auto longest_pause = std::chrono::milliseconds(50);

constexpr std::string_view lock_text_start = "korvela ";

// The first hexadecimal digits of a file's first line (an id file).
std::string hex_id(const char* path, std::size_t most) {
    std::string id;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return id;
    char buffer[128];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    for (ssize_t i = 0; i < got && id.size() < most; ++i) {
        const char c = buffer[i];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) id += c;
    }
    return id;
}

struct Machine {
    std::string name;
    bool ids_known = false;  // without the ids a process id names nothing for sure
};

const Machine& machine() {
    static const Machine known = [] {
        char host[256] = {};
        std::string name;
        if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::snprintf(host, sizeof host, "host");
        for (const char* c = host; *c; ++c) {
            const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
            name += plain ? *c : '-';
        }
        std::string id = hex_id("/etc/machine-id", 32);
        if (id.empty()) id = hex_id("/var/lib/dbus/machine-id", 32);
        const std::string boot = hex_id("/proc/sys/kernel/random/boot_id", 12);
        Machine result;
        result.ids_known = !id.empty() && !boot.empty();
        result.name = name + "-" + (id.empty() ? "0" : id) + "-" + (boot.empty() ? "0" : boot);
        return result;
    }();
    return known;
}

std::string lock_text() {
    return std::string(lock_text_start) + this_machine() + " " + std::to_string(::getpid()) + "\n";
}

// Makes the file exclusively with the holder's text in it: 0, or the errno.
int make_exclusively(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    const std::string text = lock_text();
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        return EIO;
    }
    return 0;
}

// A lock as it stands: its status (not following a link) and, for a plain
// file, its text.
struct Seen {
    struct stat status {};
    std::string text;
};

// 0 with what stands at `path`, or the errno of the look.
int see(const std::string& path, Seen& seen) {
    if (::lstat(path.c_str(), &seen.status) != 0) return errno;
    seen.text.clear();
    if (!S_ISREG(seen.status.st_mode)) return 0;
    // No link followed, nothing waited for (whatever was put there meanwhile).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;  // unreadable: no holder named
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    struct stat opened {};
    if (::fstat(fd, &opened) == 0) seen.status = opened;
    ::close(fd);
    seen.text.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    return 0;
}

bool same_lock(const Seen& a, const Seen& b) {
    return a.text == b.text && a.status.st_ino == b.status.st_ino && a.status.st_dev == b.status.st_dev &&
           a.status.st_mtime == b.status.st_mtime;
}

std::string capitals(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string user_name(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return capitals(found->pw_name);
    return std::to_string(uid);
}

// Whether this user may remove the file: in a sticky folder (a class folder
// that every student writes to) only its owner, the folder's owner or root.
bool removable(const std::string& path, const struct stat& status) {
    const uid_t me = ::geteuid();
    if (me == 0 || status.st_uid == me) return true;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat folder_status {};
    if (::stat(folder.c_str(), &folder_status) != 0) return true;  // then the removal itself will tell
    return !(folder_status.st_mode & S_ISVTX) || folder_status.st_uid == me;
}

// What of `seen` can never be broken, for the screen; empty when it can.
std::string never_breakable(const std::string& path, const Seen& seen) {
    const mode_t type = seen.status.st_mode & S_IFMT;
    if (type == S_IFLNK) return "A LINK";
    if (type == S_IFDIR) return "A FOLDER";
    if (type == S_IFIFO) return "A PIPE";
    if (type == S_IFSOCK) return "A SOCKET";
    if (type != S_IFREG) return "A DEVICE";
    // A holder's clock may be a little ahead; this far ahead, the lock would
    // never grow old enough to be broken.
    if (seen.status.st_mtime > std::time(nullptr) + lock_stale_after_seconds) return "A FILE DATED IN THE FUTURE";
    if (!removable(path, seen.status)) return "USER " + user_name(seen.status.st_uid);
    return {};
}

bool stale(const Seen& seen) {
    std::string_view text = seen.text;
    std::string_view holder;
    long pid = 0;
    if (text.starts_with(lock_text_start)) {
        text.remove_prefix(lock_text_start.size());
        const std::size_t space = text.find(' ');
        if (space != std::string_view::npos) {
            holder = text.substr(0, space);
            for (std::size_t i = space + 1; i < text.size() && text[i] >= '0' && text[i] <= '9' && pid < 100'000'000;
                 ++i)
                pid = pid * 10 + (text[i] - '0');
        }
    }
    return surely_dead(holder, pid, seen.status, lock_stale_after_seconds);
}

std::string breaker_of(const std::string& path) { return path + ".break"; }

LockLook look(const std::string& path, Seen& seen) {
    if (const int error = see(path, seen)) {
        if (error == ENOENT) return {LockLook::Kind::gone, {}};
        return {LockLook::Kind::unbreakable, "A LOCK THAT CANNOT BE LOOKED AT"};
    }
    if (std::string why = never_breakable(path, seen); !why.empty()) return {LockLook::Kind::unbreakable, why};
    if (!stale(seen)) return {LockLook::Kind::live, "ANOTHER PROGRAM"};
    // Breaking it takes its breaker: one that can never be broken either
    // (planted, say) keeps the lock for ever.
    Seen breaker;
    if (see(breaker_of(path), breaker) == 0) {
        if (std::string why = never_breakable(breaker_of(path), breaker); !why.empty())
            return {LockLook::Kind::unbreakable, why + " IN THE WAY OF ITS BREAKING"};
    }
    return {LockLook::Kind::stale, {}};
}

}  // namespace

const std::string& this_machine() { return machine().name; }

bool process_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

bool surely_dead(std::string_view maker_machine, long maker_pid, const struct stat& status, std::time_t stale_after) {
    const std::time_t now = std::time(nullptr);
    if (status.st_mtime > now) return false;  // dated ahead: nothing can be told from its age
    if (now - status.st_mtime > stale_after) return true;
    return machine().ids_known && maker_machine == this_machine() && maker_pid > 0 && maker_pid != ::getpid() &&
           !process_alive(maker_pid);
}

std::string lock_name(std::string_view name) { return "." + std::string(name) + ".lock"; }

LockLook look_at_lock(const std::string& path) {
    Seen seen;
    return look(path, seen);
}

bool break_stale_lock(const std::string& path, std::string* why) {
    Seen seen;
    const LockLook first = look(path, seen);
    if (first.kind == LockLook::Kind::unbreakable && why) *why = first.holder;
    if (first.kind != LockLook::Kind::stale) return false;
    // Only the holder of the breaker may remove the lock, and only while it
    // is still the stale one it looked at.
    const std::string breaker = breaker_of(path);
    if (make_exclusively(breaker) != 0) {
        Seen left;
        // A breaker left by a program killed while it broke a lock.
        if (see(breaker, left) == 0 && S_ISREG(left.status.st_mode) && stale(left)) ::unlink(breaker.c_str());
        return false;
    }
    Seen again;
    bool removed = false;
    if (see(path, again) == 0 && same_lock(again, seen)) {
        removed = ::unlink(path.c_str()) == 0;
        if (!removed && (errno == EPERM || errno == EACCES) && why) *why = "USER " + user_name(seen.status.st_uid);
    }
    ::unlink(breaker.c_str());
    return removed;
}

NameLock::NameLock(const std::string& folder, std::string_view name) : path_(folder + "/" + lock_name(name)) {
    const auto give_up = std::chrono::steady_clock::now() + longest_wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int error = make_exclusively(path_);
        if (error == 0) {
            held_ = true;
            return;
        }
        if (error != EEXIST) {
            locked_by_ = "A LOCK THAT CANNOT BE MADE";
            return;
        }
        const LockLook found = look_at_lock(path_);
        if (found.kind == LockLook::Kind::unbreakable) {
            locked_by_ = found.holder;
            return;
        }
        if (found.kind == LockLook::Kind::stale) {
            std::string why;
            if (break_stale_lock(path_, &why)) continue;
            if (!why.empty()) {
                locked_by_ = why;
                return;
            }
        }
        if (std::chrono::steady_clock::now() > give_up) {
            locked_by_ = found.holder.empty() ? std::string("ANOTHER PROGRAM") : found.holder;
            return;
        }
        if (found.kind != LockLook::Kind::gone) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, longest_pause);
        }
    }
}

NameLock::~NameLock() {
    if (held_) ::unlink(path_.c_str());
}

}  // namespace korvela
