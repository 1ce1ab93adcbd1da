#pragma once

#include <string>

#include "report/class_report.h"

// The class report as one self-contained HTML page: the tables and two SVG
// charts (mean tries per text, the spread of scores per section), with no
// script and nothing fetched from elsewhere; it prints on A4.

namespace korvela {

std::string class_report_html(const ClassReport& report);

}  // namespace korvela
