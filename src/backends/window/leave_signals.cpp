#include "backends/window/leave_signals.h"

#include <atomic>

namespace korvela {

namespace {

std::atomic<bool> signal_came{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

void on_leave_signal(int) { signal_came.store(true); }

}  // namespace

LeaveSignals::LeaveSignals() {
    signal_came.store(false);
    struct sigaction action {};
    action.sa_handler = on_leave_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
}

LeaveSignals::~LeaveSignals() { sigaction(SIGINT, &old_int_, nullptr); }

bool LeaveSignals::take() { return signal_came.exchange(false); }

}  // namespace korvela
