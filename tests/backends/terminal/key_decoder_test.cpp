// The terminal key decoder: bytes and times in, input events out.

#include "backends/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_text.h"

namespace korvela {
namespace {

using namespace std::chrono_literals;

// Feeds byte strings to a KeyDecoder at made-up times and compares the events that come out,
// written as short strings. Bytes that could still grow into a longer sequence are held, and
// either a later feed() completes them or elapse() settles them once the quiet gap has passed.
// Tables run through decode() cover the mapping of keys, while the timing tests call feed(),
// elapse() and deadline() themselves. Times are offsets from t0, so no test sleeps or depends on
// the real clock.
const MonotonicClock::time_point t0 = MonotonicClock::time_point{} + 1h;

// Gives events a printable form, so that a failed comparison shows what was decoded. The kind is
// part of the text, which keeps a character and a scan code with the same number apart.
std::string describe(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::character: return "char " + std::to_string(static_cast<unsigned>(event.character));
        case InputEvent::Kind::key: return "key " + std::to_string(event.scan_code);
        case InputEvent::Kind::stop_key: return "stop";
        case InputEvent::Kind::leave: return "leave";
    }
    // Reached only if kind holds a value outside the four above.
    return "?";
}

std::vector<std::string> describe(const std::vector<InputEvent>& events) {
    std::vector<std::string> out;
    for (const InputEvent& event : events) out.push_back(describe(event));
    return out;
}

// ch() and key() must produce exactly the text describe() gives for the same event, or the tables
// below cannot match.
std::string ch(char32_t c) { return "char " + std::to_string(static_cast<unsigned>(c)); }
std::string key(int scan_code) { return "key " + std::to_string(scan_code); }

// Feeds bytes at t0 and lets the quiet gap pass, so that nothing stays held.
std::vector<std::string> decode(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<std::string> out = describe(decoder.feed(bytes, t0));
    // One second is far beyond the quiet gap, so held bytes are settled here. Their events go
    // after those of feed(), which keeps them in typing order.
    for (const std::string& late : describe(decoder.elapse(t0 + 1s))) out.push_back(late);
    return out;
}

// One table row: what names it in a failure message, and events lists the expected output in
// order, empty when the bytes must yield nothing.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> events;
};

