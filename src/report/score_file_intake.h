#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/class_report.h"

// One score file's bytes taken into a class report, the same way whether
// they came from a folder or were dropped onto the web page.

namespace korvela {

// Reads `bytes` (the first bytes of a file of `size` bytes; more than a
// score file can hold need not be passed) and adds the file to the report
// under the name `shown`, or records it as refused.  Gives the lines to show
// the teacher: "NAME: why" for a refused file, "NAME: warning: ..." for each
// warning of a file that read.
std::vector<std::string> take_score_file(ClassReportBuilder& builder, const std::string& shown, std::string_view bytes,
                                         std::uintmax_t size);

}  // namespace korvela
