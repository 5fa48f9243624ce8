/*
 * Pins the exact wording of the status texts, with values picked at the edges: a leap day, the
 * six-hour wrap and the change from Meg to Kb.
 */
#include "main/shell/status_texts.h"

#include <gtest/gtest.h>

namespace qvr::shell {
namespace {

TEST(StatusDate, DayAndMonthNames) {
  EXPECT_EQ(status_date_text(1994, 12, 6), "Tue 06 Dec 1994");
  EXPECT_EQ(status_date_text(1980, 1, 1), "Tue 01 Jan 1980");
  EXPECT_EQ(status_date_text(2000, 2, 29), "Tue 29 Feb 2000");
  EXPECT_EQ(status_date_text(2026, 12, 22), "Tue 22 Dec 2026");
  EXPECT_EQ(status_date_text(2026, 12, 27), "Sun 27 Dec 2026");
}

TEST(SessionClock, CountsAndWrapsAfterSixHours) {
  SessionClock clock;
  EXPECT_EQ(clock.text(), "00:00:00");
  clock.tick();
  EXPECT_EQ(clock.text(), "00:00:01");
  // One tick is already done, so the loop adds 21598 more and stops at 21599 seconds, the last
  // value before the wrap.
  for (int i = 1; i < SessionClock::kWrapSeconds - 1; ++i) clock.tick();
  EXPECT_EQ(clock.text(), "05:59:59");
  clock.tick();
  EXPECT_EQ(clock.text(), "00:00:00");
}

TEST(DiskFree, UnitsAndCutDecimals) {
  EXPECT_EQ(disk_free_text('C', 5000000, 600000),
            "|Drive C: has 4.88 Meg free|Free DOS RAM is 600000 Bytes");
  EXPECT_EQ(disk_free_text('C', 500000, 600000),
            "|Drive C: has 488.28 Kb free|Free DOS RAM is 600000 Bytes");
  // Exactly 1024000 bytes is the smallest amount shown in Meg, and whole numbers carry no
  // decimals.
  EXPECT_EQ(disk_free_text('D', 1024000, 1), "|Drive D: has 1 Meg free|Free DOS RAM is 1 Bytes");
  EXPECT_EQ(disk_free_text('C', 0, 0), "|Drive C: has 0 Kb free|Free DOS RAM is 0 Bytes");
}

}  // namespace
}  // namespace qvr::shell
