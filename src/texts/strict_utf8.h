#pragma once

#include <optional>
#include <string_view>

// Decoding for files a person wrote: a malformed sequence is an error, not
// a character, so a file saved in another encoding is caught.

namespace korvela {

// The code point at text[pos], advancing pos past it; nothing (pos
// unchanged) when the bytes there are not UTF-8: a stray continuation
// byte, a cut sequence, an overlong form, a surrogate or a value past
// U+10FFFF.
std::optional<char32_t> next_strict(std::string_view text, std::size_t& pos);

}  // namespace korvela
