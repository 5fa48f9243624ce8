// The system clock: a steady clock for seconds() and the local wall clock for the time of day
// and the date. Waiting is not done here; it happens in the input source's event wait.
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace qvr::platform {

class RealClock final : public Clock {
 public:
  RealClock();
  double seconds() const override;
  std::int32_t time_of_day_hundredths() const override;
  CalendarDate date() const override;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace qvr::platform
