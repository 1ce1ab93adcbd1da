// The entry reader on any text: the value is always a finite
// single-precision number, and it always prints as a sign place and digits.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view entry(reinterpret_cast<const char*>(data), size);
    const korvela::EntryValue read = korvela::read_number(entry);
    if (!std::isfinite(read.value) || std::fabs(read.value) > FLT_MAX) __builtin_trap();
    if (read.too_large && std::fabs(read.value) != FLT_MAX) __builtin_trap();
    const std::string text = korvela::format_number(read.value);
    if (text.size() < 2 || (text[0] != ' ' && text[0] != '-')) __builtin_trap();
    if (text.find_first_of("infa") != std::string::npos) __builtin_trap();
    // What the menu does with it: compare, round, index.
    if (!read.too_large && read.value <= 20 && read.value >= 0) {
        const double n = std::nearbyint(read.value);
        if (n < 0 || n > 20) __builtin_trap();
    }
    return 0;
}
