#pragma once

#include <string>

// Key texts: one character for a key that produces one, the character 0
// followed by the scan code for a key that does not.

namespace korvela::scan {

inline constexpr int f1 = 59;  // F1..F9 are 59..67
inline constexpr int f10 = 68;
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int page_up = 73;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int f11 = 133;
inline constexpr int f12 = 134;
inline constexpr int shift_tab = 15;

inline std::string key_text(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

}  // namespace korvela::scan
