// The score file's operations: a sequential text file with print zones,
// written through the score storage.

#include "console/console.h"
#include "console/score_file_format.h"
#include "console/utf8.h"

namespace korvela {

// The disk name is stored before begin because score_file_failed asks the storage for the location
// of score_file_name_; a begin that fails is thus reported under the new name.
void Console::open_score_file(std::string_view name) {
    score_file_name_ = score_file_disk_name(name);
    try {
        score_storage_->begin(score_file_name_);
    } catch (const ScoreFileError& error) {
        score_file_failed(error);
    }
    output_column_ = 0;
}

std::optional<std::string> Console::score_file_first_line(std::string_view name) {
    return score_storage_->first_line(score_file_disk_name(name));
}

// Ends in a throw, so no caller goes on past it. The new file is abandoned before anything is
// printed.
void Console::score_file_failed(const ScoreFileError& error) {
    score_storage_->abandon();
    ScoreFileFailed failed{error_line(error.error_number), score_storage_->location(score_file_name_)};
    line_end();
    write_text(failed.report);
    line_end();
    write_text(fitted_to_row(failed.location));  // one row: the screen stays still
    score_failure_ = failed;
    throw failed;
}

void Console::tell_progress(const LessonProgress& progress) {
    try {
        score_storage_->progress(progress);
    } catch (const ScoreFileError& error) {
        score_file_failed(error);
    }
}

void Console::write_to_score_file(std::string_view bytes) {
    if (!score_storage_->is_open()) return;
    try {
        score_storage_->write(bytes);
    } catch (const ScoreFileError& error) {
        score_file_failed(error);
    }
}

// The column advances by code points, not bytes, so a two-byte letter counts as one, and it
// advances even when no file is open and the write is dropped.
void Console::write_field(std::string_view text) {
    write_to_score_file(text);
    output_column_ += utf8::length(text);
}

void Console::next_zone() {
    // At least 1 and at most a full zone: were zones 10 wide, column 13 would get 7 blanks and
    // column 20 a whole 10.
    const std::size_t blanks = score_zone_width - output_column_ % score_zone_width;
    write_to_score_file(std::string(blanks, ' '));
    output_column_ += blanks;
}

void Console::end_record() {
    write_to_score_file(score_line_end);
    output_column_ = 0;
}

bool Console::close_score_file() {
    if (!score_storage_->is_open()) return true;
    try {
        score_storage_->commit();
    } catch (const ScoreFileError& error) {
        score_file_failed(error);
    } catch (const ScoreFileNameTaken& taken) {
        score_file_locked_by_ = taken.locked_by;
        // A taken name is no failure: nothing is printed or thrown, and false leaves the next step
        // to the caller.
        score_storage_->abandon();
        return false;
    }
    score_failure_.reset();
    saved_since_start_ = true;
    saved_location_ = score_storage_->location(score_file_name_);
    return true;
}

void Console::judge_score_file_names(NameJudge judge) { score_storage_->judge_names_by(std::move(judge)); }

}  // namespace korvela
