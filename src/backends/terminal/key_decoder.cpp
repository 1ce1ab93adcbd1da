#include "backends/terminal/key_decoder.h"

#include <utility>

#include "backends/terminal/key_sequences.h"
#include "console/utf8.h"

namespace korvela {

namespace {

constexpr char esc = '\x1b';

// What the bytes at the front decode to.  A length of 0 means they may be
// the start of something longer: wait for more bytes (or the quiet gap).
struct Step {
    std::size_t length = 0;
    std::optional<InputEvent> event;
};

constexpr InputEvent character(char32_t ch) { return {InputEvent::Kind::character, ch}; }

bool is_parameter_byte(char b) { return b >= 0x30 && b <= 0x3f; }
bool is_intermediate_byte(char b) { return b >= 0x20 && b <= 0x2f; }
bool is_final_byte(char b) { return b >= 0x40 && b <= 0x7e; }

// bytes[0] is at least 0x80.  A malformed sequence is dropped (up to the
// byte that broke it); a C1 control is no key.
Step decode_utf8(std::string_view bytes) {
    const utf8::Decoded decoded = utf8::decode(bytes);
    if (decoded.kind == utf8::Decoded::Kind::incomplete) return {};
    const bool c1_control = decoded.value >= 0x80 && decoded.value <= 0x9f;
    if (decoded.kind == utf8::Decoded::Kind::malformed || c1_control) return {decoded.length, std::nullopt};
    return {decoded.length, character(decoded.value)};
}

// The number before the first ";" (1 when empty); nothing when the
// parameters are not plain numbers (private modes, mouse reports).
std::optional<int> first_number(std::string_view parameters) {
    int number = 0;
    bool any_digit = false;
    bool in_first = true;
    for (const char b : parameters) {
        if (b == ';') {
            in_first = false;
        } else if (b >= '0' && b <= '9') {
            if (in_first) {
                if (number > 9999) return std::nullopt;
                number = number * 10 + (b - '0');
                any_digit = true;
            }
        } else {
            return std::nullopt;
        }
    }
    return any_digit ? number : 1;
}

// bytes start with ESC and the introducer.
Step decode_sequence(std::string_view bytes, std::string_view introducer) {
    const std::size_t start = 1 + introducer.size();
    std::size_t i = start;
    while (i < bytes.size() && is_parameter_byte(bytes[i])) ++i;
    const std::size_t parameters_end = i;
    // rxvt ends modified keys with $ (Shift), ^ (Ctrl) or @ (both); '$' would
    // otherwise read as an intermediate byte.
    const bool rxvt_final = i < bytes.size() && bytes[i] == '$' && introducer == "[";
    if (!rxvt_final) {
        while (i < bytes.size() && is_intermediate_byte(bytes[i])) ++i;
    }
    if (i >= bytes.size()) return {};                                       // more to come, or the quiet gap ends it
    if (!rxvt_final && !is_final_byte(bytes[i])) return {i, std::nullopt};  // cut off by another byte
    const std::size_t length = i + 1;
    if (parameters_end != i) return {length, std::nullopt};  // intermediates: not a key
    char final_byte = bytes[i];
    if (introducer == "[" && (final_byte == '$' || final_byte == '^' || final_byte == '@')) final_byte = '~';
    const std::string_view parameters = bytes.substr(start, parameters_end - start);
    // SS3 parameters are only ever modifiers.
    const std::optional<int> number = introducer == "O" ? std::optional<int>{1} : first_number(parameters);
    if (!number) return {length, std::nullopt};
    return {length, lookup_key_sequence({introducer, *number, final_byte})};
}

Step decode_escape(std::string_view bytes) {
    constexpr InputEvent esc_key = character(27);
    if (bytes.size() < 2) return {};
    const char next = bytes[1];
    if (next == '[') {
        if (bytes.size() < 3) return {};
        if (bytes[2] == '[') {
            if (bytes.size() < 4) return {};
            if (!is_final_byte(bytes[3])) return {3, std::nullopt};  // cut off by another byte
            return {4, lookup_key_sequence({"[[", 1, bytes[3]})};
        }
        return decode_sequence(bytes, "[");
    }
    if (next == 'O') return decode_sequence(bytes, "O");
    if (next == esc) {
        // rxvt sends Alt+key as ESC before the key's own sequence; any other
        // ESC ESC is two presses of Esc.
        if (bytes.size() < 3) return {};
        if (bytes[2] != '[' && bytes[2] != 'O') return {1, esc_key};
        const Step inner = decode_escape(bytes.substr(1));
        if (inner.length == 0) return {};
        return {inner.length + 1, inner.event};
    }
    if (static_cast<unsigned char>(next) < 0x20) return {1, esc_key};       // Esc, then a control key
    if (static_cast<unsigned char>(next) < 0x80) return {2, std::nullopt};  // Alt+key: not a character
    const Step inner = decode_utf8(bytes.substr(1));
    if (inner.length == 0) return {};
    return {inner.length + 1, std::nullopt};
}

Step decode_at(std::string_view bytes) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    switch (b) {
        case 0x03: return {1, InputEvent{InputEvent::Kind::leave}};  // Ctrl+C
        case 0x08:
        case 0x7f: return {1, character(8)};
        case 0x09: return {1, character(9)};
        case 0x0a:
        case 0x0d: return {1, character(13)};
        case 0x1b: return decode_escape(bytes);
        default: break;
    }
    if (b < 0x20) return {1, std::nullopt};  // other control keys mean nothing here
    if (b < 0x80) return {1, character(b)};
    return decode_utf8(bytes);
}

}  // namespace

std::vector<InputEvent> KeyDecoder::feed(std::string_view bytes, MonotonicClock::time_point now) {
    std::vector<InputEvent> out;
    if (!held_.empty() && now - last_byte_ >= quiet_gap) settle(out);
    if (!bytes.empty()) {
        held_.append(bytes);
        last_byte_ = now;
    }
    decode_complete(out);
    return out;
}

std::vector<InputEvent> KeyDecoder::elapse(MonotonicClock::time_point now) {
    std::vector<InputEvent> out;
    if (!held_.empty() && now - last_byte_ >= quiet_gap) settle(out);
    return out;
}

bool KeyDecoder::take_redraw_request() { return std::exchange(redraw_asked_, false); }

std::optional<MonotonicClock::time_point> KeyDecoder::deadline() const {
    if (held_.empty()) return std::nullopt;
    return last_byte_ + quiet_gap;
}

void KeyDecoder::decode_complete(std::vector<InputEvent>& out) {
    const std::string_view view = held_;
    std::size_t pos = 0;
    while (pos < view.size()) {
        const Step step = decode_at(view.substr(pos));
        if (step.length == 0) break;
        if (step.event) out.push_back(*step.event);
        if (step.length == 1 && view[pos] == redraw_key) redraw_asked_ = true;
        pos += step.length;
    }
    held_.erase(0, pos);
}

// The quiet gap has passed: an Esc that nothing followed is the Esc key;
// anything else still held is a sequence cut short, and is dropped.
void KeyDecoder::settle(std::vector<InputEvent>& out) {
    while (!held_.empty()) {
        if (held_[0] == esc && (held_.size() == 1 || held_[1] == esc)) {
            out.push_back(character(27));
            held_.erase(0, 1);
            decode_complete(out);
        } else {
            held_.clear();
        }
    }
}

}  // namespace korvela