TEST(KeyDecoder, MapsKeysAndTheirVariantSequencesOntoOneEvent) {
    // Modifiers are dropped, so 1;2D and 1;5D both give plain left. Function key numbers have a
    // gap: 15~ is f1 + 4 but 20~ is f1 + 8, so the number cannot simply be offset. F11 and F12
    // have scan codes of their own.
    const Case cases[] = {
        {"letter", "S", {ch('S')}},
        {"digits and blank", "1 2", {ch('1'), ch(' '), ch('2')}},
        {"Enter as CR", "\r", {ch(13)}},
        {"Enter as LF", "\n", {ch(13)}},
        {"keypad Enter", "\x1bOM", {ch(13)}},
        {"Backspace as DEL", "\x7f", {ch(8)}},
        {"Backspace as BS", "\b", {ch(8)}},
        {"Tab", "\t", {ch(9)}},
        {"Ctrl+C", "\x03", {"leave"}},
        {"two-byte UTF-8", "\xc3\xa9", {ch(0xe9)}},
        {"three-byte UTF-8", "\xe2\x82\xac", {ch(0x20ac)}},
        {"four-byte UTF-8", "\xf0\x9f\x98\x80", {ch(0x1f600)}},
        {"up", "\x1b[A", {key(scan::up)}},
        {"down", "\x1b[B", {key(scan::down)}},
        {"right", "\x1b[C", {key(scan::right)}},
        {"left", "\x1b[D", {key(scan::left)}},
        {"left in application mode", "\x1bOD", {key(scan::left)}},
        {"Shift+Left", "\x1b[1;2D", {key(scan::left)}},
        {"Ctrl+Left", "\x1b[1;5D", {key(scan::left)}},
        {"rxvt Shift+Left", "\x1b[d", {key(scan::left)}},
        {"rxvt Ctrl+Left", "\x1bOd", {key(scan::left)}},
        {"Home", "\x1b[H", {key(scan::home)}},
        {"Home numbered", "\x1b[1~", {key(scan::home)}},
        {"Home rxvt", "\x1b[7~", {key(scan::home)}},
        {"End", "\x1b[F", {key(scan::end)}},
        {"End numbered", "\x1b[4~", {key(scan::end)}},
        {"Insert", "\x1b[2~", {key(scan::insert)}},
        {"Delete", "\x1b[3~", {key(scan::del)}},
        {"Page Up", "\x1b[5~", {key(scan::page_up)}},
        {"Page Down", "\x1b[6~", {key(scan::page_down)}},
        {"Shift+Tab", "\x1b[Z", {key(scan::shift_tab)}},
        {"F1", "\x1bOP", {key(scan::f1)}},
        {"Shift+F1", "\x1b[1;2P", {key(scan::f1)}},
        {"F1 numbered", "\x1b[11~", {key(scan::f1)}},
        {"F1 Linux console", "\x1b[[A", {key(scan::f1)}},
        {"F5 Linux console", "\x1b[[E", {key(scan::f1 + 4)}},
        {"F4", "\x1bOS", {key(scan::f1 + 3)}},
        {"F5", "\x1b[15~", {key(scan::f1 + 4)}},
        {"F9", "\x1b[20~", {key(scan::f1 + 8)}},
        {"F11", "\x1b[23~", {key(scan::f11)}},
        {"F12", "\x1b[24~", {key(scan::f12)}},
        {"several at once", "AB\x1b[AC\r", {ch('A'), ch('B'), key(scan::up), ch('C'), ch(13)}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.what;
}

TEST(KeyDecoder, ReportsF10InEveryFormAsTheStopKey) {
    // A modifier may come as a parameter (21;5~), as another final byte (21^) or as an extra Esc
    // in front. In that last form the first Esc must not also be reported as a key press.
    const Case cases[] = {
        {"plain", "\x1b[21~", {"stop"}},
        {"Shift", "\x1b[21;2~", {"stop"}},
        {"Alt", "\x1b[21;3~", {"stop"}},
        {"Ctrl", "\x1b[21;5~", {"stop"}},
        {"Ctrl+Shift", "\x1b[21;6~", {"stop"}},
        {"rxvt Shift", "\x1b[21$", {"stop"}},
        {"rxvt Ctrl", "\x1b[21^", {"stop"}},
        {"rxvt Ctrl+Shift", "\x1b[21@", {"stop"}},
        {"rxvt Alt", "\x1b\x1b[21~", {"stop"}},
        {"Linux console and rxvt Shift", "\x1b[34~", {"stop"}},
        {"rxvt Ctrl+Shift as F20", "\x1b[34^", {"stop"}},
        {"xterm other function-key mode", "\x1b[233z", {"stop"}},
        {"between letters", "A\x1b[21~B", {ch('A'), "stop", ch('B')}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.what;
}

TEST(KeyDecoder, DropsUnknownAndBrokenSequencesWithoutEmittingTheirBytes) {
    // The X after most sequences shows that decoding resumes at the right byte: one too few
    // dropped would emit part of the sequence, one too many would lose the X. A control byte or
    // new Esc that cuts a sequence short still counts itself, so "\x1b[2\rX" gives Enter and then
    // X. The NUL row passes a length because a plain literal would end at the zero byte.
    const Case cases[] = {
        {"unknown number", "\x1b[99~X", {ch('X')}},
        {"device attributes report", "\x1b[?1;2cX", {ch('X')}},
        {"mouse report", "\x1b[<0;10;5MX", {ch('X')}},
        {"paste marker", "\x1b[200~X", {ch('X')}},
        {"intermediate byte", "\x1b[1 qX", {ch('X')}},
        {"sequence cut by a new one", "\x1b[2\x1b[A", {key(scan::up)}},
        {"sequence cut by a control byte", "\x1b[2\rX", {ch(13), ch('X')}},
        {"huge number", "\x1b[99999999999999999999~X", {ch('X')}},
        {"unknown SS3", "\x1bOzX", {ch('X')}},
        {"unknown Linux console key", "\x1b[[zX", {ch('X')}},
        {"Linux console key cut by a new sequence", "\x1b[[\x1b[A", {key(scan::up)}},
        {"Alt+letter", "\x1bxX", {ch('X')}},
        {"Alt+non-ASCII", "\x1b\xc3\xa9X", {ch('X')}},
        {"lone continuation byte", "\x80X", {ch('X')}},
        {"invalid lead byte", "\xffX", {ch('X')}},
        {"lead byte without continuation", "\xc3(", {ch('(')}},
        {"overlong encoding", "\xe0\x80\xafX", {ch('X')}},
        {"surrogate", "\xed\xa0\x80X", {ch('X')}},
        {"C1 control as UTF-8", "\xc2\x9bX", {ch('X')}},
        {"NUL", std::string("\0X", 2), {ch('X')}},
        {"other control bytes", "\x01\x1a\x1c\x1fX", {ch('X')}},
        {"cut off at the end", "\x1b[21", {}},
        {"UTF-8 cut off at the end", "\xe2\x82", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.what;
}

TEST(KeyDecoder, NoByteEverBecomesCharacterZeroOrAControlCharacterOtherThanTheNamedKeys) {
    for (int b = 0; b < 256; ++b) {
        // Each byte value is tried in five states: on its own, after Esc, after the two sequence
        // openers, and after the first byte of a three-byte UTF-8 character.
        for (const std::string prefix : {"", "\x1b", "\x1b[", "\x1bO", "\xe2"}) {
            KeyDecoder decoder;
            std::vector<InputEvent> events = decoder.feed(prefix + static_cast<char>(b), t0);
            for (const InputEvent& e : decoder.elapse(t0 + 1s)) events.push_back(e);
            for (const InputEvent& e : events) {
                // Keys, stop and leave carry no character to check; byte 3 alone, for example,
                // gives leave.
                if (e.kind != InputEvent::Kind::character) continue;
                const char32_t c = e.character;
                const bool named = c == 8 || c == 9 || c == 13 || c == 27;
                // The upper range bars 0x80 to 0x9f, the C1 controls, as well as those below 32
                // and 127.
                EXPECT_TRUE(named || (c >= 32 && c != 127 && (c < 0x80 || c > 0x9f)))
                    << "byte " << b << " after a prefix of " << prefix.size() << " gave " << describe(e);
            }
        }
    }
}

TEST(KeyDecoder, JoinsASequenceSplitAcrossReadsAtEveryPoint) {
    const std::string bytes = "\x1b[21;5~\x1b[A\xe2\x82\xac";
    // Both ends are included, so one half may be empty. The 13 bytes give 14 cuts, some inside the
    // numbers and some inside the UTF-8 character.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        KeyDecoder decoder;
        std::vector<std::string> events = describe(decoder.feed(bytes.substr(0, cut), t0));
        for (const std::string& e : describe(decoder.feed(bytes.substr(cut), t0 + 20ms))) events.push_back(e);
        EXPECT_EQ(events, (std::vector<std::string>{"stop", key(scan::up), ch(0x20ac)})) << "cut at " << cut;
    }
}

TEST(KeyDecoder, JoinsASequenceArrivingByteByByteWithGapsUnderTheLimit) {
    KeyDecoder decoder;
    std::vector<std::string> events;
    const std::string bytes = "\x1b[21~";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The five bytes span 100ms, longer than the quiet gap, but neighbours are only 25ms
        // apart. Calling elapse() before each feed() checks that it does not settle the sequence
        // early.
        const auto at = t0 + i * 25ms;
        for (const std::string& e : describe(decoder.elapse(at))) events.push_back(e);
        for (const std::string& e : describe(decoder.feed(bytes.substr(i, 1), at))) events.push_back(e);
    }
    EXPECT_EQ(events, std::vector<std::string>{"stop"});
}

TEST(KeyDecoder, ReportsALoneEscOnlyAfterTheQuietGap) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b", t0).empty());
    // While bytes are held, deadline() says when they fall due; with nothing held it is nullopt.
    EXPECT_EQ(decoder.deadline(), t0 + KeyDecoder::quiet_gap);
    EXPECT_TRUE(decoder.elapse(t0 + 29ms).empty());
    EXPECT_EQ(describe(decoder.elapse(t0 + 31ms)), std::vector<std::string>{ch(27)});
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    // Settling empties the held bytes, so the same Esc is not reported twice.
    EXPECT_TRUE(decoder.elapse(t0 + 1s).empty());
}

TEST(KeyDecoder, BytesJustInsideTheGapContinueTheSequenceAndJustOutsideStartAfresh) {
    KeyDecoder inside;
    EXPECT_TRUE(inside.feed("\x1b", t0).empty());
    EXPECT_EQ(describe(inside.feed("[A", t0 + 29ms)), std::vector<std::string>{key(scan::up)});

    KeyDecoder outside;
    EXPECT_TRUE(outside.feed("\x1b", t0).empty());
    // No elapse() comes between, so feed() itself must settle the overdue Esc before reading the
    // new bytes, which then count as plain characters.
    EXPECT_EQ(describe(outside.feed("[A", t0 + 31ms)), (std::vector<std::string>{ch(27), ch('['), ch('A')}));
}

TEST(KeyDecoder, TheGapIsCountedFromTheLastByteHeld) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b", t0).empty());
    EXPECT_TRUE(decoder.feed("[2", t0 + 20ms).empty());
    EXPECT_EQ(decoder.deadline(), t0 + 20ms + KeyDecoder::quiet_gap);
    // 45ms after the Esc but only 25ms after "[2", so the sequence is still open and "1~" can
    // complete it as F10.
    EXPECT_TRUE(decoder.elapse(t0 + 45ms).empty());
    EXPECT_EQ(describe(decoder.feed("1~", t0 + 45ms)), std::vector<std::string>{"stop"});
}

TEST(KeyDecoder, SettlesHeldBytesAfterTheGap) {
    // An Esc followed by another Esc or a control byte is a press of its own, unlike Esc with a
    // letter, which is dropped as Alt. In "\x1b\x1b[2" the first Esc is reported and the
    // unfinished sequence after it is discarded.
    const Case cases[] = {
        {"two presses of Esc", "\x1b\x1b", {ch(27), ch(27)}},
        {"Esc then Enter", "\x1b\r", {ch(27), ch(13)}},
        {"Esc then Ctrl+C", "\x1b\x03", {ch(27), "leave"}},
        {"Esc before a cut-off sequence", "\x1b\x1b[2", {ch(27)}},
        {"letters then Esc", "AB\x1b", {ch('A'), ch('B'), ch(27)}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.what;
}

TEST(KeyDecoder, CtrlLAsksForARedrawAndIsNoKey) {
    KeyDecoder decoder;
    EXPECT_FALSE(decoder.take_redraw_request());
    // The literal is split because B is a hex digit: written together, \x0cB would be read as one
    // escape.
    EXPECT_EQ(describe(decoder.feed("A\x0c"
                                    "B",
                                    t0)),
              (std::vector<std::string>{ch('A'), ch('B')}));
    // The request travels beside the events, not among them, and taking it clears it.
    EXPECT_TRUE(decoder.take_redraw_request());
    EXPECT_FALSE(decoder.take_redraw_request());  // once per press
    EXPECT_EQ(describe(decoder.feed("\x1b[21~", t0)), (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(decoder.take_redraw_request());
}

}  // namespace
}  // namespace korvela
