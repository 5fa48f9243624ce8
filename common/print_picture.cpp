/*
 * Formats values through picture strings in which runs of # (with an optional + and point), !, &
 * and pairs of backslashes mark fields and other characters are literal text. print_picture walks
 * the picture, lets scan_numeric decide whether a number field starts at a position, and hands the
 * values out in order, one to a field. format_digits is a separate path for a picture that is one
 * number as a whole; it shares only rounded_digits.
 */
#include "common/print_picture.h"

#include <cmath>
#include <cstdio>

namespace qvr {
namespace {

struct NumericField {
  std::size_t length = 0;  // characters of the picture it covers
  int before_point = 0;    // "#" positions in front of the point (a leading "+" not counted)
  int after_point = 0;
  bool has_point = false;
  bool plus_sign = false;
};

// Digits of |value| rounded to `decimals`, halves away from zero: whole part and fraction.
std::string rounded_digits(double magnitude, int decimals) {
  double scale = std::pow(10.0, decimals);
  double scaled = std::floor(magnitude * scale + 0.5);
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", scaled);
  std::string digits(buffer);
  if (decimals == 0) return digits;
  if (digits.size() <= static_cast<std::size_t>(decimals)) {
    // Pads so that one digit stays in front of the point: 0.05 with two decimals is 5, then 005,
    // then 0.05.
    digits = std::string(static_cast<std::size_t>(decimals) + 1 - digits.size(), '0') + digits;
  }
  return digits.substr(0, digits.size() - decimals) + "." + digits.substr(digits.size() - decimals);
}

// Scans a numeric field starting at picture[pos]; length 0 when there is none.
NumericField scan_numeric(std::string_view picture, std::size_t pos) {
  NumericField field;
  std::size_t i = pos;
  if (i < picture.size() && picture[i] == '+') {
    std::size_t next = i + 1;
    // A plus belongs to a field only when # or .# follows; otherwise the length stays 0 and
    // print_picture copies the plus as text.
    bool digit_follows =
        next < picture.size() &&
        (picture[next] == '#' ||
         (picture[next] == '.' && next + 1 < picture.size() && picture[next + 1] == '#'));
    if (!digit_follows) return field;
    field.plus_sign = true;
    ++i;
  }
  if (i < picture.size() && picture[i] == '.' &&
      !(i + 1 < picture.size() && picture[i + 1] == '#')) {
    return NumericField{};
  }
  if (i >= picture.size() || (picture[i] != '#' && picture[i] != '.')) return NumericField{};
  while (i < picture.size() && picture[i] == '#') {
    ++field.before_point;
    ++i;
  }
  if (i < picture.size() && picture[i] == '.') {
    field.has_point = true;
    ++i;
    while (i < picture.size() && picture[i] == '#') {
      ++field.after_point;
      ++i;
    }
  }
  // For +##.# the length is 5, with two positions before the point and one after; a point right
  // behind ## belongs to the field even with no # after it.
  field.length = i - pos;
  return field;
}

std::string format_number(const NumericField& field, double value) {
  bool negative = value < 0;
  std::string digits = rounded_digits(std::fabs(value), field.after_point);
  // A value that rounds to zero loses its minus, so -0.001 in #.## prints 0.00.
  if (negative && digits.find_first_not_of("0.") == std::string::npos) negative = false;
  std::size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : digits.substr(point);
  if (field.has_point && field.after_point == 0) fraction = ".";
  std::string sign;
  if (field.plus_sign) {
    sign = negative ? "-" : "+";
  } else if (negative) {
    sign = "-";
  }
  // A zero in front of the point is shown only when a digit position is left for it (a minus
  // sign without the field's own "+" takes one of the positions).
  if (whole == "0" && field.has_point) {
    // In ##.## the value -0.5 keeps its zero as -0.50; in #.## the sign uses the only position and
    // the result is -.50.
    int room = field.before_point - (negative && !field.plus_sign ? 1 : 0);
    if (room < 1) whole.clear();
  }
  std::string body = sign + whole + fraction;
  std::size_t width = field.length;
  // A number too wide for its field is shown in full behind a % instead of being cut: 123 in ##
  // gives %123.
  if (body.size() > width) return "%" + sign + (whole.empty() ? "0" : whole) + fraction;
  return std::string(width - body.size(), ' ') + body;
}

std::string format_text(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string number_as_text(const PictureValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", std::get<double>(value));
  return buffer;
}

double text_as_number(const PictureValue& value) {
  // A text value given to a number field counts as 0; its characters are not parsed.
  if (const auto* number = std::get_if<double>(&value)) return *number;
  return 0;
}

bool picture_has_field(std::string_view picture) {
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] == '!' || picture[i] == '&') return true;
    if (picture[i] == '\\' && picture.find('\\', i + 1) != std::string_view::npos) return true;
    if (scan_numeric(picture, i).length > 0) return true;
  }
  return false;
}

}  // namespace

