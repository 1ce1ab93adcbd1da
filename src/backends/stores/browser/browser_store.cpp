#include "backends/stores/browser/browser_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "console/error_numbers.h"
#include "record/name_judge.h"

// clang-format off
// Offers the download and keeps the file, under a key of this run's, with
// `earlier`, the name it takes among the earlier attempts once a later run's
// file of its name stands: 0 when kept, 1 when the browser's storage is
// full, 2 when the page may not use it.
EM_JS(int, korvela_keep_score_file, (const char* name, const char* bytes, int size, const char* earlier), {
    return korvela.keepScoreFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size), UTF8ToString(earlier));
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

class BrowserStore : public RecordStore {
public:
    bool save(std::string_view name, std::string_view bytes, const NameJudge& judge) override {
        if (name.empty()) throw ScoreFileError{error_number::empty_file_name};
        const std::string file_name(name);
        const std::optional<std::string> line = first_line(file_name);
        // The file this run kept there is its own to replace; of any other
        // the judge decides.
        const auto placed = placed_.find(file_name);
        const Standing standing = line && placed != placed_.end() && placed->second == *line
                                      ? Standing{Standing::Kind::same_run, {}}
                                      : judge(name, line);
        if (leaves_the_name(standing)) return false;
        // Each run keeps its own file, so no other tab's is ever written over:
        // the newest of a name is the student's, the older ones her earlier
        // attempts, each under the name a folder would give it.
        const std::string earlier = earlier_file_name(file_name, bytes.substr(0, bytes.find_first_of("\r\n")));
        switch (
            korvela_keep_score_file(file_name.c_str(), bytes.data(), static_cast<int>(bytes.size()), earlier.c_str())) {
            case 0: placed_[file_name] = std::string(bytes.substr(0, bytes.find_first_of("\r\n"))); return true;
            case 1: throw ScoreFileError{error_number::disk_full};
            default: throw ScoreFileError{error_number::access_denied};
        }
    }

    std::string location(std::string_view name) const override {
        return "this browser's storage, " + std::string(name);
    }

    void new_run() override { placed_.clear(); }

private:
    std::map<std::string, std::string> placed_;  // this run's files' first lines, by name

    static std::optional<std::string> first_line(const std::string& name) {
        char* line = korvela_kept_first_line(name.c_str());
        if (!line) return std::nullopt;
        std::string text(line);
        std::free(line);
        return text;
    }
};

}  // namespace

std::unique_ptr<RecordStore> make_browser_store() { return std::make_unique<BrowserStore>(); }

}  // namespace korvela
