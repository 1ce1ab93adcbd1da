// Runs the program on the headless back-end from a key script and writes
// what it showed and saved, so the web page can be held to the same
// results for the same keys.
//
//   headless_run SCRIPT OUT_DIR   keys from SCRIPT, one per line: a
//                                 character, or a key name as the browser
//                                 gives it (Enter, Backspace, Escape, Tab,
//                                 Space, ArrowUp.., F1..F10), or "@ROW
//                                 TEXT": the keys after it wait until row
//                                 ROW shows TEXT (so an F10 comes at the
//                                 menu, not in a pause); runs until
//                                 the program waits for a key the script
//                                 does not hold, or ends.  Writes
//                                 OUT_DIR/screen.bin (640 x 200 bytes,
//                                 colour 0 or 1, row by row), the text
//                                 printed on each row to OUT_DIR/screen.txt
//                                 (25 lines, trailing blanks removed) and
//                                 the score files into OUT_DIR/scores/.
//   headless_run --texts FILE SCRIPT OUT_DIR
//                                 the same with a teacher's texts file in
//                                 slots 14 to 20, as `korvela --texts`.
//   headless_run --platform [--texts FILE] SCRIPT OUT_DIR
//                                 the same in a learning platform: no new
//                                 run from the teacher's menu, and every
//                                 progress told written to
//                                 OUT_DIR/platform.json, in order (the
//                                 score file's bytes in base64).
//   headless_run --solve TEXT     prints the keys, one per line, that solve
//                                 text TEXT from the start of its board.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "backends/web/announcer.h"
#include "console/key_text.h"
#include "support/harness.h"
#include "support/lesson_solver.h"
#include "support/platform_record.h"
#include "texts/texts_file.h"

namespace {

using korvela::testing::Harness;

const std::map<std::string, std::string> typed_keys{
    {"Enter", "\r"}, {"Backspace", "\b"}, {"Escape", "\x1b"}, {"Tab", "\t"}, {"Space", " "}};

const std::map<std::string, int> named_keys{{"ArrowUp", korvela::scan::up},     {"ArrowDown", korvela::scan::down},
                                            {"ArrowLeft", korvela::scan::left}, {"ArrowRight", korvela::scan::right},
                                            {"Home", korvela::scan::home},      {"End", korvela::scan::end},
                                            {"F1", korvela::scan::f1},          {"F2", korvela::scan::f1 + 1},
                                            {"F3", korvela::scan::f1 + 2},      {"F4", korvela::scan::f1 + 3},
                                            {"F5", korvela::scan::f1 + 4},      {"F6", korvela::scan::f1 + 5},
                                            {"F7", korvela::scan::f1 + 6},      {"F8", korvela::scan::f1 + 7},
                                            {"F9", korvela::scan::f1 + 8}};

// The name the browser gives a key the solver types.
std::string key_name(char key) {
    if (key == '\r') return "Enter";
    return std::string(1, key);
}

int solve(int text) {
    for (const char key : korvela::testing::solution(text).keys) std::cout << key_name(key) << '\n';
    return 0;
}

bool add_key(Harness& h, const std::string& key) {
    if (key.size() > 1 && key[0] == '@') {
        const std::size_t blank = key.find(' ');
        if (blank == std::string::npos) return false;
        h.when_row(std::stoi(key.substr(1, blank - 1)), key.substr(blank + 1));
    } else if (key == "F10") {
        h.f10();
    } else if (const auto typed = typed_keys.find(key); typed != typed_keys.end()) {
        h.type(typed->second);
    } else if (const auto named = named_keys.find(key); named != named_keys.end()) {
        h.key(named->second);
    } else if (!key.empty()) {
        h.type(key);  // one character, as UTF-8
    } else {
        return false;
    }
    return true;
}

std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned value = 0;
        for (std::size_t k = 0; k < 3; ++k) value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
        for (std::size_t k = 0; k < 4; ++k) text += k <= n ? digits[(value >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

std::string json_text(std::string_view text) {
    std::string quoted = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') {
            quoted += '\\';
            quoted += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
            quoted += escaped;
        } else {
            quoted += ch;
        }
    }
    return quoted + "\"";
}

void write_platform_record(const korvela::testing::PlatformRecord& record, const std::filesystem::path& path) {
    std::ofstream json(path, std::ios::binary);
    json << "[";
    for (std::size_t i = 0; i < record.told.size(); ++i) {
        const korvela::LessonProgress& p = record.told[i];
        json << (i ? ",\n" : "\n") << "{\"text\":" << p.text << ",\"title\":" << json_text(p.title)
             << ",\"turns\":" << p.turns << ",\"fewestTurns\":" << p.fewest_turns << ",\"score\":" << p.score
             << ",\"completed\":" << (p.completed ? "true" : "false") << ",\"file\":\"" << base64(p.score_file)
             << "\"}";
    }
    json << "\n]\n";
}

int run(const char* script_path, const std::filesystem::path& out, korvela::Lesson& lesson, bool platform) {
    std::ifstream script(script_path);
    if (!script) {
        std::cerr << "headless_run: cannot read " << script_path << '\n';
        return 2;
    }
    Harness h;
    const auto record = std::make_shared<korvela::testing::PlatformRecord>();
    if (platform) h.use_store(korvela::testing::make_platform_record_store(h.directory().string(), record));
    std::string key;
    for (int line = 1; std::getline(script, key); ++line) {
        if (!add_key(h, key)) {
            std::cerr << script_path << ':' << line << ": an empty line names no key\n";
            return 2;
        }
    }
    const auto status = h.run(lesson);

    std::filesystem::create_directories(out / "scores");
    std::ofstream screen(out / "screen.bin", std::ios::binary);
    for (int y = 0; y < korvela::screen_height; ++y) {
        screen.write(reinterpret_cast<const char*>(h.screen().pixel_row(y)), korvela::screen_width);
    }
    std::ofstream text(out / "screen.txt", std::ios::binary);
    for (int row = 1; row <= korvela::grid_rows; ++row) text << korvela::row_text(h.screen(), row) << '\n';
    for (const auto& entry : std::filesystem::directory_iterator(h.directory())) {
        std::filesystem::copy_file(entry.path(), out / "scores" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    if (platform) write_platform_record(*record, out / "platform.json");
    if (status) {
        std::cout << "ended " << *status << '\n';
    } else {
        std::cout << "waiting\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--solve") return solve(std::stoi(argv[2]));
    korvela::Lesson lesson;
    int first = 1;
    const bool platform = argc > first && std::string(argv[first]) == "--platform";
    if (platform) ++first;
    if (argc == first + 2) return run(argv[first], argv[first + 1], lesson, platform);
    if (argc == first + 4 && std::string(argv[first]) == "--texts") {
        korvela::TextsReading reading = korvela::read_texts_file(argv[first + 1]);
        for (const std::string& problem : reading.problems) std::cerr << problem << '\n';
        if (!reading.problems.empty()) return 2;
        lesson.kept.own_texts = std::move(reading.texts);
        return run(argv[first + 2], argv[first + 3], lesson, platform);
    }
    std::cerr << "usage: headless_run [--platform] [--texts FILE] SCRIPT OUT_DIR | headless_run --solve TEXT\n";
    return 2;
}
