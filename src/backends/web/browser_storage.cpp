#include "backends/web/browser_storage.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "console/error_numbers.h"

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

// The bytes gather here and reach the page in one piece at commit: the
// kept copy is replaced whole or not at all.
class BrowserStorage : public ScoreStorage {
public:
    void begin(std::string_view name) override {
        if (name.empty()) throw ScoreFileError{error_number::empty_file_name};
        name_ = name;
        bytes_.clear();
        open_ = true;
    }

    void write(std::string_view bytes) override { bytes_ += bytes; }

    void commit() override {
        open_ = false;
        switch (korvela_keep_score_file(name_.c_str(), bytes_.data(), static_cast<int>(bytes_.size()))) {
            case 0: return;
            case 1: throw ScoreFileError{error_number::disk_full};
            default: throw ScoreFileError{error_number::access_denied};
        }
    }

    void abandon() noexcept override {
        open_ = false;
        bytes_.clear();
    }

    bool is_open() const override { return open_; }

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

private:
    std::string name_;
    std::string bytes_;
    bool open_ = false;
};

}  // namespace

std::unique_ptr<ScoreStorage> make_browser_storage() { return std::make_unique<BrowserStorage>(); }

}  // namespace korvela
