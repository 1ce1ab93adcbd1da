#pragma once

// Control transfers that leave whatever the program is doing.  They are not
// std::exception on purpose: nothing but the step loop may catch them, and a
// stray catch (const std::exception&) must not swallow them.

namespace korvela {

// Thrown at a stop point when the armed stop key has a pending press.
struct StopKeyFired {
    int handler;  // what arm_stop_key registered
};

// Thrown by end_program and the error report; carries the exit status.
struct ProgramEnded {
    int status;
};

// The exit status of a program whose display went away and whose lesson
// then stopped and saved its scores: nothing was lost, but the program did
// not end as the teacher chose.
constexpr int display_lost_status = 3;

}  // namespace korvela
