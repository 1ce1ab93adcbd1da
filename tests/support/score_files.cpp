/*
 * Makes score files by two routes: one plays a script through the whole program, the other fills a
 * lesson by hand and calls the total and the save directly. Both set the clock first and end by
 * reading back the single file in the harness's directory.
 */
#include "support/score_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "record/score_record.h"
#include "scores/save_scores.h"
#include "scores/score_summary.h"
#include "texts/catalogue.h"

namespace korvela::testing {

namespace {

WrittenFile only_file(const Harness& h) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(h.directory())) files.push_back(entry.path());
    // With no file the result is empty and with several the first one listed is taken; the test
    // fails in both cases.
    EXPECT_EQ(files.size(), 1u);
    if (files.empty()) return {};
    const std::string name = files.front().filename().string();
    return {name, h.score_file(name)};
}

}  // namespace

WrittenFile file_from_program(const std::function<void(Harness&)>& script) {
    Harness h;
    h.backend().set_local_time(written_at);
    script(h);
    h.run();
    return only_file(h);
}

WrittenFile file_from_save_scores(const std::string& login, const std::string& section, const std::map<int, int>& tries,
                                  const std::vector<std::string>& own_titles) {
    Harness h;
    h.backend().set_local_time(written_at);
    Lesson lesson;
    for (const std::string& title : own_titles) {
        OwnText text{title, {}};
        for (int line = 1; line <= lines_per_text; ++line) text.lines[line] = "LINE " + std::to_string(line);
        lesson.kept.own_texts.push_back(text);
    }
    // Needs the own texts already in the lesson: two titles land in slots 14 and 15.
    load_catalogue(lesson);
    lesson.student_count = 1;
    lesson.student.login_name = login;
    lesson.student.section_code = section;
    for (const auto& [slot, count] : tries) lesson.results.tries_table[slot] = count;
    // Slots not named in tries get a line too, so this waits until the counts are in.
    for (int slot = 1; slot <= text_slots; ++slot) {
        lesson.results.result_lines[slot] = result_line(slot, lesson.results.tries_table[slot]);
    }
    score_summary(lesson, h.console());
    save_scores(lesson, h.console(), h.records());
    return only_file(h);
}

}  // namespace korvela::testing
