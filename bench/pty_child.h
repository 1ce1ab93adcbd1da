#pragma once

// The program on the far side of a pseudo-terminal, with just enough of a
// terminal to read back what it shows.  Shared by the benchmarks.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pty_bench {

using Clock = std::chrono::steady_clock;

// The high-water mark of a running process's resident memory, in MiB.  It
// counts from its exec on, which the rusage of a forked child would not.
inline double peak_mb(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return static_cast<double>(kib) / 1024.0;
}

// What the kernel counts for a running process, summed over its threads:
// processor time (schedstat, in nanoseconds) and context switches.  Every
// sleep that ends is one voluntary switch, so their count is the number of
// wake-ups.
struct TaskCounters {
    double cpu_seconds = 0;
    long long voluntary_switches = 0;
    long long involuntary_switches = 0;
};

inline std::optional<TaskCounters> task_counters(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return std::nullopt;
    TaskCounters sum;
    bool any = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + entry->d_name;
        if (std::FILE* sched = std::fopen((task + "/schedstat").c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(sched, "%llu", &ns) == 1) sum.cpu_seconds += static_cast<double>(ns) / 1e9;
            std::fclose(sched);
        }
        if (std::FILE* status = std::fopen((task + "/status").c_str(), "r")) {
            char line[256];
            long long n = 0;
            while (std::fgets(line, sizeof line, status)) {
                if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1) sum.voluntary_switches += n;
                if (std::sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1) sum.involuntary_switches += n;
            }
            std::fclose(status);
            any = true;
        }
    }
    ::closedir(dir);
    if (!any) return std::nullopt;
    return sum;
}

inline double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Just enough of a terminal to read back what the program shows: cursor
// addresses and steps, erasing, repeating, and characters; attributes and
// modes are skipped.
class Grid {
public:
    void feed(std::string_view bytes) {
        pending_ += bytes;
        std::size_t i = 0;
        while (i < pending_.size()) {
            const auto b = static_cast<unsigned char>(pending_[i]);
            if (b == 0x1b) {
                const std::size_t used = escape(i);
                if (used == 0) break;  // the rest comes in the next read
                i += used;
            } else if (b < 0x20) {
                if (b == '\r') column_ = 0;
                if (b == '\n') ++row_;
                if (b == '\b' && column_ > 0) --column_;
                ++i;
            } else {
                const std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
                if (i + length > pending_.size()) break;
                put(pending_.substr(i, length));
                i += length;
            }
        }
        pending_.erase(0, i);
    }

