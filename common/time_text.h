// Times of day in hundredths of a second since midnight, and their texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvr {

inline constexpr std::int32_t kHundredthsPerDay = 24 * 360000;

// "hh:mm:ss." followed by the last two digits of the hundredths count written in decimal
// (a single digit when the count is below 10): 123456 gives "00:20:34.56", 5 "00:00:00.5".
// Screens that show only hours, minutes and seconds take the first 8 characters.
std::string time_text(std::int32_t hundredths);

// "hh:mm:ss" (the first 8 characters of time_text).
std::string time_text_seconds(std::int32_t hundredths);

// Hundredths of a time text "h", "h:m" or "h:m:s"; missing parts count as 0.
std::int32_t hundredths_from_text(std::string_view text);

// Two upper-case hexadecimal digits with a leading zero (0..255; other values are masked).
std::string hex_byte(int value);

}  // namespace qvr
