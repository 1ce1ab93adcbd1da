// The score file's operations: a sequential text file with print zones,
// written through the score storage.

#include "console/console.h"
#include "console/utf8.h"

namespace korvela {

namespace {

constexpr int zone_width = 14;

}  // namespace

void Console::open_score_file(std::string_view name) {
    // Only a-z change case.  A "/" (a login name may hold one) would lead
    // out of the current directory, so on disk it becomes "_".
    std::string disk_name(name);
    for (char& ch : disk_name) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch == '/' || ch == '\0') ch = '_';
    }
    try {
        score_storage_->begin(disk_name);
    } catch (const ScoreFileError& error) {
        error_report(error.error_number);
    }
    output_column_ = 0;
}

void Console::write_to_score_file(std::string_view bytes) {
    if (!score_storage_->is_open()) return;
    try {
        score_storage_->write(bytes);
    } catch (const ScoreFileError& error) {
        error_report(error.error_number);
    }
}

void Console::write_field(std::string_view text) {
    write_to_score_file(text);
    output_column_ += utf8::length(text);
}

void Console::next_zone() {
    const std::size_t blanks = zone_width - output_column_ % zone_width;
    write_to_score_file(std::string(blanks, ' '));
    output_column_ += blanks;
}

void Console::end_record() {
    write_to_score_file("\r\n");
    output_column_ = 0;
}

void Console::close_score_file() {
    try {
        score_storage_->commit();
    } catch (const ScoreFileError& error) {
        error_report(error.error_number);
    }
}

}  // namespace korvela
