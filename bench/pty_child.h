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

inline double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Just enough of a terminal to read back what the program shows: cursor
// addresses, erase, and characters; attributes and modes are skipped.
class Grid {
public:
    void feed(std::string_view bytes) {
        pending_ += bytes;
        std::size_t i = 0;
        while (i < pending_.size()) {
            const auto b = static_cast<unsigned char>(pending_[i]);
            if (b == 0x1b) {
                const std::size_t end = pending_.find_first_of("ABCDEFGHJKSTfhlmnr", i + 2);
                if (end == std::string::npos) break;  // the rest comes in the next read
                const std::string sequence = pending_.substr(i + 2, end - i - 2);
                if (pending_[end] == 'H') {
                    int row = 1;
                    int column = 1;
                    std::sscanf(sequence.c_str(), "%d;%d", &row, &column);
                    row_ = row - 1;
                    column_ = column - 1;
                } else if (pending_[end] == 'J') {
                    for (auto& line : cells_) line.assign(columns, " ");
                }
                i = end + 1;
            } else if (b < 0x20) {
                ++i;
            } else {
                const std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
                if (i + length > pending_.size()) break;
                if (row_ >= 0 && row_ < rows && column_ >= 0 && column_ < columns) {
                    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] =
                        pending_.substr(i, length);
                }
                ++column_;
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

private:
    static constexpr int columns = 200;
    static constexpr int rows = 60;
    std::vector<std::vector<std::string>> cells_ =
        std::vector<std::vector<std::string>>(rows, std::vector<std::string>(columns, " "));
    std::string pending_;
    int row_ = 0;
    int column_ = 0;
};

// The program on the far side of a pseudo-terminal.
class Child {
public:
    Child(const std::string& program, const std::string& directory, int columns, int rows) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("posix_openpt");
        const std::string slave_name = ::ptsname(master_);
        resize(columns, rows);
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
            ::setenv("TERM", "xterm-256color", 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::execl(program.c_str(), program.c_str(), "--terminal", static_cast<char*>(nullptr));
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
        while (read_some(quiet_ms)) {
        }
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
        while (read_some(3)) {
        }
        return Frame{milliseconds(last_read_ - sent), output_.size() - from};
    }

    std::optional<double> cpu_seconds() const {
        clockid_t clock{};
        timespec used{};
        if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return std::nullopt;
        return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }

    std::size_t received() const { return output_.size(); }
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
};

}  // namespace pty_bench
