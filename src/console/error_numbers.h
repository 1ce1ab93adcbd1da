#pragma once

#include <string>
#include <string_view>

// The console's error numbers and what they mean in plain words.

namespace korvela {

namespace error_number {
inline constexpr int illegal_call = 5;
inline constexpr int unnamed_failure = 51;
inline constexpr int file_not_found = 53;
inline constexpr int device_failure = 57;
inline constexpr int disk_full = 61;
inline constexpr int empty_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int write_protected = 70;
inline constexpr int not_ready = 71;
inline constexpr int damaged_medium = 72;
inline constexpr int access_denied = 75;
inline constexpr int path_not_found = 76;
}  // namespace error_number

// The error number for an operating-system error (errno value).
int error_number_for_errno(int errno_value);

// A few words for the error report, e.g. "disk full".
std::string_view error_cause(int error_number);

// The error report's line: "Error" and the number, then the cause ("Error
// 61 disk full").
std::string error_line(int error_number);

}  // namespace korvela
