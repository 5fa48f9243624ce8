// A clock for tests and scripted runs: it stands still until the program waits, and a wait
// moves it forward at once by the time waited. seconds(), the time of day and the date move
// together, so a wait across midnight changes the date.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "platform/clock.h"

namespace qvr::platform {

struct DateTime {
  CalendarDate date;
  std::int32_t time_of_day_hundredths = 0;
};

// Parses "YYYY-MM-DD HH:MM:SS" (a real calendar date; hours 0-23).
Result<DateTime> parse_date_time(std::string_view text);

class VirtualClock final : public Clock {
 public:
  // Starts at 06 Dec 1994 12:00:00, a fixed moment so that scripted runs repeat exactly.
  VirtualClock();
  explicit VirtualClock(const DateTime& start);

  double seconds() const override;
  std::int32_t time_of_day_hundredths() const override;
  CalendarDate date() const override;

  // Moves the clock forward (negative values are ignored: time never runs backwards).
  void advance(double seconds);
  // Sets the wall clock; seconds() keeps counting from where it was.
  void set_date_time(const DateTime& moment);

 private:
  // Time is kept in whole microseconds so that repeated small waits add up exactly.
  std::int64_t elapsed_microseconds_ = 0;
  std::int64_t start_day_ = 0;                  // days since 1970-01-01 at elapsed 0
  std::int64_t start_of_day_microseconds_ = 0;  // time of day at elapsed 0
};

}  // namespace qvr::platform
