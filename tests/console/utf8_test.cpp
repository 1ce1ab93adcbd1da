#include "console/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace korvela {
namespace {

using Kind = utf8::Decoded::Kind;

// One decoder, two entries: the lenient one keeps a bad byte as itself, the
// strict one refuses it; both agree on every good character.
TEST(Utf8, OneDecoderReadsEachSequenceTheSameForTheLenientAndTheStrictEntry) {
    struct Case {
        std::string_view bytes;
        Kind kind;
        std::size_t length;
        char32_t character;  // what the lenient entry gives
    };
    const Case cases[] = {
        {"A", Kind::character, 1, U'A'},
        {"\xC3\xA9", Kind::character, 2, U'\u00E9'},
        {"\xE2\x82\xAC", Kind::character, 3, U'\u20AC'},
        {"\xF0\x9F\x98\x80", Kind::character, 4, U'\U0001F600'},
        {"\x80", Kind::malformed, 1, 0x80},              // a stray continuation byte
        {"\xC0\xAF", Kind::malformed, 1, 0xC0},          // a lead that only makes overlong forms
        {"\xE2\x41", Kind::malformed, 1, 0xE2},          // the continuation missing
        {"\xE2\x82", Kind::incomplete, 2, 0xE2},         // cut by the end of the text
        {"\xE0\x80\x80", Kind::malformed, 3, 0xE0},      // overlong
        {"\xED\xA0\x80", Kind::malformed, 3, 0xED},      // a surrogate
        {"\xF4\x90\x80\x80", Kind::malformed, 4, 0xF4},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const utf8::Decoded decoded = utf8::decode(c.bytes);
        EXPECT_EQ(decoded.kind, c.kind);
        EXPECT_EQ(decoded.length, c.length);

        std::size_t lenient = 0;
        EXPECT_EQ(utf8::next(c.bytes, lenient), c.character);
        EXPECT_EQ(lenient, c.kind == Kind::character ? c.length : 1);

        std::size_t strict = 0;
        const std::optional<char32_t> read = utf8::next_strict(c.bytes, strict);
        if (c.kind == Kind::character) {
            EXPECT_EQ(read, c.character);
            EXPECT_EQ(strict, c.length);
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(strict, 0u);
        }
    }
}

}  // namespace
}  // namespace korvela
