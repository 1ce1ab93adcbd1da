#include "record/score_file_format.h"

namespace korvela {

namespace {

char upper_case(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// "/" and NUL, which no file name can hold, and what FAT and exFAT (USB
// sticks) and Windows' shares refuse too: control characters and
// ? : * < > | " \.
bool refused_in_file_names(char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte < 0x20 || std::string_view("/?:*<>|\"\\").find(ch) != std::string_view::npos;
}

}  // namespace

std::string score_file_disk_name(std::string_view name) {
    std::string disk_name(name);
    for (char& ch : disk_name) {
        ch = upper_case(ch);
        if (refused_in_file_names(ch)) ch = '_';
    }
    return disk_name;
}

bool is_score_file_name(std::string_view name) {
    const std::size_t shortest = score_file_prefix.size() + score_file_extension.size();
    if (name.size() < shortest || !name.starts_with(score_file_prefix)) return false;
    std::string end(name.substr(name.size() - score_file_extension.size()));
    for (char& ch : end) ch = upper_case(ch);
    return end == score_file_extension;
}

}  // namespace korvela
