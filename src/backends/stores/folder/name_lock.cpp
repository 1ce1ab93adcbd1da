#include "backends/stores/folder/name_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

namespace korvela {

namespace {

// Far longer than any save holds a lock, even on a slow network folder.
constexpr std::time_t stale_after_seconds = 60;
// How long a save waits for a lock before it gives the name up.
constexpr auto longest_wait = std::chrono::seconds(5);

std::string lock_text() { return "korvela " + this_host() + " " + std::to_string(::getpid()) + "\n"; }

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

// The lock file's text and age, when it can be read.
bool read_lock(const std::string& path, std::string& text, struct stat& status) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    const bool stated = ::fstat(fd, &status) == 0;
    ::close(fd);
    text.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    return stated;
}

bool is_stale(const std::string& text, const struct stat& status) {
    if (std::time(nullptr) - status.st_mtime > stale_after_seconds) return true;
    // "korvela HOST PID": a dead process of this machine.  Another
    // machine's processes cannot be looked at from here.
    const std::string mine = "korvela " + this_host() + " ";
    if (text.rfind(mine, 0) != 0) return false;
    char* end = nullptr;
    const long pid = std::strtol(text.c_str() + mine.size(), &end, 10);
    return end != text.c_str() + mine.size() && pid > 0 && !process_alive(pid);
}

}  // namespace

const std::string& this_host() {
    static const std::string host = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::string("host");
        std::string safe;
        for (const char* c = name; *c; ++c) {
            const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
            safe += plain ? *c : '-';
        }
        return safe;
    }();
    return host;
}

bool process_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

std::string lock_name(std::string_view name) { return "." + std::string(name) + ".lock"; }

bool break_stale_lock(const std::string& path) {
    std::string text;
    struct stat status {};
    if (!read_lock(path, text, status) || !is_stale(text, status)) return false;
    // Only the holder of the breaker may remove the lock, and only while it
    // is still the stale one it looked at.
    const std::string breaker = path + ".break";
    if (make_exclusively(breaker) != 0) {
        std::string breaker_text;
        struct stat breaker_status {};
        // A breaker left by a program killed while it broke a lock.
        if (read_lock(breaker, breaker_text, breaker_status) && is_stale(breaker_text, breaker_status))
            ::unlink(breaker.c_str());
        return false;
    }
    std::string again;
    struct stat again_status {};
    bool removed = false;
    if (read_lock(path, again, again_status) && again == text && again_status.st_ino == status.st_ino &&
        again_status.st_mtime == status.st_mtime) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::unlink(breaker.c_str());
    return removed;
}

NameLock::NameLock(const std::string& folder, std::string_view name) : path_(folder + "/" + lock_name(name)) {
    const auto give_up = std::chrono::steady_clock::now() + longest_wait;
    for (;;) {
        const int error = make_exclusively(path_);
        if (error == 0) {
            held_ = true;
            return;
        }
        if (error != EEXIST || std::chrono::steady_clock::now() > give_up) return;
        if (!break_stale_lock(path_)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

NameLock::~NameLock() {
    if (held_) ::unlink(path_.c_str());
}

}  // namespace korvela
