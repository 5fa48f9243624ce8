/*
 * Simulates a wall clock from two parts: a count of elapsed microseconds and a base saying which
 * day and time of day held when that count was zero. advance() grows the count, set_date_time()
 * rewrites the base, and the readers add both parts and split the sum at day boundaries. Day
 * numbers come from the std::chrono calendar, so month lengths and leap years need no code here.
 * The parser turns text into the same DateTime that the constructor and set_date_time() take.
 */
#include "platform/virtual_clock.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace qvr::platform {

namespace {

constexpr std::int64_t kMicrosecondsPerDay = 86'400'000'000;

std::int64_t day_number_of(const CalendarDate& date) {
  const std::chrono::year_month_day ymd{std::chrono::year{date.year},
                                        std::chrono::month{static_cast<unsigned>(date.month)},
                                        std::chrono::day{static_cast<unsigned>(date.day)}};
  return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

CalendarDate date_of_day_number(std::int64_t day) {
  const std::chrono::year_month_day ymd{
      std::chrono::sys_days{std::chrono::days{static_cast<int>(day)}}};
  return CalendarDate{static_cast<int>(ymd.year()), static_cast<int>(unsigned{ymd.month()}),
                      static_cast<int>(unsigned{ymd.day()})};
}

// Checks for digits first because from_chars would accept a leading minus and would stop quietly
// at a later non-digit. On failure out keeps its old value.
bool read_number(std::string_view text, std::size_t pos, std::size_t digits, int& out) {
  if (pos + digits > text.size()) return false;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::from_chars(text.data() + pos, text.data() + pos + digits, out);
  return true;
}

}  // namespace

Result<DateTime> parse_date_time(std::string_view text) {
  const Error bad =
      make_error("date and time must read YYYY-MM-DD HH:MM:SS, not \"" + std::string(text) + "\"");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test must come first: short-circuiting then keeps the fixed indexes inside the
  // text.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':' || !read_number(text, 0, 4, year) || !read_number(text, 5, 2, month) ||
      !read_number(text, 8, 2, day) || !read_number(text, 11, 2, hour) ||
      !read_number(text, 14, 2, minute) || !read_number(text, 17, 2, second)) {
    return bad;
  }
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  // ok() rejects dates such as 2001-02-29. Lower bounds need no test, since read_number lets no
  // sign through.
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return bad;
  // 08:09:10 gives (28800 + 540 + 10) * 100 = 2,935,000 hundredths.
  return DateTime{CalendarDate{year, month, day},
                  static_cast<std::int32_t>((hour * 3600 + minute * 60 + second) * 100)};
}

VirtualClock::VirtualClock() : VirtualClock(DateTime{CalendarDate{1994, 12, 6}, 12 * 360'000}) {}

VirtualClock::VirtualClock(const DateTime& start) { set_date_time(start); }

double VirtualClock::seconds() const { return static_cast<double>(elapsed_microseconds_) / 1e6; }

std::int32_t VirtualClock::time_of_day_hundredths() const {
  // Both terms are non-negative, so the remainder is a valid time of day: 23:59:59.50 plus 0.75 s
  // leaves 250,000 microseconds, or 25 hundredths.
  const std::int64_t in_day =
      (start_of_day_microseconds_ + elapsed_microseconds_) % kMicrosecondsPerDay;
  return static_cast<std::int32_t>(in_day / 10'000);
}

CalendarDate VirtualClock::date() const {
  return date_of_day_number(start_day_ + (start_of_day_microseconds_ + elapsed_microseconds_) /
                                             kMicrosecondsPerDay);
}

void VirtualClock::advance(double seconds) {
  if (!(seconds > 0)) return;  // also rejects NaN
  // Capped at about 100 years so that an "infinite" wait cannot overflow the counter.
  const double capped = std::min(seconds, 3.2e9);
  // Each wait is rounded by itself, so one shorter than half a microsecond adds nothing.
  elapsed_microseconds_ += static_cast<std::int64_t>(std::llround(capped * 1e6));
}

void VirtualClock::set_date_time(const DateTime& moment) {
  // Chosen so that start + elapsed lands on the requested moment now.
  const std::int64_t wanted = day_number_of(moment.date) * kMicrosecondsPerDay +
                              std::int64_t{moment.time_of_day_hundredths} * 10'000;
  const std::int64_t base = wanted - elapsed_microseconds_;
  // Rounds down, where plain division would round towards zero. A base of -1 gives day -1 and
  // 86,399,999,999 microseconds into it, which keeps the time of day from going negative.
  start_day_ = base >= 0 ? base / kMicrosecondsPerDay
                         : -((-base + kMicrosecondsPerDay - 1) / kMicrosecondsPerDay);
  start_of_day_microseconds_ = base - start_day_ * kMicrosecondsPerDay;
}

}  // namespace qvr::platform
