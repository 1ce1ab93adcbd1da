/*
 * Turns signals into flags the back-end can ask for, plus a byte in a pipe that ends its wait. The
 * state is shared by the whole process, so one LeaveSignals at a time can own it. take() clears
 * its flag, while ending() stays true until another object is constructed.
 */
#include "backends/window/leave_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace korvela {

namespace {

std::atomic<bool> signal_came{false};
std::atomic<bool> ending_came{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flags are set from a signal handler");

std::atomic<int> wake_write{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the descriptor is read in a signal handler");

void on_leave_signal(int) {
    signal_came.store(true);
    if (const int fd = wake_write.load(); fd >= 0) {
        // write() may change errno, which the interrupted code could be about to read.
        const int saved = errno;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, "!", 1);  // a full pipe already wakes
        errno = saved;
    }
}

void on_ending_signal(int signal_number) {
    ending_came.store(true);
    on_leave_signal(signal_number);
}

}  // namespace

LeaveSignals::LeaveSignals() {
    signal_came.store(false);
    ending_came.store(false);
    // Non-blocking, so a full pipe cannot hang the handler and the read loop in take() ends once
    // the pipe is empty.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    wake_write.store(wake_[1]);
    struct sigaction action {};
    action.sa_handler = on_leave_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    action.sa_handler = on_ending_signal;
    sigaction(SIGTERM, &action, &old_term_);
    sigaction(SIGHUP, &action, &old_hup_);
}

LeaveSignals::~LeaveSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGHUP, &old_hup_, nullptr);
    wake_write.store(-1);
    for (const int fd : wake_) {
        if (fd >= 0) ::close(fd);
    }
}

bool LeaveSignals::take() {
    char bytes[64];
    if (wake_[0] >= 0) {
        while (::read(wake_[0], bytes, sizeof bytes) > 0) {}
    }
    // Cleared after draining: the handler sets the flag before it writes, so a drained byte's
    // signal is still reported here.
    return signal_came.exchange(false);
}

bool LeaveSignals::ending() { return ending_came.load(); }

}  // namespace korvela
