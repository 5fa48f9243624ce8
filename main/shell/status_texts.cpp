/*
 * Builds display strings from plain values: a date, a session's running time and the disk report,
 * whose bars alert_lines() later turns into line breaks.
 */
#include "main/shell/status_texts.h"

#include <cmath>

#include "common/basic_text.h"
#include "common/day_number.h"
#include "common/time_text.h"

namespace qvr::shell {

std::string status_date_text(int year, int month, int day) {
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Program day 1, 1 January 1980, was a Tuesday.
  std::int32_t program_day = day_number(month, day, year);
  // Day 1 gives (1 + 1) % 7 = 2, "Tue". The sum must not be negative, or the remainder would index
  // before the table.
  int weekday = static_cast<int>((program_day + 1) % 7);
  std::string day_text = std::to_string(day);
  if (day_text.size() < 2) day_text = "0" + day_text;
  const char* month_name = month >= 1 && month <= 12 ? kMonths[month - 1] : "???";
  return std::string(kDays[weekday]) + " " + day_text + " " + month_name + " " +
         std::to_string(year);
}

// The formatter takes hundredths; the largest value, 21599 * 100, fits easily in 32 bits.
std::string SessionClock::text() const { return time_text_seconds(seconds_ * 100); }

std::string disk_free_text(char drive, std::uint64_t free_bytes, std::uint64_t free_memory_bytes) {
  double amount = static_cast<double>(free_bytes) / 1024000.0;
  const char* unit = " Meg";
  // 500000 bytes give 0.488 here, so they become 488.28 Kb.
  if (amount < 1) {
    amount *= 1000;
    unit = " Kb";
  }
  // Cut, not rounded, at the hundredths; the small offset keeps 4.88 from becoming 4.87 when
  // the quotient is held as 4.879999...
  amount = std::trunc(amount * 100 + 1e-9) / 100;
  // No blank follows "has" or "is", because number_text() brings its own leading one.
  return std::string("|Drive ") + drive + ": has" + number_text(amount) + unit + " free" +
         "|Free DOS RAM is" + number_text(static_cast<long>(free_memory_bytes)) + " Bytes";
}

}  // namespace qvr::shell
