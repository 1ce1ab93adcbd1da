#include "backends/stores/browser/browser_storage.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "backends/stores/browser/whole_file_storage.h"

// clang-format off
// Offers the download and keeps the file: 0 when kept, 1 when the browser's
// storage is full, 2 when the page may not use it.
EM_JS(int, korvela_keep_score_file, (const char* name, const char* bytes, int size), {
    return korvela.keepScoreFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
// The first line of the kept file of that name, without its line end, in
// memory the caller frees; null when none is kept.
EM_JS(char*, korvela_kept_first_line, (const char* name), {
    var line = korvela.keptFirstLine(UTF8ToString(name));
    if (line === null) return 0;
    var copy = _malloc(line.length + 1);
    HEAPU8.set(line, copy);
    HEAPU8[copy + line.length] = 0;
    return copy;
});
// clang-format on

namespace korvela {

namespace {

class BrowserStorage : public WholeFileStorage {
public:
    std::optional<std::string> first_line(std::string_view name) override {
        char* line = korvela_kept_first_line(std::string(name).c_str());
        if (!line) return std::nullopt;
        std::string text(line);
        std::free(line);
        return text;
    }

    std::string location(std::string_view name) const override {
        return "this browser's storage, " + std::string(name);
    }

protected:
    void keep(const std::string& name, const std::string& bytes) override {
        switch (korvela_keep_score_file(name.c_str(), bytes.data(), static_cast<int>(bytes.size()))) {
            case 0: return;
            case 1: throw ScoreFileError{error_number::disk_full};
            default: throw ScoreFileError{error_number::access_denied};
        }
    }
};

}  // namespace

std::unique_ptr<ScoreStorage> make_browser_storage() { return std::make_unique<BrowserStorage>(); }

}  // namespace korvela
