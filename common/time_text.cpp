/*
 * Splits a count of hundredths into clock fields by integer division and remainder for the texts,
 * and goes back by reading the pieces between colons with basic_val and weighting them as hours,
 * minutes and seconds.
 */
#include "common/time_text.h"

#include "common/basic_text.h"

namespace qvr {
namespace {

std::string two_digits(std::int32_t value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::string time_text(std::int32_t hundredths) {
  std::string count = std::to_string(hundredths);
  std::string last_two = count.size() > 2 ? count.substr(count.size() - 2) : count;
  return time_text_seconds(hundredths) + "." + last_two;
}

std::string time_text_seconds(std::int32_t hundredths) {
  return two_digits(hundredths / 360000) + ":" + two_digits((hundredths % 360000) / 6000) + ":" +
         two_digits((hundredths % 6000) / 100);
}

std::int32_t hundredths_from_text(std::string_view text) {
  double parts[3] = {0, 0, 0};
  std::size_t start = 0;
  // start may equal the size, so a trailing colon as in "14:" reads one empty last piece; text
  // after a third colon is ignored.
  for (int i = 0; i < 3 && start <= text.size(); ++i) {
    std::size_t colon = text.find(':', start);
    std::string_view piece =
        text.substr(start, colon == std::string_view::npos ? text.npos : colon - start);
    parts[i] = basic_val(piece);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  double total = parts[0] * 360000 + parts[1] * 6000 + parts[2] * 100;
  return static_cast<std::int32_t>(total);
}

std::string hex_byte(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Keeps both table indexes within 0 to 15, for negative values too.
  value &= 0xFF;
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace qvr
