// The numbers of the ASCII file, appended to the text being written: fixed point with one or
// three decimals ("%.1f", "%.3f") and whole numbers ("%u", "%d"). std::to_chars gives the
// same correctly rounded digits as the formatted-output functions without their parsing,
// locale and temporary strings; an export writes millions of them.
#pragma once

#include <string>

namespace qvr::ascii {

// value with `decimals` digits after the point, rounded to nearest (ties to even on the exact
// binary value), "-" before negative numbers and negative zero, as "%.*f" writes it.
void append_fixed(std::string& out, double value, int decimals);
void append_whole(std::string& out, long long value);

}  // namespace qvr::ascii
