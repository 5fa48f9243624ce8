// Day numbers, date and time texts, hexadecimal bytes and number texts.
#include <gtest/gtest.h>

#include "common/basic_text.h"
#include "common/day_number.h"
#include "common/time_text.h"

namespace qvr {
namespace {

TEST(DateText, KnownDays) {
  struct Case {
    std::int32_t day;
    const char* text;
  };
  // Day 1 is 01/01/80. 1980 to 1983 have 366 + 3 * 365 = 1461 days, so 01/01/84 is 1462 and
  // 03/01/84, 60 days on because of the leap day, is 1522.
  const Case cases[] = {
      {1, "01/01/80"},    {366, "12/31/80"},  {367, "01/01/81"},   {1522, "03/01/84"},
      {7305, "12/31/99"}, {7306, "01/01/00"}, {7365, "02/29/00"},  {7366, "03/01/00"},
      {2192, "12/31/85"}, {2193, "01/01/86"}, {10349, "05/01/08"},
  };
  for (const Case& c : cases) EXPECT_EQ(date_text(c.day), c.text) << c.day;
}

// Day numbers from damaged data: every 32-bit analyzer day, and far beyond, gives a text of
// the form mm/dd/yy without overflowing (the sanitizer build checks the arithmetic).
TEST(DateText, AnyDayNumberFromOutsideData) {
  // The list needs one 64-bit element type, since UINT32_MAX does not fit a signed 32-bit day.
  for (const std::int64_t analyzer_day : {std::int64_t{INT32_MIN}, std::int64_t{-1},
                                          std::int64_t{INT32_MAX}, std::int64_t{UINT32_MAX}}) {
    const std::string text = date_text(program_day_from_analyzer(analyzer_day));
    // Stops the test on a wrong length, so the indexes 2 and 5 below stay inside the text.
    ASSERT_EQ(text.size(), 8u) << analyzer_day;
    EXPECT_EQ(text[2], '/');
    EXPECT_EQ(text[5], '/');
  }
  EXPECT_EQ(date_text(INT64_MIN).size(), 8u);
  EXPECT_EQ(date_text(INT64_MAX).size(), 8u);
  // The sum is past the signed 32-bit range, so it holds only if the day is widened before 2193 is
  // added.
  EXPECT_EQ(program_day_from_analyzer(INT32_MAX), std::int64_t{INT32_MAX} + 2193);
}

TEST(DayNumber, InverseOfDateTextFrom1980On) {
  EXPECT_EQ(day_number_from_text("3/1/84"), 1522);
  EXPECT_EQ(day_number_from_text("12/31/80"), 366);
  EXPECT_EQ(day_number_from_text("1/1/80"), 1);
  // 1980 to 2079 span 36525 days, so up to 36500 a two-digit year names one year; later days would
  // reach 80 again and could not be told apart.
  for (std::int32_t day = 1; day <= 36500; day += 7) {
    ASSERT_EQ(day_number_from_text(date_text(day)), day) << date_text(day);
  }
  EXPECT_EQ(day_number(3, 1, 2000), 7366);
  EXPECT_EQ(day_number(12, 25, 1994), day_number_from_text("12/25/94"));
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(is_leap_year(1996));
  EXPECT_FALSE(is_leap_year(1995));
  // 2000 divides by 400 and is a leap year; 2100 divides by 100 but not by 400 and is none.
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(2100));
  EXPECT_EQ(days_in_month(2, 1996), 29);
  EXPECT_EQ(days_in_month(2, 1994), 28);
  EXPECT_EQ(days_in_month(13, 1994), 0);
}

TEST(TimeText, HundredthsToText) {
  // 123456 holds 20 minutes (120000) and 34 seconds (3400); the last two digits give the 56.
  EXPECT_EQ(time_text(123456), "00:20:34.56");
  EXPECT_EQ(time_text(5), "00:00:00.5");
  EXPECT_EQ(time_text(0), "00:00:00.0");
  EXPECT_EQ(time_text(8639999), "23:59:59.99");
  EXPECT_EQ(time_text(100), "00:00:01.00");
  EXPECT_EQ(time_text_seconds(5220000), "14:30:00");
}

TEST(TimeText, TextToHundredths) {
  EXPECT_EQ(hundredths_from_text("14:30"), 5220000);
  // A lone number counts as hours: 7 * 360000.
  EXPECT_EQ(hundredths_from_text("7"), 2520000);
  EXPECT_EQ(hundredths_from_text("00:20:34"), 123400);
  EXPECT_EQ(hundredths_from_text(""), 0);
  EXPECT_EQ(hundredths_from_text("23:59:59"), 8639900);
}

TEST(HexByte, TwoUpperCaseDigits) {
  EXPECT_EQ(hex_byte(0), "00");
  EXPECT_EQ(hex_byte(0x0A), "0A");
  EXPECT_EQ(hex_byte(0xE3), "E3");
  EXPECT_EQ(hex_byte(255), "FF");
}

// Floats widened to double carry noise beyond their own precision, which rounding to seven digits
// removes: 120.06f gives 120.06. 12345678 needs eight digits and so switches to an exponent.
TEST(NumberText, SevenSignificantDigitsLikeTheMessages) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {5, " 5"},
      {0, " 0"},
      {-5, "-5"},
      {0.5f, " .5"},
      {0.05f, " .05"},
      {0.0083333328f, " 8.333333E-03"},
      {599.5, " 599.5"},
      {120.06f, " 120.06"},
      {-0.25, "-.25"},
      {1234567, " 1234567"},
      {12345678, " 1.234568E+07"},
      {0.001, " 1E-03"},
      {1e7, " 1E+07"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
  EXPECT_EQ(number_text(120L), " 120");
  EXPECT_EQ(number_text(-3L), "-3");
}

TEST(TextValue, ReadsTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(basic_val("  59.95"), 59.95);
  EXPECT_DOUBLE_EQ(basic_val("-5"), -5);
  EXPECT_DOUBLE_EQ(basic_val("12abc"), 12);
  EXPECT_DOUBLE_EQ(basic_val("abc"), 0);
  EXPECT_DOUBLE_EQ(basic_val(""), 0);
  EXPECT_DOUBLE_EQ(basic_val("1E2x"), 100);
  // An E with no digits after it is left out of the number.
  EXPECT_DOUBLE_EQ(basic_val("3E"), 3);
  EXPECT_DOUBLE_EQ(basic_val(".5"), 0.5);
}

}  // namespace
}  // namespace qvr
