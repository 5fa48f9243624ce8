// The number <-> text conversions the screens and files of the package are built around.
//
// number_text writes a single-precision value the way the program's messages and value
// pictures expect: a leading blank for a value >= 0 ("-" otherwise), at most 7 significant
// digits, no zero in front of the decimal point (" .5"), and an exponent form for very small
// and very large magnitudes (" 8.333333E-03", " 1.234568E+07").
//
// text_value reads the number at the start of a text: leading blanks are skipped, then an
// optional sign, digits with an optional decimal point and an optional exponent; reading stops
// at the first character that does not belong to the number. A text without a number is 0.
#pragma once

#include <string>
#include <string_view>

namespace qvr {

std::string number_text(double value);

// Whole numbers in messages: " 5", "-5".
std::string number_text(long value);

double basic_val(std::string_view text);

}  // namespace qvr
