#pragma once

#include <optional>
#include <string>
#include <string_view>

// Texts are UTF-8; every code point counts as one character, so a typed
// character outside ASCII is one character in a login name, one cell on the
// screen and one column in the score file.

namespace korvela::utf8 {

// What the bytes at the front of a text are.
struct Decoded {
    enum class Kind {
        character,   // `value`, in `length` bytes
        malformed,   // `length` bytes that are no character: a stray or
                     // missing continuation byte, an overlong form, a
                     // surrogate or a value past U+10FFFF
        incomplete,  // the start of a character the text ends inside
    };
    Kind kind;
    char32_t value;
    std::size_t length;
};

// The one decoder; the entries below and the terminal's key reader say
// what a malformed sequence means to them.  `bytes` is not empty.
Decoded decode(std::string_view bytes);

// Lenient, for text already in the program: decodes the code point starting
// at text[pos] and advances pos past it.  A malformed byte decodes as itself
// (Latin-1) so nothing is ever lost.
char32_t next(std::string_view text, std::size_t& pos);

// Strict, for files a person wrote: a malformed sequence is an error, not a
// character, so a file saved in another encoding is caught.  Nothing (pos
// unchanged) when the bytes at text[pos] are not UTF-8.
std::optional<char32_t> next_strict(std::string_view text, std::size_t& pos);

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
