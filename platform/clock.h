// The program's clock: time of day, date, a monotonic seconds clock and waiting.
//
// Two backends: RealClock (the system clock; waits block in the presenter's event wait) and
// VirtualClock (tests: time moves only when the program waits, so a 965 s time-out costs no
// real time). Nothing above the platform layer reads the system time directly.
#pragma once

#include <cstdint>

namespace qvr::platform {

struct CalendarDate {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary start, monotonic, resolution 0.05 s or better.
  virtual double seconds() const = 0;
  // Local time of day in hundredths of a second since midnight (0 .. 8 639 999).
  virtual std::int32_t time_of_day_hundredths() const = 0;
  // Local calendar date.
  virtual CalendarDate date() const = 0;
};

}  // namespace qvr::platform
