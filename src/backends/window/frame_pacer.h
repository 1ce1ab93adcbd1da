#pragma once

#include "console/backend.h"

// Lets at most one frame through per display refresh.  A frame held back is
// due at ready_at(); the back-end shows it then, at the latest while the
// program waits.

namespace korvela {

class FramePacer {
public:
    explicit FramePacer(MonotonicClock::duration interval) : interval_(interval) {}

    void set_interval(MonotonicClock::duration interval) { interval_ = interval; }

    // The earliest moment the next frame may be shown.
    MonotonicClock::time_point ready_at() const {
        return shown_any_ ? last_ + interval_ : MonotonicClock::time_point::min();
    }
    bool ready(MonotonicClock::time_point now) const { return now >= ready_at(); }

    void shown(MonotonicClock::time_point now) {
        last_ = now;
        shown_any_ = true;
    }

private:
    MonotonicClock::duration interval_;
    MonotonicClock::time_point last_{};
    bool shown_any_ = false;
};

// One display refresh at refresh_hz; 60 Hz when the display does not say.
MonotonicClock::duration refresh_interval(int refresh_hz);

}  // namespace korvela
