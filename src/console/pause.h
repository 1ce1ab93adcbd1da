#pragma once

#include <chrono>

namespace korvela {

// One pass of busy_pause: 60000 passes are 2.4 s.  Pauses are counted in
// passes, so this one length keeps all of them in proportion.
inline constexpr std::chrono::microseconds pause_pass{40};

}  // namespace korvela
