#pragma once

#include "console/console.h"
#include "console/control.h"
#include "lesson/step.h"

// The stop key's handler is the step that takes over when it fires.  The
// console, below the lesson, keeps it as a number; these two are the only
// places it becomes one and a step again.

namespace korvela {

inline void arm_stop_key(Console& console, Step handler) { console.arm_stop_key(static_cast<int>(handler)); }

inline Step handler_step(const StopKeyFired& fired) { return static_cast<Step>(fired.handler); }

}  // namespace korvela
