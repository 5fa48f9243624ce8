/*
 * Checks the simulated clock through exact sums: a wait over midnight, many small waits, and a
 * wall clock set while seconds() is already running. The date parser is tried with one good text
 * and a list of bad ones. The real clock depends on the machine, so it gets range checks instead
 * of fixed values.
 */
#include "platform/virtual_clock.h"

#include <gtest/gtest.h>

#include "platform/real_clock.h"

namespace qvr::platform {
namespace {

TEST(VirtualClock, WaitsMoveSecondsTimeOfDayAndDateTogether) {
  VirtualClock clock(DateTime{{1999, 12, 31}, 23 * 360'000 + 59 * 6'000 + 59 * 100 + 50});
  const double start = clock.seconds();
  clock.advance(0.75);  // across midnight and into a new year
  EXPECT_DOUBLE_EQ(clock.seconds() - start, 0.75);
  // 59.50 s plus 0.75 s is 60.25 s, which leaves 25 hundredths of the new day.
  EXPECT_EQ(clock.time_of_day_hundredths(), 25);
  const CalendarDate date = clock.date();
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);

  clock.advance(-5);  // never backwards
  EXPECT_DOUBLE_EQ(clock.seconds() - start, 0.75);
  // 2000 is a leap year: 59 days after 1 January comes 29 February.
  clock.advance(59 * 86400.0);
  EXPECT_EQ(clock.date().month, 2);
  EXPECT_EQ(clock.date().day, 29);
}

TEST(VirtualClock, ManySmallWaitsAddUpExactly) {
  VirtualClock clock;
  // 0.05 has no exact binary form, but each wait is stored as 50,000 whole microseconds, so 20,000
  // of them make exactly 1000 s.
  for (int i = 0; i < 20'000; ++i) clock.advance(0.05);
  EXPECT_DOUBLE_EQ(clock.seconds(), 1000.0);
  EXPECT_EQ(clock.time_of_day_hundredths(), 12 * 360'000 + 16 * 6'000 + 40 * 100);
}

TEST(VirtualClock, SettingTheWallClockKeepsSecondsRunning) {
  VirtualClock clock;
  clock.advance(10);
  // With 10 s already elapsed, one second past midnight puts the base at 23:59:51 on 28 February,
  // so this also covers a base on the day before the date set.
  clock.set_date_time(DateTime{{2024, 2, 29}, 100});
  EXPECT_DOUBLE_EQ(clock.seconds(), 10.0);
  EXPECT_EQ(clock.time_of_day_hundredths(), 100);
  EXPECT_EQ(clock.date().day, 29);
}

TEST(ParseDateTime, AcceptsOnlyRealMoments) {
  const auto good = parse_date_time("2001-07-04 08:09:10");
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(good->date.year, 2001);
  EXPECT_EQ(good->date.month, 7);
  EXPECT_EQ(good->date.day, 4);
  EXPECT_EQ(good->time_of_day_hundredths, 8 * 360'000 + 9 * 6'000 + 10 * 100);
  // The first four have the right shape but impossible values; the rest break the length, the
  // separator or the digits.
  for (const char* bad :
       {"2001-02-29 00:00:00", "2001-13-01 00:00:00", "2001-01-01 24:00:00", "2001-01-01 00:60:00",
        "2001-01-01", "2001-01-01T00:00:00", "20x1-01-01 00:00:00", "2001-01-01 00:00:00 "}) {
    EXPECT_FALSE(parse_date_time(bad).ok()) << bad;
  }
}

TEST(RealClock, GivesPlausibleValues) {
  RealClock clock;
  EXPECT_GE(clock.seconds(), 0.0);
  EXPECT_LT(clock.time_of_day_hundredths(), 8'640'000);
  EXPECT_GE(clock.date().year, 2020);
}

}  // namespace
}  // namespace qvr::platform
