#include "common/day_number.h"

#include <algorithm>
#include <cmath>

#include "common/basic_text.h"

namespace qvr {
namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string two_digits(std::int64_t value) {
  value %= 100;
  if (value < 0) value += 100;
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

}  // namespace

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kMonthDays[month - 1];
}

std::string date_text(std::int64_t program_day) {
  // Whole years since 1980 by the quarter-day rule, then the day within that year. Far
  // outside the calendar (damaged data) the double arithmetic is no longer exact, but the
  // text keeps its form and nothing overflows.
  constexpr double kLongestYears = 1e15;
  const double whole_years = std::trunc((static_cast<double>(program_day) - 1.0) / 365.25);
  const auto years =
      static_cast<std::int64_t>(std::clamp(whole_years, -kLongestYears, kLongestYears));
  std::int64_t day_of_year =
      program_day -
      static_cast<std::int64_t>(std::trunc(static_cast<double>(years) * 365.25 + 0.75));
  // The leap-year rule repeats every 400 years.
  const int year_in_cycle = static_cast<int>(((years % 400) + 400) % 400) + 1980;
  int month = 1;
  while (month < 12) {
    int length = days_in_month(month, year_in_cycle);
    if (day_of_year <= length) break;
    day_of_year -= length;
    ++month;
  }
  return two_digits(month) + "/" + two_digits(day_of_year) + "/" + two_digits(80 + years);
}

std::int32_t day_number(int month, int day, int year) {
  int years = year - 1980;
  // floor, not truncation: 1980 itself (years = 0) must start at day 1.
  long days = static_cast<long>(std::floor((years - 1) * 365.25)) + 366;
  if (years % 4 == 0 && month > 2) days += 1;
  for (int m = 1; m < month && m <= 12; ++m) days += kMonthDays[m - 1];
  return static_cast<std::int32_t>(days + day);
}

std::int32_t day_number_from_text(std::string_view text) {
  std::size_t slash = text.find('/');
  int month = static_cast<int>(basic_val(text.substr(0, slash)));
  int day = 0;
  if (slash != std::string_view::npos) day = static_cast<int>(basic_val(text.substr(slash + 1, 2)));
  int two_digit_year =
      static_cast<int>(basic_val(text.size() >= 2 ? text.substr(text.size() - 2) : text));
  int year = two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year;
  return day_number(month, day, year);
}

}  // namespace qvr
