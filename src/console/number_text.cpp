/*
 * Turns numbers into their displayed digits and typed entries into single-precision values.
 * Reading skips leading white space, then branches on "&" to a digit loop for bases 2, 8 and 16,
 * or to a decimal scanner that rebuilds the entry in a form strtod accepts. Both routes end in the
 * same range check, except where a zero or an overflow is already settled. Formatting clamps to
 * the same range first, then prints with snprintf and trims the result.
 */
#include "console/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvela {

namespace {

constexpr double largest = FLT_MAX;
constexpr int significant_digits = 7;

// Rounds to single precision, or replaces a value out of range by the largest one with the same
// sign and sets too_large. The range is checked first because a double too big for a float has no
// defined conversion.
EntryValue limited(double value) {
    if (!std::isfinite(value) || std::fabs(value) > largest) return {std::copysign(largest, value), true};
    return {static_cast<double>(static_cast<float>(value)), false};
}

int digit_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
    // Larger than any base used here, so a character that is no digit ends the reading just as a
    // digit too high for the base does.
    return 99;
}

// The text comes without its "&". A missing base letter means octal, so 17 gives 1 * 8 + 7 = 15,
// while HFF gives 15 * 16 + 15 = 255. No digits give 0.
EntryValue read_based(std::string_view text) {
    int base = 8;
    if (!text.empty()) {
        switch (text.front()) {
            case 'H':
            case 'h':
                base = 16;
                text.remove_prefix(1);
                break;
            case 'O':
            case 'o':
            case 'Q':
            case 'q':
                base = 8;
                text.remove_prefix(1);
                break;
            case 'B':
            case 'b':
                base = 2;
                text.remove_prefix(1);
                break;
            default: break;
        }
    }
    double value = 0;
    for (char ch : text) {
        const int digit = digit_value(ch);
        if (digit >= base) break;
        value = value * base + digit;
        // Stops as soon as the range is passed, so a long run of digits cannot drive the value to
        // infinity.
        if (value > largest) return {largest, true};
    }
    return limited(value);
}

EntryValue read_decimal(std::string_view text) {
    std::size_t pos = 0;
    std::string canonical;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-') canonical.push_back('-');
        ++pos;
    }
    bool any_digit = false;
    // Counts so that the value lies below ten to this power: 123 gives 3, 0.005 gives -2.
    long long magnitude = 0;  // decimal exponent of the leading digit, for telling overflow from underflow
    bool leading_zeros = true;
    std::string digits;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        any_digit = true;
        if (leading_zeros && text[pos] == '0') {
            ++pos;
            continue;
        }
        leading_zeros = false;
        digits.push_back(text[pos++]);
        ++magnitude;
    }
    std::string fraction;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            any_digit = true;
            if (leading_zeros && text[pos] == '0') --magnitude;
            if (text[pos] != '0') leading_zeros = false;
            fraction.push_back(text[pos++]);
        }
    }
    // A lone sign, a lone point or an exponent with nothing before it ends here as 0.
    if (!any_digit) return {0, false};
    long long exponent = 0;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
        ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Further digits are read but no longer counted, which keeps the exponent at 9,999,999
            // at most and far from overflow.
            if (exponent < 1'000'000) exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        if (negative) exponent = -exponent;
    }
    if (leading_zeros) return {0, false};  // only zeros
    // Missing halves become "0" and D becomes e: -.5D2 is handed to strtod as -0.5e2 and gives
    // -50.
    canonical += digits.empty() ? "0" : digits;
    canonical += '.';
    canonical += fraction.empty() ? "0" : fraction;
    canonical += 'e';
    canonical += std::to_string(exponent);
    // strtod and printf rather than the floating-point from_chars/to_chars,
    // which not every standard library has; in the "C" locale the program
    // runs in they read and write the same digits, correctly rounded.
    errno = 0;
    const double value = std::strtod(canonical.c_str(), nullptr);
    if (errno == ERANGE) {
        // ERANGE covers both ends of the double range, and the two lie so far apart that the sign
        // of this sum tells them apart: 1E999 has 1 + 999 and is too large, 1E-999 has 1 - 999 and
        // counts as 0.
        if (magnitude + exponent > 0) return {canonical.front() == '-' ? -largest : largest, true};
        return {0, false};
    }
    return limited(value);
}

}  // namespace

std::string format_number(double value) {
    if (!std::isfinite(value)) value = std::isnan(value) ? 0 : std::copysign(largest, value);
    const float single = static_cast<float>(std::clamp(value, -largest, largest));
    const float magnitude = std::fabs(single);
    std::string text = single < 0 ? "-" : " ";
    // Never an exponent: a number is its digits.  A whole value shows the
    // single value's exact digits, one that is not whole up to 7 significant
    // digits.
    char digits[128];
    int written = 0;
    if (magnitude == std::floor(magnitude)) {
        written = std::snprintf(digits, sizeof digits, "%.0f", static_cast<double>(magnitude));
    } else {
        // The magnitude is not zero here, since zero is whole, so the logarithm is finite. For
        // 1234.5 leading is 3 and 3 decimals are printed; for 0.05 it is -2 and 8 are printed,
        // keeping 7 significant digits.
        const int leading = static_cast<int>(std::floor(std::log10(magnitude)));
        const int decimals = std::max(significant_digits - 1 - leading, 0);
        written = std::snprintf(digits, sizeof digits, "%.*f", decimals, static_cast<double>(magnitude));
    }
    std::string_view shown(digits,
                           static_cast<std::size_t>(std::clamp(written, 0, static_cast<int>(sizeof digits) - 1)));
    // Only digits after a point are trimmed, so 100 keeps its zeros. 1234.500 becomes 1234.5, and
    // a value that rounds to 2.000000 loses its point as well.
    if (shown.find('.') != std::string_view::npos) {
        shown.remove_suffix(shown.size() - 1 - shown.find_last_not_of('0'));
        if (shown.back() == '.') shown.remove_suffix(1);
    }
    if (shown.size() > 1 && shown[0] == '0' && shown[1] == '.') shown.remove_prefix(1);
    text += shown;
    return text;
}

EntryValue read_number(std::string_view entry) {
    std::size_t pos = 0;
    while (pos < entry.size() && (entry[pos] == ' ' || entry[pos] == '\t' || entry[pos] == '\n')) ++pos;
    entry.remove_prefix(pos);
    // The "&" must come first after the white space: -&H10 goes to read_decimal, which finds no
    // digit after the sign and gives 0.
    if (!entry.empty() && entry.front() == '&') return read_based(entry.substr(1));
    return read_decimal(entry);
}

}  // namespace korvela
