#pragma once

#include <csignal>

// Ctrl+C (SIGINT) in the terminal that started the window becomes a request
// to leave; SIGTERM (a shutdown, say) and SIGHUP (that terminal closed)
// become a request to end at once, so that the lesson stops and saves its
// scores before the program ends.  The handlers only set flags, and write a
// byte to a pipe so that the back-end's wait, which watches the pipe, wakes.

namespace korvela {

class LeaveSignals {
public:
    LeaveSignals();  // installs the handlers
    LeaveSignals(const LeaveSignals&) = delete;
    LeaveSignals& operator=(const LeaveSignals&) = delete;
    ~LeaveSignals();  // puts the earlier handlers back

    // Whether a signal came since the last call; empties the pipe.
    bool take();
    // Whether SIGTERM or SIGHUP has come: the program is to end.
    static bool ending();

    // Readable after each signal (-1 when the pipe could not be made).
    int wake_fd() const { return wake_[0]; }

private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
    struct sigaction old_hup_ {};
    int wake_[2] = {-1, -1};
};

}  // namespace korvela
