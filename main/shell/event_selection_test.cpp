/*
 * Tests the rules for typed event numbers and moments directly, without windows. Tables pair a
 * typed text with its expected result, and each failure message names the text. Accepted and
 * refused moments have separate tables, since the parser returns either a moment or an error in
 * one variant.
 */
#include "main/shell/event_selection.h"

#include <gtest/gtest.h>

#include "common/day_number.h"

namespace qvr::shell {
namespace {

TEST(EventNumberField, FallsBackToTheMostRecent) {
  struct Case {
    const char* typed;
    int shown;
  };
  // The most recent event is 120 throughout. "6.6" shows that rounding goes to the nearest number,
  // not down, and "1" and "120" are the two ends of the accepted range.
  const Case cases[] = {{"0", 120}, {"-5", 120},  {"121", 120}, {"", 120},    {"    ", 120},
                        {"7", 7},   {"120", 120}, {"6.6", 7},   {"abc", 120}, {"1", 1}};
  for (const Case& c : cases) EXPECT_EQ(event_number_from_field(c.typed, 120), c.shown) << c.typed;
}

TEST(SearchMoment, AcceptedMoments) {
  struct Case {
    const char* typed;
    std::int32_t day;
    std::int32_t hundredths;
  };
  // "1/1/80" has its day written as a plain 1, which fixes where the day count starts; the other
  // days are worked out with day_number. 14:30:15 is 52215 seconds, or 5221500 hundredths. The
  // spaces around the last date must not matter.
  const Case cases[] = {
      {"12/25/94", day_number(12, 25, 1994), 0},
      {"12/25/94,14:30", day_number(12, 25, 1994), 5220000},
      {"12/25/94,14:30:15", day_number(12, 25, 1994), 5221500},
      {"12/25/94,7", day_number(12, 25, 1994), 2520000},
      {"2/29/96", day_number(2, 29, 1996), 0},
      {"1/1/80", 1, 0},
      {"3/1/2000,00:00:00", day_number(3, 1, 2000), 0},
      {" 12/25/94 ", day_number(12, 25, 1994), 0},
  };
  for (const Case& c : cases) {
    auto result = parse_search_moment(c.typed);
    // The assertion stops the test before std::get, which would throw if the variant held the
    // error.
    ASSERT_TRUE(std::holds_alternative<SearchMoment>(result)) << c.typed;
    EXPECT_EQ(std::get<SearchMoment>(result).program_day, c.day) << c.typed;
    EXPECT_EQ(std::get<SearchMoment>(result).hundredths, c.hundredths) << c.typed;
  }
}

TEST(SearchMoment, RefusedMomentsNameTheWrongPart) {
  struct Case {
    const char* typed;
    MomentError error;
  };
  // The dates probe one rule at a time: February 29 outside a leap year, wrong separators, month
  // 13, a two-digit year below 80, a three-digit year and a year before 1980. The times go past
  // the limits of 23 and 59, use a letter, give four parts, or leave nothing after the comma.
  const Case cases[] = {
      {"2/30/94", MomentError::InvalidDate},
      {"2/29/95", MomentError::InvalidDate},
      {"12-25-94", MomentError::InvalidDate},
      {"13/1/94", MomentError::InvalidDate},
      {"12/25/05", MomentError::InvalidDate},
      {"12/25/994", MomentError::InvalidDate},
      {"", MomentError::InvalidDate},
      {"1/1/1979", MomentError::InvalidDate},
      {"12/25/94,25:00", MomentError::InvalidTime},
      {"12/25/94,12:60", MomentError::InvalidTime},
      {"12/25/94,x", MomentError::InvalidTime},
      {"12/25/94,1:2:3:4", MomentError::InvalidTime},
      {"12/25/94,", MomentError::InvalidTime},
  };
  for (const Case& c : cases) {
    auto result = parse_search_moment(c.typed);
    ASSERT_TRUE(std::holds_alternative<MomentError>(result)) << c.typed;
    EXPECT_EQ(std::get<MomentError>(result), c.error) << c.typed;
  }
  EXPECT_STREQ(moment_error_text(MomentError::InvalidDate), "Invalid Date.");
  EXPECT_STREQ(moment_error_text(MomentError::InvalidTime), "Invalid Time.");
}

}  // namespace
}  // namespace qvr::shell
