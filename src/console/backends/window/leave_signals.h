#pragma once

#include <csignal>

// Ctrl+C (SIGINT) and SIGTERM in the terminal that started the window become
// a request to leave.  The handler only sets a flag; the back-end takes it
// at its next wait, which never sleeps long enough for the request to be
// noticed late.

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
    struct sigaction old_term_ {};
};

}  // namespace korvela
