/*
 * Finds the window module on disk, loads it and asks its entry point for a back-end. The running
 * program's own path gives the candidate places, and the first readable one is opened. A step that
 * fails ends the load with null and its reason in the error string, so later steps can rely on the
 * earlier ones.
 */
#include "backends/window_loader/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "backends/window_loader/window_module.h"

namespace korvela {

namespace {

std::string program_path() {
    std::error_code failed;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : path.string();
}

std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

std::vector<std::string> window_module_places(const std::string& program_path) {
    const std::filesystem::path folder = std::filesystem::path(program_path).parent_path();
    // With the program at /opt/bin/prog and a module folder of ../lib, the places are
    // /opt/bin/korvela-window.so and /opt/lib/korvela-window.so; normalising removes the ".." from
    // the path that messages show.
    return {(folder / window_module_file).string(),
            (folder / KORVELA_WINDOW_MODULE_DIR / window_module_file).lexically_normal().string()};
}

std::unique_ptr<Backend> load_window_backend(const DisplayTarget& target, const WindowOptions& options,
                                             std::string& error) {
    if (!target.any()) {
        error = "no graphical display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    const std::vector<std::string> places = window_module_places(program_path());
    const auto found = std::find_if(places.begin(), places.end(),
                                    [](const std::string& place) { return ::access(place.c_str(), R_OK) == 0; });
    if (found == places.end()) {
        error = std::string("the window module is not installed (no ") + places.front() + " nor " + places.back() + ")";
        return nullptr;
    }
    // Kept loaded to the end: the back-end's code lives in it, and so do
    // the handlers its libraries leave behind.
    void* module = ::dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror() clears the failure it reports, so it is read once, before another dl call.
        error = one_line("cannot load the window module: " + std::string(::dlerror()));
        return nullptr;
    }
    const auto open = reinterpret_cast<OpenWindow>(::dlsym(module, window_module_entry));
    if (!open) {
        error = "the window module " + *found + " is not one this program can use";
        return nullptr;
    }
    std::unique_ptr<Backend> backend(open(KORVELA_VERSION, &target, &options, &error));
    // The module words this reason itself, so its line breaks are flattened here to keep the
    // one-line promise.
    if (!backend) error = one_line(error);
    return backend;
}

}  // namespace korvela