std::string print_picture(std::string_view picture, std::initializer_list<PictureValue> values) {
  std::string out;
  auto next = values.begin();
  // Without this test a picture holding no field would never use up a value, and the loop below
  // would not end.
  if (!picture_has_field(picture)) return std::string(picture);
  for (;;) {
    for (std::size_t i = 0; i < picture.size();) {
      char c = picture[i];
      NumericField numeric = scan_numeric(picture, i);
      bool is_text_field = c == '!' || c == '&' ||
                           (c == '\\' && picture.find('\\', i + 1) != std::string_view::npos);
      if (numeric.length == 0 && !is_text_field) {
        out += c;
        ++i;
        continue;
      }
      // The values have run out: literal text in front of this field is already written, and the
      // rest of the picture is dropped.
      if (next == values.end()) return out;
      if (numeric.length > 0) {
        out += format_number(numeric, text_as_number(*next));
        i += numeric.length;
      } else if (c == '!') {
        out += format_text(number_as_text(*next), 1);
        ++i;
      } else if (c == '&') {
        out += number_as_text(*next);
        ++i;
      } else {
        std::size_t close = picture.find('\\', i + 1);
        // Both backslashes count towards the width, so a pair with two blanks between them is four
        // characters wide.
        out += format_text(number_as_text(*next), close - i + 1);
        i = close + 1;
      }
      ++next;
    }
    // With values left the picture starts again from its beginning, so 1 and 2 through "#, " give
    // "1, 2, ".
    if (next == values.end()) return out;
  }
}

std::string print_picture(std::string_view picture, double value) {
  return print_picture(picture, {PictureValue{value}});
}

std::string format_digits(std::string_view picture, double value) {
  std::size_t point = picture.find('.');
  int decimals = point == std::string_view::npos ? 0 : static_cast<int>(picture.size() - point - 1);
  std::string whole_picture(picture.substr(0, point));
  // Digits required in front of the point: the "0" positions counted from the point.
  std::size_t first_zero = whole_picture.find('0');
  // In ##0.0 the first zero is at index 2 of 3, so one whole digit is required; 000 requires three
  // and turns 7 into 007.
  std::size_t min_whole = first_zero == std::string::npos ? 0 : whole_picture.size() - first_zero;
  bool negative = value < 0;
  std::string digits = rounded_digits(std::fabs(value), decimals);
  std::string whole = decimals > 0 ? digits.substr(0, digits.find('.')) : digits;
  std::string fraction = decimals > 0 ? digits.substr(digits.find('.')) : "";
  if (negative && digits.find_first_not_of("0.") == std::string::npos) negative = false;
  if (whole == "0" && min_whole == 0) whole.clear();
  while (whole.size() < min_whole) whole = "0" + whole;
  std::string body = (negative ? "-" : "") + whole + fraction;
  // A result wider than the picture is returned whole, with no % mark: -5 through 000 gives -005.
  if (body.size() >= picture.size()) return body;
  return std::string(picture.size() - body.size(), ' ') + body;
}

}  // namespace qvr
