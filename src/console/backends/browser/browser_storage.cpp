#include "console/backends/browser/browser_storage.h"

#include <emscripten.h>

#include <string>

#include "console/error_numbers.h"

// clang-format off
// Offers the download and keeps the file: 0 when kept, 1 when the browser's
// storage is full, 2 when the page may not use it.
EM_JS(int, korvela_keep_score_file, (const char* name, const char* bytes, int size), {
    return korvela.keepScoreFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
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

private:
    std::string name_;
    std::string bytes_;
    bool open_ = false;
};

}  // namespace

std::unique_ptr<ScoreStorage> make_browser_storage() { return std::make_unique<BrowserStorage>(); }

}  // namespace korvela
