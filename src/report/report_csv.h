#pragma once

#include <string>

#include "report/class_report.h"

// The per-student table as CSV (RFC 4180) for a spreadsheet: UTF-8 with a
// byte order mark, CR LF line ends, a header row, one column per text in use.

namespace korvela {

std::string class_report_csv(const ClassReport& report);

}  // namespace korvela
