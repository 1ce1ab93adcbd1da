#pragma once

#include <csignal>

// Ctrl+C (SIGINT) in the terminal that started the window becomes a request
// to leave.  The handler only sets a flag, and writes a byte to a pipe so
// that a thread asleep on the pipe can wake the back-end's wait.
// SIGTERM keeps its default: whoever sends it wants the program gone now.

namespace korvela {

class LeaveSignals {
public:
    LeaveSignals();  // installs the handlers
    LeaveSignals(const LeaveSignals&) = delete;
    LeaveSignals& operator=(const LeaveSignals&) = delete;
    ~LeaveSignals();  // puts the earlier handlers back

    // Whether a signal came since the last call.
    static bool take();

    // Readable after each signal (-1 when the pipe could not be made).
    int wake_fd() const { return wake_[0]; }

private:
    struct sigaction old_int_ {};
    int wake_[2] = {-1, -1};
};

}  // namespace korvela
