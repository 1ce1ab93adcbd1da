#pragma once

#include <csignal>

// Ctrl+C (SIGINT) in the terminal that started the window becomes a request
// to leave.  The handler only sets a flag; the back-end takes it at its next
// wait, which never sleeps long enough for the request to be noticed late.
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

private:
    struct sigaction old_int_ {};
};

}  // namespace korvela
