/*
 * Writes a program day and a time of day as text by first carrying excess time into the day, then
 * working out that day's calendar date. Both text functions reach the date through calendar_date,
 * which rebases the day to 1970 for civil_from_days.
 */
#include "main/export/event_time.h"

#include <cstdio>

namespace qvr::exports {

namespace {

// Days from 1 January 1970 to 1 January 1980, which is program day 1.
constexpr std::int64_t kUnixDaysAtProgramDayOne = 3652;

// The civil date of a count of days since 1 January 1970 (proleptic Gregorian calendar).
CalendarDate civil_from_days(std::int64_t z) {
  // Moves day 0 to 1 March of year 0, so a leap day falls at the end of its counted year. Program
  // day 5279 arrives as 8930 and becomes 728398: era 4, year of era 394, day of year 105, mp 3,
  // hence 14 June 1994.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

}  // namespace

CalendarDate calendar_date(std::int32_t program_day) {
  return civil_from_days(static_cast<std::int64_t>(program_day) - 1 + kUnixDaysAtProgramDayOne);
}

std::string iso_moment(std::int32_t program_day, std::int32_t hundredths) {
  const std::int64_t total = static_cast<std::int64_t>(program_day) * 8'640'000 + hundredths;
  // Division rounds toward zero, so a negative total is shifted first: -1 gives day -1 and h
  // 8639999.
  const std::int64_t day = total >= 0 ? total / 8'640'000 : (total - 8'639'999) / 8'640'000;
  const std::int64_t h = total - day * 8'640'000;
  const CalendarDate date = calendar_date(static_cast<std::int32_t>(day));
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%02d", date.year, date.month,
                date.day, static_cast<int>(h / 360000), static_cast<int>(h / 6000 % 60),
                static_cast<int>(h / 100 % 60), static_cast<int>(h % 100));
  return text;
}

std::string record_moment(std::int32_t program_day, std::int32_t hundredths,
                          std::int64_t microseconds_after) {
  constexpr std::int64_t kMicrosecondsPerDay = 86'400'000'000;
  std::int64_t day = program_day;
  std::int64_t us = static_cast<std::int64_t>(hundredths) * 10'000 + microseconds_after;
  // Hundredths 8639999 plus 20000 microseconds passes midnight: the day goes up by one and 10000
  // microseconds remain.
  day += us >= 0 ? us / kMicrosecondsPerDay : (us - kMicrosecondsPerDay + 1) / kMicrosecondsPerDay;
  us -= (day - program_day) * kMicrosecondsPerDay;
  const CalendarDate date = calendar_date(static_cast<std::int32_t>(day));
  char text[48];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d,%02d:%02d:%02d.%06d", date.day, date.month,
                date.year, static_cast<int>(us / 3'600'000'000),
                static_cast<int>(us / 60'000'000 % 60), static_cast<int>(us / 1'000'000 % 60),
                static_cast<int>(us % 1'000'000));
  return text;
}

}  // namespace qvr::exports
