#pragma once

#include <string>
#include <string_view>

// Numbers as text, both ways, within the console's single-precision range.

namespace korvela {

// A sign place (blank or "-") and the digits; a value that is not whole gets
// up to 7 significant digits and no zero before the point: 0.5 gives " .5".
std::string format_number(double value);

struct EntryValue {
    double value = 0;  // a single-precision value, never infinite or NaN
    bool too_large =
        false;  // the entry named a number beyond the range; value then holds the largest one, with its sign
};

// The number an entry stands for: blanks, tabs and line feeds skipped, then
// &H / &O / &Q / &B / & followed by digits of that base, or a sign, digits,
// point, digits and an E or D exponent.  Reading stops at the first character
// that does not fit; no digits give 0.
EntryValue read_number(std::string_view entry);

}  // namespace korvela
