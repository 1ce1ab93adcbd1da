#pragma once

#include <string>
#include <string_view>

// Texts are UTF-8; every code point counts as one character, so a typed
// character outside ASCII is one character in a login name, one cell on the
// screen and one column in the score file.

namespace korvela::utf8 {

// Decodes the code point starting at text[pos] and advances pos past it.
// A malformed byte decodes as itself (Latin-1) so nothing is ever lost.
char32_t next(std::string_view text, std::size_t& pos);

void append(std::string& out, char32_t ch);
std::string encode(char32_t ch);

std::size_t length(std::string_view text);

// The first n characters of text (all of it when shorter).
std::string_view first_chars(std::string_view text, std::size_t n);

// The last n characters of text (all of it when shorter).
std::string_view last_chars(std::string_view text, std::size_t n);

// text without its last character.
std::string_view without_last_char(std::string_view text);

}  // namespace korvela::utf8