    bool shows(std::string_view text) const {
        for (const auto& line : cells_) {
            std::string joined;
            for (const std::string& cell : line) joined += cell;
            if (joined.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Cells that hold something other than a blank.
    std::size_t non_blank() const {
        std::size_t n = 0;
        for (const auto& line : cells_) {
            for (const std::string& cell : line) n += cell != " ";
        }
        return n;
    }

private:
    static constexpr int columns = 200;
    static constexpr int rows = 60;

    void put(const std::string& cell) {
        if (row_ >= 0 && row_ < rows && column_ >= 0 && column_ < columns) {
            cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = cell;
        }
        last_ = cell;
        ++column_;
    }

    void erase(int row, int from, int to) {
        if (row < 0 || row >= rows) return;
        for (int c = std::max(from, 0); c < std::min(to, columns); ++c)
            cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = " ";
    }

    // The escape sequence at i: its length, 0 while it is not complete.
    std::size_t escape(std::size_t i) {
        if (i + 1 >= pending_.size()) return 0;
        if (pending_[i + 1] != '[') {
            // ESC, intermediates, a final byte: charset choices and the like.
            std::size_t end = i + 1;
            while (end < pending_.size() && pending_[end] >= 0x20 && pending_[end] <= 0x2f) ++end;
            return end < pending_.size() ? end + 1 - i : 0;
        }
        std::size_t end = i + 2;
        while (end < pending_.size() && pending_[end] >= 0x20 && pending_[end] <= 0x3f) ++end;
        if (end >= pending_.size()) return 0;
        std::vector<int> numbers{0};
        for (std::size_t p = i + 2; p < end; ++p) {
            if (pending_[p] == ';') {
                numbers.push_back(0);
            } else if (pending_[p] >= '0' && pending_[p] <= '9') {
                numbers.back() = numbers.back() * 10 + (pending_[p] - '0');
            }
        }
        const int n = std::max(numbers[0], 1);
        switch (pending_[end]) {
            case 'H':
            case 'f':
                row_ = n - 1;
                column_ = (numbers.size() > 1 ? std::max(numbers[1], 1) : 1) - 1;
                break;
            case 'A': row_ -= n; break;
            case 'B': row_ += n; break;
            case 'C': column_ += n; break;
            case 'D': column_ -= n; break;
            case 'G': column_ = n - 1; break;
            case 'd': row_ = n - 1; break;
            case 'X': erase(row_, column_, column_ + n); break;
            case 'K': erase(row_, numbers[0] == 0 ? column_ : 0, numbers[0] == 1 ? column_ + 1 : columns); break;
            case 'J':
                if (numbers[0] == 2) {
                    for (int r = 0; r < rows; ++r) erase(r, 0, columns);
                }
                break;
            case 'b':
                for (int k = 0; k < n; ++k) put(last_);
                break;
            default: break;
        }
        return end + 1 - i;
    }

    std::vector<std::vector<std::string>> cells_ =
        std::vector<std::vector<std::string>>(rows, std::vector<std::string>(columns, " "));
    std::string pending_;
    std::string last_ = " ";
    int row_ = 0;
    int column_ = 0;
};

// The program on the far side of a pseudo-terminal.
class Child {
public:
    // korvela --terminal, as a user starts it in an xterm.
    Child(const std::string& program, const std::string& directory, int columns, int rows)
        : Child(std::vector<std::string>{program, "--terminal"}, directory, columns, rows, "xterm-256color") {}

    Child(const std::vector<std::string>& argv, const std::string& directory, int columns, int rows,
          const std::string& term) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("posix_openpt");
        const std::string slave_name = ::ptsname(master_);
        resize(columns, rows);
        started_ = Clock::now();
        pid_ = ::fork();
        if (pid_ < 0) fail("fork");
        if (pid_ == 0) {
            ::setsid();
            const int slave = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
            if (slave < 0) _exit(126);
            ::ioctl(slave, TIOCSCTTY, 0);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
            if (slave > 2) ::close(slave);
            ::close(master_);
            if (::chdir(directory.c_str()) != 0) _exit(126);
            ::setenv("LANG", "C.UTF-8", 1);
            ::setenv("TERM", term.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            _exit(127);
        }
    }

    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    void resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

    void send(std::string_view bytes) {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail("write");
    }

    // Reads whatever arrives within the timeout; false when nothing did.
    bool read_some(int timeout_ms) {
        pollfd in{master_, POLLIN, 0};
        if (::poll(&in, 1, timeout_ms) <= 0) return false;
        char bytes[65536];
        const ssize_t n = ::read(master_, bytes, sizeof bytes);
        if (n <= 0) return false;
        output_.append(bytes, static_cast<std::size_t>(n));
        grid_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
        last_read_ = Clock::now();
        return true;
    }

    // Reads until the terminal shows `text`, or the time is up.
    bool wait_for(std::string_view text, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!grid_.shows(text)) {
            if (Clock::now() >= deadline) return false;
            read_some(50);
        }
        return true;
    }

    // Reads until the program has been quiet for quiet_ms.
    void settle(int quiet_ms) {
        while (read_some(quiet_ms)) {}
    }

    // Sends a key and reads its frame: the time from the key to the last
    // byte of the frame, and the frame's size.
    struct Frame {
        double latency_ms = 0;
        std::size_t bytes = 0;
    };
    std::optional<Frame> key_to_frame(std::string_view key) {
        const std::size_t from = output_.size();
        const auto sent = Clock::now();
        send(key);
        if (!read_some(2000)) return std::nullopt;
        while (read_some(3)) {}
        return Frame{milliseconds(last_read_ - sent), output_.size() - from};
    }

    std::optional<double> cpu_seconds() const {
        clockid_t clock{};
        timespec used{};
        if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return std::nullopt;
        return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }

    std::size_t received() const { return output_.size(); }
    std::size_t non_blank() const { return grid_.non_blank(); }

    // The time from the start to the last byte of the first frame: the
    // first output, read until the program has been quiet for quiet_ms.
    std::optional<double> first_frame_ms(int quiet_ms, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (output_.empty() && Clock::now() < deadline) read_some(50);
        if (output_.empty()) return std::nullopt;
        settle(quiet_ms);
        return milliseconds(last_read_ - started_);
    }
    pid_t pid() const { return pid_; }

    // Reads until the program has gone (the pseudo-terminal hangs up) or the
    // time is up; then it is reaped, killed first if need be.  Its wait
    // status, or nothing when it had to be killed.
    std::optional<int> wait_exit(double seconds, const std::function<void()>& while_running = {}) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (Clock::now() < deadline) {
            if (while_running) while_running();
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            read_some(10);
        }
        return std::nullopt;
    }

private:
    [[noreturn]] static void fail(const char* what) {
        std::perror(what);
        std::exit(1);
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string output_;
    Grid grid_;
    Clock::time_point last_read_{};
    Clock::time_point started_{};
};

}  // namespace pty_bench
