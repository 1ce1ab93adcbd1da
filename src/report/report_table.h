#pragma once

#include <string>

#include "report/class_report.h"

// The class report as text for a terminal: every line at most 80 columns.

namespace korvela {

inline constexpr std::size_t report_columns = 80;

std::string class_report_table(const ClassReport& report);

}  // namespace korvela
