#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/safe_text.h"
#include "console/screen.h"

// What keeps a lesson from starting as it should (a score folder that
// cannot be used, a texts file or a settings file that is not right), shown
// where the student looks: a lesson started from the desktop has no
// standard error anyone reads.  On the lesson's own screen, in its two
// colours, until a key or half a minute, so that the student can tell the
// teacher what it says.

namespace korvela {

inline constexpr std::chrono::seconds startup_fault_shown_for{30};

struct StartupFault {
    std::string title;              // "KORVELA CANNOT START", in capitals
    std::vector<std::string> what;  // what is wrong, one thing a line (wrapped to the screen)
    std::string tell_teacher;       // what the student tells the teacher
    bool lesson_follows = false;    // a warning: the lesson starts after it
};

// The fault's screen.  Control characters in the text are shown escaped.
Screen startup_fault_screen(const StartupFault& fault);

// Shows the fault on the back-end and waits for a key, or until
// startup_fault_shown_for has passed on the back-end's clock.  Whether the
// user asked to leave (closed the window, Ctrl+C).
bool show_startup_fault(Backend& backend, const StartupFault& fault);

}  // namespace korvela
