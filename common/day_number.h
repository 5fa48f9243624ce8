// Day numbers and their date texts.
//
// The program counts days from 1 January 1980 (day 1); the analyzer counts from 1 January
// 1986 (day 0), so analyzer day + 2193 = program day. Date texts are "mm/dd/yy".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvr {

inline constexpr std::int32_t kAnalyzerToProgramDays = 2193;

// Day numbers from outside data (event records, remote replies, graph files) can be any
// 32-bit value: the sum is taken in 64 bits, where it cannot overflow.
inline constexpr std::int64_t program_day_from_analyzer(std::int64_t analyzer_day) {
  return analyzer_day + kAnalyzerToProgramDays;
}

// True for leap years (four-digit year).
bool is_leap_year(int year);
// Days in a month (1..12) of a four-digit year; 0 for a month out of range.
int days_in_month(int month, int year);

// "mm/dd/yy" of a program day number; any 64-bit value gives a text of that form.
std::string date_text(std::int64_t program_day);

// Program day number of a calendar date given with a four-digit year (1980 and later).
std::int32_t day_number(int month, int day, int year);

// Program day number of a date text "m/d/yy" (month before the first "/", the day in the up
// to two characters after it, the year in the last two characters). Two-digit years 80 to 99
// are 1980 to 1999; 00 to 79 are 2000 to 2079, so that events after 1999 can be searched.
std::int32_t day_number_from_text(std::string_view text);

}  // namespace qvr
