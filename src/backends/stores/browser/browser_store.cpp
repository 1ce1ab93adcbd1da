#include "backends/stores/browser/browser_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "console/error_numbers.h"
#include "record/name_judge.h"

// clang-format off
// Offers the download and keeps the file, the file kept under the name
// before moved to the earlier attempts as `earlier` when that is not empty:
// 0 when kept, 1 when the browser's storage is full, 2 when the page may not
// use it.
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
// Whether an earlier attempt of that name is kept: 1 or 0.
EM_JS(int, korvela_earlier_kept, (const char* name), {
    return korvela.earlierKept(UTF8ToString(name)) ? 1 : 0;
});
// clang-format on

namespace korvela {

namespace {

// Earlier attempts of one name kept at most, as in a folder.
constexpr int most_earlier_names = 999;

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
        std::string earlier;
        if (standing.kind == Standing::Kind::earlier_run) earlier = free_earlier_name(standing.earlier_name);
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

    // The judge's name for the earlier attempt, numbered as a folder
    // numbers an earlier run's name when that name is kept already.
    static std::string free_earlier_name(const std::string& earlier_name) {
        for (int n = 1; n < most_earlier_names; ++n) {
            std::string name = n == 1 ? earlier_name : numbered_name(earlier_name, n);
            if (!korvela_earlier_kept(name.c_str())) return name;
        }
        return numbered_name(earlier_name, most_earlier_names);
    }
};

}  // namespace

std::unique_ptr<RecordStore> make_browser_store() { return std::make_unique<BrowserStore>(); }

}  // namespace korvela
