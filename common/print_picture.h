// Print pictures: a format text applied to numbers and texts.
//
// In a picture, a numeric field is a run of "#" digit positions with at most one "." (the
// decimal point), optionally led by "+" (always show the sign). Numbers are rounded to the
// field's decimals (halves away from zero) and right-aligned; a minus sign takes a digit
// position unless the field has its "+"; a zero is written in front of the point when the
// field has room for it. A number that does not fit is written in full after a "%".
// "\" + n blanks + "\" is a text field of n + 2 characters (left-aligned, cut or padded),
// "!" a one-character text field and "&" a text field of the text's own length. Every other
// character is copied. Values fill the fields from left to right; output stops at the first
// field that has no value left, and a picture whose fields are used up while values remain
// starts again.
//
// A second kind of picture is used for the analyzer's setup values: "#" an optional digit, "0"
// a digit always shown ("#0.00", "##0.0", "####0", "0.0"); see format_digits.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace qvr {

using PictureValue = std::variant<double, std::string>;

std::string print_picture(std::string_view picture, std::initializer_list<PictureValue> values);
std::string print_picture(std::string_view picture, double value);

// "#" optional digit, "0" digit always shown, "." point; right-aligned in the picture's width,
// rounded (halves away from zero), "-" in front of the digits of a negative number. A number
// that does not fit is written in full.
std::string format_digits(std::string_view picture, double value);

}  // namespace qvr
