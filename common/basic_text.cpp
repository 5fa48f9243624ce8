/*
 * Converts numbers to display text and back, with neither direction reporting an error. Output
 * takes its digits and exponent from one rounded scientific rendering and then places the point
 * itself; input first collects the characters that form a number and leaves the conversion to
 * strtod.
 */
#include "common/basic_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvr {

std::string number_text(double value) {
  if (value == 0 || !std::isfinite(value)) return value == 0 ? " 0" : (value > 0 ? " INF" : "-INF");
  std::string sign = value < 0 ? "-" : " ";
  // Seven significant digits, rounded; then drop trailing zeros of the mantissa.
  char buffer[32];
  // The exponent is read after rounding, so 9999999.9 becomes 1.000000e+07 and takes the exponent
  // form as " 1E+07".
  std::snprintf(buffer, sizeof buffer, "%.6e", std::fabs(value));
  std::string text(buffer);
  std::size_t e_pos = text.find('e');
  int exponent = std::atoi(text.c_str() + e_pos + 1);
  std::string digits;
  for (std::size_t i = 0; i < e_pos; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  if (exponent >= 7 || exponent < -2) {
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "E%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return sign + mantissa + exp_text;
  }
  std::string out;
  if (exponent >= 0) {
    std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      // Zeros dropped from the mantissa come back here: 1200 has digits 12 and exponent 3, so two
      // zeros fill the four whole places.
      out = digits + std::string(whole - digits.size(), '0');
    } else {
      out = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    // Only exponents -1 and -2 get here; 0.05 has digits 5 and exponent -2, giving .05 with one
    // zero after the point.
    out = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return sign + out;
}

std::string number_text(long value) { return (value < 0 ? "" : " ") + std::to_string(value); }

double basic_val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool any_digit = false;
  bool point = false;
  while (i < text.size()) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      any_digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
    ++i;
  }
  if (!any_digit) return 0;
  // An exponent only counts when digits follow it.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    // D is rewritten as e because strtod does not know it: 1.5D2 becomes 1.5e2, which is 150,
    // while 12E stays 12.
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    std::size_t digits_start = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
      exponent += text[j++];
    if (j > digits_start) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace qvr
