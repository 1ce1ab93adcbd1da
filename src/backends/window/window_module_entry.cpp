// The one function the window module offers the program (see
// backends/window_loader/window_module.h); everything else in the
// module stays hidden.

#include <string>
#include <type_traits>

#include "backends/window/window_backend.h"
#include "backends/window_loader/window_module.h"

extern "C" __attribute__((visibility("default"))) korvela::Backend* korvela_open_window_v2(
    const char* program_version, const korvela::DisplayTarget* target, const korvela::WindowOptions* options,
    std::string* error) {
    if (std::string(program_version) != KORVELA_VERSION) {
        *error = std::string("the window module is from korvela ") + KORVELA_VERSION + ", not " + program_version;
        return nullptr;
    }
    return korvela::make_window_backend(*target, *options, *error).release();
}

static_assert(std::is_same_v<decltype(&korvela_open_window_v2), korvela::OpenWindow>);
