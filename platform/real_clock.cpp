/*
 * Reads the system's clocks: seconds() measures from construction on the steady clock, so changes
 * to the wall clock do not disturb it, while the time of day and the date are both taken from
 * local_now.
 */
#include "platform/real_clock.h"

#include <ctime>

namespace qvr::platform {

namespace {

struct LocalNow {
  std::tm fields{};
  long microseconds = 0;
};

LocalNow local_now() {
  // One reading supplies both the whole seconds and the fraction, so they belong to the same
  // instant.
  const auto now = std::chrono::system_clock::now();
  const auto since_epoch = now.time_since_epoch();
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  LocalNow result;
  result.microseconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(since_epoch - whole).count());
  const std::time_t t = static_cast<std::time_t>(whole.count());
#ifdef _WIN32
  localtime_s(&result.fields, &t);
#else
  localtime_r(&t, &result.fields);
#endif
  return result;
}

}  // namespace

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

double RealClock::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::int32_t RealClock::time_of_day_hundredths() const {
  const LocalNow now = local_now();
  // A leap second (tm_sec 60) is folded into second 59 so the value stays below one day.
  const int second = now.fields.tm_sec > 59 ? 59 : now.fields.tm_sec;
  // The last value of a day is 8639999, from 86399 seconds and 99 hundredths.
  return static_cast<std::int32_t>((now.fields.tm_hour * 3600 + now.fields.tm_min * 60 + second) *
                                       100 +
                                   now.microseconds / 10000);
}

CalendarDate RealClock::date() const {
  const LocalNow now = local_now();
  // tm_year counts from 1900 and tm_mon from 0.
  return CalendarDate{now.fields.tm_year + 1900, now.fields.tm_mon + 1, now.fields.tm_mday};
}

}  // namespace qvr::platform
