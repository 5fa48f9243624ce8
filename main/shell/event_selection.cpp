/*
 * Turns the text typed in the event selection dialogs into an event number or a search moment. A
 * number that cannot be used is replaced by the most recent event, while a moment is either parsed
 * completely or refused with the part that is wrong. The moment parser cuts the text at the comma,
 * then at slashes and colons, and checks the date before the time, so a text with both parts wrong
 * is reported as a wrong date.
 */
#include "main/shell/event_selection.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "common/basic_text.h"
#include "common/day_number.h"
#include "common/time_text.h"

namespace qvr::shell {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The result has at least one part, and empty parts are kept: "12:" gives "12" and "", and an
// empty text gives one empty part. That lets digits_value refuse a missing number. The parts are
// views into the caller's text.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// A number of 1 to max_digits decimal digits and nothing else.
std::optional<int> digits_value(std::string_view text, std::size_t max_digits) {
  // The length limit also keeps the sum below within int, since callers allow at most 4 digits.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    // The cast matters because isdigit is undefined for negative values, which a char above 127
    // can have.
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

int event_number_from_field(std::string_view field, int most_recent) {
  // Rounding comes before the range test, so "6.6" shows event 7 and "0.4" becomes 0 and shows the
  // most recent. The test is made on the double, so a huge number is never converted to int.
  double typed = std::round(basic_val(field));
  if (typed <= 0 || typed > most_recent) return most_recent;
  return static_cast<int>(typed);
}

const char* moment_error_text(MomentError error) {
  return error == MomentError::InvalidDate ? "Invalid Date." : "Invalid Time.";
}

std::variant<SearchMoment, MomentError> parse_search_moment(std::string_view field) {
  field = trim(field);
  std::size_t comma = field.find(',');
  std::string_view date_part = trim(field.substr(0, comma));
  std::string_view time_part =
      comma == std::string_view::npos ? "00:00:00" : trim(field.substr(comma + 1));

  std::vector<std::string_view> date = split(date_part, '/');
  if (date.size() != 3) return MomentError::InvalidDate;
  auto month = digits_value(date[0], 2);
  auto day = digits_value(date[1], 2);
  // Two-digit years are 1980 to 1999; later years are typed with four digits.
  int year = 0;
  // The length of the year text decides its meaning: "94" is 1994 and "2000" is itself, while
  // "05", "994" and "1979" leave year at 0, which is refused below.
  if (auto typed = digits_value(date[2], 4)) {
    if (date[2].size() == 2 && *typed >= 80) year = 1900 + *typed;
    if (date[2].size() == 4 && *typed >= 1980) year = *typed;
  }
  // The order matters: days_in_month is reached only with a month of 1 to 12 and an accepted year.
  if (!month || !day || year == 0 || *month < 1 || *month > 12 || *day < 1 ||
      *day > days_in_month(*month, year)) {
    return MomentError::InvalidDate;
  }

  SearchMoment moment;
  moment.program_day = day_number(*month, *day, year);
  // A moment without a comma takes this default text and keeps hundredths at 0. A comma with
  // nothing after it gives an empty part instead and is an invalid time.
  if (time_part != "00:00:00") {
    std::vector<std::string_view> time = split(time_part, ':');
    if (time.size() > 3) return MomentError::InvalidTime;
    const int limits[3] = {23, 59, 59};
    for (std::size_t i = 0; i < time.size(); ++i) {
      auto value = digits_value(time[i], 2);
      if (!value || *value > limits[i]) return MomentError::InvalidTime;
    }
    // Minutes and seconds may be left out: "14:30" is 52200 seconds, or 5220000 hundredths.
    moment.hundredths = hundredths_from_text(time_part);
  }
  return moment;
}

}  // namespace qvr::shell
