// The terminal key decoder on any bytes arriving with any gaps between them.
//
// Input: bytes as the terminal sends them, except that 0xfe or 0xff followed
// by a byte g is a gap of g milliseconds between two reads (0xff also looks
// at the decoder after the gap, as the terminal back-end does when it wakes).
// 0xfe and 0xff never appear in UTF-8, so no key is lost by the escape.
//
// Checked:
// - every event is one the decoder may give: a character 8, 9, 13, 27, a
//   printable ASCII or a Unicode scalar from 0xa0 on; a named key with a
//   scan code of the table (never F10, which is the stop key);
// - every Ctrl+C byte leaves, and every CR or LF is an Enter, whatever came
//   before it: a control byte cuts any sequence short;
// - with no Esc byte in the input, the ASCII bytes come out exactly, in
//   order, whatever the gaps and the bytes above 0x7f among them;
// - a read that starts with plain ASCII while nothing is held, or after the
//   quiet gap, gives those characters first (after the Esc keys the gap
//   settles);
// - a lone Esc followed by the quiet gap is the Esc key;
// - splitting the bytes into reads closer together than the quiet gap
//   changes nothing: the events are those of one read of all the bytes;
// - once the quiet gap has passed, nothing stays held.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/terminal/key_decoder.h"
#include "console/key_text.h"

namespace {

using korvela::InputEvent;
using korvela::KeyDecoder;
using korvela::MonotonicClock;
using Events = std::vector<InputEvent>;

// Names the property that failed, so that a crash says what it found.
[[noreturn]] void fault(const char* property) {
    std::fprintf(stderr, "key decoder fault: %s\n", property);
    std::abort();
}

bool same(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.character == b.character && a.scan_code == b.scan_code;
}

bool same(const Events& a, const Events& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

bool is_known_scan_code(int code) {
    namespace scan = korvela::scan;
    if (code >= scan::f1 && code <= scan::f1 + 8) return true;
    switch (code) {
        case scan::home:
        case scan::up:
        case scan::page_up:
        case scan::left:
        case scan::right:
        case scan::end:
        case scan::down:
        case scan::page_down:
        case scan::insert:
        case scan::del:
        case scan::f11:
        case scan::f12:
        case scan::shift_tab: return true;
        default: return false;
    }
}

void check_event(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::character: {
            const char32_t c = event.character;
            const bool named = c == 8 || c == 9 || c == 13 || c == 27;
            const bool printable = c >= 0x20 && c <= 0x7e;
            const bool scalar = c >= 0xa0 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
            if (!named && !printable && !scalar) fault("a character outside the contract");
            return;
        }
        case InputEvent::Kind::key:
            if (!is_known_scan_code(event.scan_code)) fault("a key with a scan code outside the table");
            return;
        case InputEvent::Kind::stop_key:
        case InputEvent::Kind::leave: return;
    }
    fault("an event of no known kind");
}

// What a plain ASCII byte (no Esc) decodes to, if anything.
bool plain_event(unsigned char b, InputEvent& event) {
    switch (b) {
        case 0x03: event = {InputEvent::Kind::leave}; return true;
        case 0x08:
        case 0x7f: event = {InputEvent::Kind::character, 8}; return true;
        case 0x09: event = {InputEvent::Kind::character, 9}; return true;
        case 0x0a:
        case 0x0d: event = {InputEvent::Kind::character, 13}; return true;
        default: break;
    }
    if (b < 0x20) return false;
    event = {InputEvent::Kind::character, b};
    return true;
}

bool is_ascii_event(const InputEvent& e) {
    return e.kind == InputEvent::Kind::leave || (e.kind == InputEvent::Kind::character && e.character < 0x80);
}

struct Read {
    std::string bytes;
    std::chrono::milliseconds gap_before{0};
    bool look_after_gap = false;
};

std::vector<Read> split_reads(const std::uint8_t* data, std::size_t size) {
    std::vector<Read> reads(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] >= 0xfe) {
            Read next;
            next.look_after_gap = data[i] == 0xff;
            if (i + 1 < size) next.gap_before = std::chrono::milliseconds(data[++i]);
            reads.push_back(next);
        } else {
            reads.back().bytes += static_cast<char>(data[i]);
        }
    }
    return reads;
}

