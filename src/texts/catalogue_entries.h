#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The lesson material as it is built into the program.

namespace korvela {

inline constexpr int catalogue_texts = 13;
inline constexpr std::size_t catalogue_entry_count = 131;  // 13 texts of 10 lines, then the end marker
inline constexpr std::string_view end_marker = "EOF";

// The entries the line table is loaded from, in order.
std::span<const std::string_view> catalogue_entries();

// The title of text 1..13.
std::string_view catalogue_title(int text);

}  // namespace korvela
