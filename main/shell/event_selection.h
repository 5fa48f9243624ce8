// What the two event selection dialogs accept, without the screens.
//
// "View By Number" takes a number and falls back to the most recent event for anything that
// is not a valid event number; "View By Date And Time" takes "MM/DD/YY,hh:mm:ss" and names the
// part that is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qvr::shell {

// The event number to show for the typed text: the text's number rounded to a whole number,
// or the most recent event number when that is 0 or less, above the most recent, or no number.
int event_number_from_field(std::string_view field, int most_recent);

struct SearchMoment {
  std::int32_t program_day = 0;
  std::int32_t hundredths = 0;
};

enum class MomentError { InvalidDate, InvalidTime };

// The alert text for a refused moment: "Invalid Date." or "Invalid Time.".
const char* moment_error_text(MomentError error);

// Parses "m/d/yy[,h[:m[:s]]]" (years 80 to 99 or four digits from 1980 on).
std::variant<SearchMoment, MomentError> parse_search_moment(std::string_view field);

}  // namespace qvr::shell