void append(Events& to, const Events& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Read> reads = split_reads(data, size);
    const MonotonicClock::time_point start = MonotonicClock::time_point{} + std::chrono::hours(1);

    KeyDecoder decoder;
    Events all;
    // The same bytes with the reads inside one quiet gap joined into one.
    KeyDecoder joined;
    Events all_joined;
    std::string pending_join;
    MonotonicClock::time_point join_at = start;

    MonotonicClock::time_point now = start;
    MonotonicClock::time_point last_byte = start;
    bool any_byte = false;
    bool lone_esc = false;  // the last read was a lone Esc with nothing held before it
    std::string input;

    for (const Read& read : reads) {
        now += read.gap_before;
        const bool gap_passed = any_byte && now - last_byte >= KeyDecoder::quiet_gap;
        if (gap_passed && !pending_join.empty()) {
            append(all_joined, joined.feed(pending_join, join_at));
            pending_join.clear();
        }

        const bool held = decoder.deadline().has_value();
        if (held && *decoder.deadline() != last_byte + KeyDecoder::quiet_gap)
            fault("a deadline not one gap after the last byte");
        Events settled;
        if (read.look_after_gap) {
            settled = decoder.elapse(now);
            if (gap_passed && decoder.deadline()) fault("bytes still held after the quiet gap");
            if (!gap_passed && !settled.empty()) fault("bytes settled inside the quiet gap");
        }
        Events events = decoder.feed(read.bytes, now);
        events.insert(events.begin(), settled.begin(), settled.end());
        for (const InputEvent& e : events) check_event(e);

        if (lone_esc && gap_passed) {
            if (events.empty() || !same(events.front(), {InputEvent::Kind::character, 27})) fault("a lone Esc lost");
            lone_esc = false;
        }

        // A read that starts afresh gives its leading plain ASCII first.
        if (!held || gap_passed) {
            std::size_t first = 0;
            if (held) {
                while (first < events.size() && same(events[first], {InputEvent::Kind::character, 27})) ++first;
            }
            for (const char byte : read.bytes) {
                const auto b = static_cast<unsigned char>(byte);
                if (b == 0x1b || b >= 0x80) break;
                InputEvent expected{InputEvent::Kind::character};
                if (!plain_event(b, expected)) continue;
                if (first >= events.size() || !same(events[first], expected))
                    fault("leading ASCII of a fresh read lost");
                ++first;
            }
        }

        if (!read.bytes.empty()) lone_esc = read.bytes == "\x1b" && !held;
        append(all, events);
        if (!read.bytes.empty()) {
            any_byte = true;
            last_byte = now;
            pending_join += read.bytes;
            join_at = now;
        }
        input += read.bytes;
    }
    now += std::chrono::seconds(1);
    append(all, decoder.elapse(now));
    if (decoder.deadline()) fault("bytes held at the end");
    for (const InputEvent& e : all) check_event(e);
    if (!pending_join.empty()) append(all_joined, joined.feed(pending_join, join_at));
    append(all_joined, joined.elapse(now));
    if (!same(all, all_joined)) fault("reads within the gap decode unlike one read");

    // Control bytes are never swallowed by what came before them.
    std::size_t ctrl_c = 0;
    std::size_t line_ends = 0;
    for (const char byte : input) {
        if (byte == '\x03') ++ctrl_c;
        if (byte == '\r' || byte == '\n') ++line_ends;
    }
    std::size_t leaves = 0;
    std::size_t enters = 0;
    for (const InputEvent& e : all) {
        if (e.kind == InputEvent::Kind::leave) ++leaves;
        if (same(e, {InputEvent::Kind::character, 13})) ++enters;
    }
    if (leaves != ctrl_c) fault("a Ctrl+C swallowed");
    if (enters < line_ends) fault("an Enter swallowed");

    // Without Esc, every ASCII byte comes out as itself, and no named key.
    if (input.find('\x1b') == std::string::npos) {
        Events expected;
        for (const char byte : input) {
            InputEvent e{InputEvent::Kind::character};
            if (static_cast<unsigned char>(byte) < 0x80 && plain_event(static_cast<unsigned char>(byte), e)) {
                expected.push_back(e);
            }
        }
        Events ascii;
        for (const InputEvent& e : all) {
            if (e.kind == InputEvent::Kind::key || e.kind == InputEvent::Kind::stop_key)
                fault("a named key without Esc");
            if (is_ascii_event(e)) ascii.push_back(e);
        }
        if (!same(ascii, expected)) fault("ASCII lost or changed without Esc");
    }
    return 0;
}
