#pragma once

#include <memory>
#include <string>
#include <vector>

#include "record/record_store.h"

// A learning platform's record as the program sees one: score files go to
// the folder as a folder storage writes them, and every progress told is
// kept, in order, for the test to look at.

namespace korvela::testing {

struct PlatformRecord {
    std::vector<LessonProgress> told;
    bool refuse = false;  // every save and progress then fails, as a platform that says no
};

std::unique_ptr<RecordStore> make_platform_record_store(const std::string& directory,
                                                        std::shared_ptr<PlatformRecord> record);

}  // namespace korvela::testing
