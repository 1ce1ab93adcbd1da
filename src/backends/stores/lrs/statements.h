#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "record/record_store.h"

// The xAPI statements a lesson's progress makes, as the bytes that are
// queued and sent.  They take the shape of the page's when a platform
// launches it as a cmi5 unit (src/backends/web/page/cmi5.js), with the same
// activity ids, so that a record store holds one kind of statement for one
// kind of play: "answered" about each text done, its turns and the fewest
// it takes; "scored" with the lesson's 0-100 score and "completed" about the
// lesson when it ends.  A run on this machine has no platform's launch, so
// no cmi5 session: its context is a registration made for the run (one
// student's), the course as grouping and, for a text, the lesson as parent.

namespace korvela {

// The ids of the course and its one unit, as the cmi5 course has them
// (packaging/cmi5/cmi5.xml); a text is unit_id + "/text/NN".
inline constexpr std::string_view lrs_course_id = "urn:korvela:course:lines-in-order";
inline constexpr std::string_view lrs_unit_id = "urn:korvela:au:lines-in-order";
inline constexpr std::string_view lrs_turns_extension = "urn:korvela:result:turns";
inline constexpr std::string_view lrs_fewest_turns_extension = "urn:korvela:result:fewest-turns";
inline constexpr std::string_view lrs_section_extension = "urn:korvela:context:section";

// `text` as a JSON string, quotes included.  Bytes that are not UTF-8
// become U+FFFD, so that no login name can make a statement a store refuses.
std::string json_string(std::string_view text);

// A random (version 4) UUID, lower case.
std::string random_uuid();

// "2027-01-03T05:01:02.345Z".
std::string iso_time(std::chrono::system_clock::time_point when);

// "PT12.34S", as the page writes one.
std::string iso_duration(std::chrono::milliseconds length);

// The learner a statement is about: her login name and section as an
// account on the school's `home_page` ("OPB/ANNA").
struct LrsLearner {
    std::string home_page;
    std::string login_name;
    std::string section_code;
};

// What every statement of one run shares.
struct LrsRun {
    LrsLearner learner;
    std::string registration;  // a UUID made for the run
};

// One statement, whole, with its id.
struct Statement {
    std::string id;
    std::string json;
};

Statement text_statement(const LrsRun& run, const LessonProgress& progress, std::chrono::milliseconds took,
                         std::chrono::system_clock::time_point now);
Statement scored_statement(const LrsRun& run, int score, std::chrono::system_clock::time_point now);
Statement completed_statement(const LrsRun& run, std::chrono::milliseconds took,
                              std::chrono::system_clock::time_point now);

}  // namespace korvela
