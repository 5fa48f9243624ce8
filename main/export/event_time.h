// Event moments (program day number and hundredths of a second since midnight) as the texts
// today's tools read: ISO 8601 and the dd/mm/yyyy,hh:mm:ss.ssssss of waveform records.
#pragma once

#include <cstdint>
#include <string>

namespace qvr::exports {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
  bool operator==(const CalendarDate&) const = default;
};

// The date of a program day number (1 January 1980 is day 1).
CalendarDate calendar_date(std::int32_t program_day);

// "1994-06-14T07:12:44.31": to the hundredth, no time zone (the analyzer keeps local time).
std::string iso_moment(std::int32_t program_day, std::int32_t hundredths);

// "14/06/1994,07:12:44.310000": day first, to the microsecond; microseconds_after moves the
// moment on (into the next day when it passes midnight).
std::string record_moment(std::int32_t program_day, std::int32_t hundredths,
                          std::int64_t microseconds_after = 0);

}  // namespace qvr::exports
